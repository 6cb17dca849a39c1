-- Learning set: kitchens, dish categories and about sixty dishes with units,
-- prices and pinyin initials. Pictures are looked up by the dish's Aut_ID.

INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName) VALUES ('01', '热菜厨房'), ('02', '凉菜间'), ('03', '点心房'), ('04', '吧台');

INSERT INTO B_ChuPinType (ID, TName, CBOrder) VALUES
  ('01', '凉菜', 1),
  ('02', '热菜', 2),
  ('0201', '海鲜河鲜', 3),
  ('0202', '家常小炒', 4),
  ('0203', '烧腊', 5),
  ('03', '汤羹', 6),
  ('04', '主食点心', 7),
  ('05', '酒水', 8),
  ('0501', '酒类', 9),
  ('0502', '饮料', 10);

INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, B_ChuPinTypeAut_ID, B_DepartMentChuPinAut_ID,
                      Unit1, UPrice1, Unit2, UPrice2, Rate2, Unit3, UPrice3, Rate3, Price, isSJ, isTJ)
  SELECT d.cid, d.name, d.py,
         (SELECT min(Aut_ID) FROM B_ChuPinType WHERE ID = d.cat),
         (SELECT min(Aut_ID) FROM B_DepartMentChuPin WHERE DepC_ID = d.kit),
         d.u1, d.p1, d.u2, d.p2, d.r2, d.u3, d.p3, d.r3, d.p1, d.sj, d.tj
  FROM (SELECT '0101' AS cid, '拍黄瓜' AS name, 'PHG' AS py, '01' AS cat, '02' AS kit, '例' AS u1, 12 AS p1, '' AS u2, 0 AS p2, 0 AS r2, '' AS u3, 0 AS p3, 0 AS r3, 0 AS sj, 0 AS tj
        UNION ALL SELECT '0102', '凉拌木耳', 'LBME', '01', '02', '例', 16, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0103', '口水鸡', 'KSJ', '01', '02', '例', 32, '', 0, 0, '', 0, 0, 0, 1
        UNION ALL SELECT '0104', '卤水拼盘', 'LSPP', '01', '02', '例', 58, '大份', 88, 1.5, '', 0, 0, 0, 0
        UNION ALL SELECT '0105', '皮蛋豆腐', 'PDDF', '01', '02', '例', 14, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0106', '夫妻肺片', 'FQFP', '01', '02', '例', 36, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0107', '蒜泥白肉', 'SNBR', '01', '02', '例', 32, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0108', '酸辣海蜇', 'SLHZ', '01', '02', '例', 28, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0201', '清蒸石斑鱼', 'QZSBY', '0201', '01', '斤', 168, '条', 288, 1.8, '', 0, 0, 1, 1
        UNION ALL SELECT '0202', '白灼基围虾', 'BZJWX', '0201', '01', '斤', 128, '例', 68, 0.5, '', 0, 0, 1, 0
        UNION ALL SELECT '0203', '蒜蓉粉丝蒸扇贝', 'SRFSZSB', '0201', '01', '只', 18, '例', 98, 6, '', 0, 0, 0, 1
        UNION ALL SELECT '0204', '椒盐濑尿虾', 'JYLNX', '0201', '01', '斤', 138, '', 0, 0, '', 0, 0, 1, 0
        UNION ALL SELECT '0205', '姜葱炒花蟹', 'JCCHX', '0201', '01', '斤', 158, '', 0, 0, '', 0, 0, 1, 0
        UNION ALL SELECT '0206', '豉汁蒸排骨', 'CZZPG', '0202', '01', '例', 38, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0207', '宫保鸡丁', 'GBJD', '0202', '01', '例', 36, '', 0, 0, '', 0, 0, 0, 1
        UNION ALL SELECT '0208', '鱼香肉丝', 'YXRS', '0202', '01', '例', 32, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0209', '麻婆豆腐', 'MPDF', '0202', '01', '例', 22, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0210', '回锅肉', 'HGR', '0202', '01', '例', 38, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0211', '红烧肉', 'HSR', '0202', '01', '例', 48, '', 0, 0, '', 0, 0, 0, 1
        UNION ALL SELECT '0212', '干煸四季豆', 'GBSJD', '0202', '01', '例', 26, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0213', '清炒时蔬', 'QCSS', '0202', '01', '例', 18, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0214', '蒜蓉西兰花', 'SRXLH', '0202', '01', '例', 22, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0215', '水煮鱼', 'SZY', '0202', '01', '例', 68, '大份', 98, 1.5, '', 0, 0, 0, 1
        UNION ALL SELECT '0216', '酸菜鱼', 'SCY', '0202', '01', '例', 62, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0217', '土豆烧牛腩', 'TDSNN', '0202', '01', '例', 58, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0218', '糖醋里脊', 'TCLJ', '0202', '01', '例', 42, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0219', '客家酿豆腐', 'KJNDF', '0202', '01', '例', 32, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0220', '铁板牛柳', 'TBNL', '0202', '01', '例', 56, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0221', '白切鸡', 'BQJ', '0203', '01', '半只', 68, '只', 128, 2, '例', 38, 0.5, 0, 1
        UNION ALL SELECT '0222', '蜜汁叉烧', 'MZCS', '0203', '01', '例', 42, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0223', '脆皮烧鹅', 'CPSE', '0203', '01', '例', 58, '半只', 98, 2, '只', 188, 4, 0, 1
        UNION ALL SELECT '0224', '烧鸭', 'SY', '0203', '01', '例', 48, '半只', 78, 2, '', 0, 0, 0, 0
        UNION ALL SELECT '0301', '老火例汤', 'LHLT', '03', '01', '位', 18, '煲', 88, 6, '', 0, 0, 0, 1
        UNION ALL SELECT '0302', '西湖牛肉羹', 'XHNRG', '03', '01', '例', 38, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0303', '酸辣汤', 'SLT', '03', '01', '例', 26, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0304', '番茄蛋花汤', 'FQDHT', '03', '01', '例', 22, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0305', '鲫鱼豆腐汤', 'JYDFT', '03', '01', '例', 36, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0306', '冬瓜排骨汤', 'DGPGT', '03', '01', '例', 32, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0401', '白米饭', 'BMF', '04', '03', '碗', 2, '桶', 20, 12, '', 0, 0, 0, 0
        UNION ALL SELECT '0402', '扬州炒饭', 'YZCF', '04', '03', '例', 22, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0403', '干炒牛河', 'GCNH', '04', '03', '例', 26, '', 0, 0, '', 0, 0, 0, 1
        UNION ALL SELECT '0404', '虾饺皇', 'XJH', '04', '03', '笼', 28, '', 0, 0, '', 0, 0, 0, 1
        UNION ALL SELECT '0405', '叉烧包', 'CSB', '04', '03', '笼', 18, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0406', '烧卖', 'SM', '04', '03', '笼', 20, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0407', '葱油饼', 'CYB', '04', '03', '份', 12, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0408', '手工水饺', 'SGSJ', '04', '03', '份', 24, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0409', '担担面', 'DDM', '04', '03', '碗', 16, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0410', '红豆沙', 'HDS', '04', '03', '碗', 12, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0501', '青岛啤酒', 'QDPJ', '0501', '04', '瓶', 10, '打', 108, 12, '箱', 200, 24, 0, 0
        UNION ALL SELECT '0502', '雪花啤酒', 'XHPJ', '0501', '04', '瓶', 8, '打', 88, 12, '箱', 168, 24, 0, 0
        UNION ALL SELECT '0503', '长城干红', 'CCGH', '0501', '04', '瓶', 168, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0504', '五粮液', 'WLY', '0501', '04', '瓶', 1280, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0505', '二锅头', 'EGT', '0501', '04', '瓶', 18, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0506', '绍兴花雕', 'SXHD', '0501', '04', '瓶', 58, '坛', 268, 5, '', 0, 0, 0, 0
        UNION ALL SELECT '0507', '可口可乐', 'KKKL', '0502', '04', '罐', 6, '瓶', 15, 2.5, '', 0, 0, 0, 0
        UNION ALL SELECT '0508', '雪碧', 'XB', '0502', '04', '罐', 6, '瓶', 15, 2.5, '', 0, 0, 0, 0
        UNION ALL SELECT '0509', '鲜榨橙汁', 'XZCZ', '0502', '04', '杯', 18, '扎', 58, 3.5, '', 0, 0, 0, 1
        UNION ALL SELECT '0510', '王老吉', 'WLJ', '0502', '04', '罐', 6, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0511', '矿泉水', 'KQS', '0502', '04', '瓶', 4, '', 0, 0, '', 0, 0, 0, 0
        UNION ALL SELECT '0512', '菊花茶', 'JHC', '0502', '04', '壶', 20, '', 0, 0, '', 0, 0, 0, 0) d
  ORDER BY d.cid;
