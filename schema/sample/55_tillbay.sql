-- Learning set for the fast-food till: a counter kitchen, fifteen fast-food
-- dishes (only for the till), one sold in a limited number per day, one drink
-- that prints no kitchen ticket (快餐不打印), a burger meal with a choice of
-- drink, and the print strategies the kitchen print server reads for them.

INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName, MPrint, SPrint) VALUES ('05', '快餐档口', 'PDF', '');
-- The counter belongs to the kitchen department and draws from the kitchen store.
UPDATE B_DepartMentChuPin SET
  B_DepartMentAut_ID = (SELECT min(Aut_ID) FROM B_Department WHERE DepID = '02'),
  B_StoreAut_ID = (SELECT min(Aut_ID) FROM B_Store WHERE S_ID = '02')
  WHERE DepC_ID = '05';

INSERT INTO B_ChuPinType (ID, TName, CBOrder) VALUES
  ('06', '快餐', 11),
  ('0601', '汉堡炸鸡', 12),
  ('0602', '小食', 13),
  ('0603', '快餐饮品', 14);

INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, B_ChuPinTypeAut_ID, B_DepartMentChuPinAut_ID,
                      Unit1, UPrice1, Unit2, UPrice2, Rate2, Price, isTillbay, isXL, XlAmount, isKCPrint)
  SELECT d.cid, d.name, d.py,
         (SELECT min(Aut_ID) FROM B_ChuPinType WHERE ID = d.cat),
         (SELECT min(Aut_ID) FROM B_DepartMentChuPin WHERE DepC_ID = d.kit),
         d.u1, d.p1, d.u2, d.p2, d.r2, d.p1, 1, d.xl, d.xlamount, d.kcprint
  FROM (SELECT '0601' AS cid, '香辣鸡腿堡' AS name, 'XLJTB' AS py, '0601' AS cat, '05' AS kit, '个' AS u1, 18 AS p1, '' AS u2, 0 AS p2, 0 AS r2, 0 AS xl, 0 AS xlamount, 0 AS kcprint
        UNION ALL SELECT '0602', '劲脆鸡排堡', 'JCJPB', '0601', '05', '个', 19, '', 0, 0, 0, 0, 0
        UNION ALL SELECT '0603', '牛肉芝士堡', 'NRZSB', '0601', '05', '个', 22, '', 0, 0, 0, 0, 0
        UNION ALL SELECT '0604', '新奥尔良烤翅', 'XAELKC', '0601', '05', '对', 12, '四对', 45, 4, 0, 0, 0
        UNION ALL SELECT '0605', '吮指原味鸡', 'SZYWJ', '0601', '05', '块', 12.5, '', 0, 0, 1, 50, 0
        UNION ALL SELECT '0606', '全家桶', 'QJT', '0601', '05', '桶', 69, '', 0, 0, 0, 0, 0
        UNION ALL SELECT '0607', '薯条', 'ST', '0602', '05', '中份', 11, '大份', 13, 1, 0, 0, 0
        UNION ALL SELECT '0608', '鸡米花', 'JMH', '0602', '05', '份', 10, '', 0, 0, 0, 0, 0
        UNION ALL SELECT '0609', '玉米杯', 'YMB', '0602', '05', '杯', 8, '', 0, 0, 0, 0, 0
        UNION ALL SELECT '0610', '葡式蛋挞', 'PSDT', '0602', '05', '个', 7.5, '盒', 39, 6, 0, 0, 0
        UNION ALL SELECT '0611', '冰可乐', 'BKL', '0603', '04', '中杯', 8, '大杯', 10, 1, 0, 0, 1
        UNION ALL SELECT '0612', '冰雪碧', 'BXB', '0603', '04', '中杯', 8, '大杯', 10, 1, 0, 0, 0
        UNION ALL SELECT '0613', '热咖啡', 'RKF', '0603', '04', '杯', 12, '', 0, 0, 0, 0, 0
        UNION ALL SELECT '0614', '柠檬红茶', 'NMHC', '0603', '04', '杯', 9, '', 0, 0, 0, 0, 0
        UNION ALL SELECT '0615', '圣代', 'SD', '0602', '05', '个', 10, '', 0, 0, 0, 0, 0) d
  ORDER BY d.cid;

-- The burger meal: burger and fries always, one drink of three.
INSERT INTO B_TaoCanType (ID, TName) VALUES ('03', '快餐套餐');
INSERT INTO B_TaoCan (T_ID, TName, B_TaoCanTypeAut_ID, TPrice, Price, CPAmount)
  SELECT '03', '香辣鸡腿堡套餐', (SELECT min(Aut_ID) FROM B_TaoCanType WHERE ID = '03'), 32, 32, 3;
INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, TName, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount, isSel)
  SELECT t.Aut_ID, b.grp, c.Aut_ID, c.C_ID, c.C_Name, c.Unit1, b.amount, b.sel
  FROM (SELECT '0601' AS cid, '' AS grp, 1 AS amount, 1 AS sel
        UNION ALL SELECT '0607', '', 1, 1
        UNION ALL SELECT '0611', '饮料任选', 1, 0
        UNION ALL SELECT '0612', '饮料任选', 1, 0
        UNION ALL SELECT '0613', '饮料任选', 1, 0) b
  JOIN B_TaoCan t ON t.T_ID = '03'
  JOIN B_ChuPin c ON c.C_ID = b.cid
  ORDER BY b.cid;

-- Print strategies: each dish on its own kitchen's first ticket format; the
-- drink marked 快餐不打印 has none, so it never reaches a kitchen.
INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, C_Name, MB_Aut_ID, MName, MRmark, MPrint)
  SELECT c.Aut_ID, c.C_ID, c.C_Name, k.Aut_ID, k.DepCName, '快餐', '格式一'
  FROM B_ChuPin c JOIN B_DepartMentChuPin k ON k.Aut_ID = c.B_DepartMentChuPinAut_ID
  WHERE c.isTillbay = 1 AND c.isKCPrint = 0
  ORDER BY c.C_ID;
