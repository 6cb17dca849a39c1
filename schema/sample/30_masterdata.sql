-- Learning set: set meals, processing ways, bill remarks, reasons, gifts,
-- payment ways and a daily special.

INSERT INTO B_TaoCanType (ID, TName) VALUES ('01', '商务套餐'), ('02', '家庭套餐');

INSERT INTO B_TaoCan (T_ID, TName, B_TaoCanTypeAut_ID, TPrice, Price, CPAmount)
  SELECT '01', '商务午餐A', (SELECT min(Aut_ID) FROM B_TaoCanType WHERE ID = '01'), 68, 68, 4;
INSERT INTO B_TaoCan (T_ID, TName, B_TaoCanTypeAut_ID, TPrice, Price, CPAmount)
  SELECT '02', '四人家庭餐', (SELECT min(Aut_ID) FROM B_TaoCanType WHERE ID = '02'), 288, 288, 7;

-- Composition: compulsory dishes (isSel 1) and choice groups named in TName.
INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, TName, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount, isSel)
  SELECT t.Aut_ID, b.grp, c.Aut_ID, c.C_ID, c.C_Name, c.Unit1, b.amount, b.sel
  FROM (SELECT '01' AS tid, '0207' AS cid, '' AS grp, 1 AS amount, 1 AS sel
        UNION ALL SELECT '01', '0301', '', 1, 1
        UNION ALL SELECT '01', '0401', '', 1, 1
        UNION ALL SELECT '01', '0213', '蔬菜任选', 1, 0
        UNION ALL SELECT '01', '0214', '蔬菜任选', 1, 0
        UNION ALL SELECT '02', '0221', '', 1, 1
        UNION ALL SELECT '02', '0215', '', 1, 1
        UNION ALL SELECT '02', '0211', '', 1, 1
        UNION ALL SELECT '02', '0301', '', 4, 1
        UNION ALL SELECT '02', '0401', '', 4, 1
        UNION ALL SELECT '02', '0101', '凉菜任选', 1, 0
        UNION ALL SELECT '02', '0105', '凉菜任选', 1, 0
        UNION ALL SELECT '02', '0507', '饮料任选', 2, 0
        UNION ALL SELECT '02', '0509', '饮料任选', 1, 0) b
  JOIN B_TaoCan t ON t.T_ID = b.tid
  JOIN B_ChuPin c ON c.C_ID = b.cid
  ORDER BY b.tid, b.cid;

INSERT INTO B_JG (J_ID, JGTYPE) VALUES ('01', '口味'), ('02', '做法'), ('03', '忌口');
INSERT INTO B_JGWay (J_ID, JGWay, JPrice, B_JGAut_ID)
  SELECT w.jid, w.way, w.price, (SELECT min(Aut_ID) FROM B_JG WHERE J_ID = w.grp)
  FROM (SELECT '0101' AS jid, '微辣' AS way, 0 AS price, '01' AS grp
        UNION ALL SELECT '0102', '中辣', 0, '01'
        UNION ALL SELECT '0103', '特辣', 0, '01'
        UNION ALL SELECT '0104', '少盐', 0, '01'
        UNION ALL SELECT '0201', '清蒸', 0, '02'
        UNION ALL SELECT '0202', '红烧', 5, '02'
        UNION ALL SELECT '0203', '椒盐', 5, '02'
        UNION ALL SELECT '0204', '豉汁', 5, '02'
        UNION ALL SELECT '0301', '不要葱', 0, '03'
        UNION ALL SELECT '0302', '不要香菜', 0, '03'
        UNION ALL SELECT '0303', '不要味精', 0, '03') w
  ORDER BY w.jid;
-- The ways offered for the live seafood.
INSERT INTO B_ChupinJGWay (B_ChuPinAut_ID, J_ID, JGWay, JPrice, B_JGAut_ID)
  SELECT c.Aut_ID, w.J_ID, w.JGWay, w.JPrice, w.B_JGAut_ID
  FROM B_ChuPin c JOIN B_JGWay w ON w.J_ID IN ('0201', '0202', '0203', '0204')
  WHERE c.C_ID IN ('0201', '0204', '0205')
  ORDER BY c.C_ID, w.J_ID;

INSERT INTO B_BillRemrak (BR_ID, BRWay) VALUES
  ('01', '催菜'), ('02', '先上汤'), ('03', '菜品打包'), ('04', '老人用餐，少盐少油'), ('05', '有小孩，不要辣');

INSERT INTO B_Memo (mType, Memo) VALUES
  ('赠送', '老顾客赠送'), ('赠送', '菜品上慢致歉'), ('退菜', '客人不要了'), ('退菜', '上错菜'), ('退菜', '等待时间过长'),
  ('作废', '点错菜'), ('折扣', '老顾客优惠');

INSERT INTO B_LW (L_ID, L_Name, Price, LType, Total) VALUES
  ('01', '果盘', 0, '按消费金额', 500), ('02', '红酒一瓶', 0, '按消费金额', 1000);

INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES
  ('01', '现金', 1), ('02', '银行卡', 1), ('03', '微信', 1), ('04', '支付宝', 1),
  ('05', '储值卡', 1), ('06', '挂账', 1), ('07', '代金券', 1);

-- Daily special: roast chicken every day at a lower price.
INSERT INTO B_MRTJ (B_ChuPinAut_ID, C_ID, C_Name, Unit, SPrice, TPrice, BeginDate, EndDate, BeginTime, EndTime, isForever, Memo)
  SELECT Aut_ID, C_ID, C_Name, Unit1, UPrice1, 48, '2024-01-01', '2030-12-31',
         '2000-01-01 00:00:00', '2000-01-01 23:59:00', 1, '每日特价'
  FROM B_ChuPin WHERE C_ID = '0221';
