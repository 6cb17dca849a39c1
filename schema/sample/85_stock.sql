-- Learning set: opening stock through audited receipts into the main store, a
-- transfer to the kitchen store and a kitchen requisition; S_StoreSum holds what
-- posting these bills leaves.

INSERT INTO BillMaster (BNo, BillNo, BDate, Operator, SheMan, MRemark, B_VendorAut_ID, B_DepmentAut_ID,
                        B_DepMentChuPinAut_ID, B_StoreAut_ID, B_StoreAut_ID_O, B_EmployeeAut_ID, BillType, IOType, isShenHe)
  SELECT b.bno, b.paper, CAST(b.bdate AS %DATETIME%), '系统管理员', '系统管理员', b.remark,
         (SELECT min(Aut_ID) FROM B_Vendor WHERE V_ID = b.vendor),
         (SELECT min(Aut_ID) FROM B_Department WHERE DepID = '02'),
         (SELECT min(Aut_ID) FROM B_DepartMentChuPin WHERE DepC_ID = b.kitchen),
         (SELECT min(Aut_ID) FROM B_Store WHERE S_ID = b.s1),
         (SELECT min(Aut_ID) FROM B_Store WHERE S_ID = b.s2),
         (SELECT min(Aut_ID) FROM B_Employee WHERE E_ID = '006'),
         b.kind, b.io, 1
  FROM (SELECT 'RK2601050001' AS bno, 'CG-001' AS paper, '2026-01-05 00:00:00' AS bdate, '期初入库：蔬菜、豆制品' AS remark,
               '001' AS vendor, '' AS kitchen, '01' AS s1, '' AS s2, 2 AS kind, 1 AS io
        UNION ALL SELECT 'RK2601050002', 'CG-002', '2026-01-05 00:00:00', '期初入库：肉类、粮油', '002', '', '01', '', 2, 1
        UNION ALL SELECT 'CD2601060001', '', '2026-01-06 00:00:00', '总仓调入厨房仓', '', '', '01', '02', 4, 0
        UNION ALL SELECT 'LL2601060001', '', '2026-01-06 00:00:00', '热菜领料', '', '01', '01', '02', 10, -1) b;

-- Lines: quantities in the second unit (斤, 袋, 箱) at the goods' cost price.
INSERT INTO BillDetail (BillType, BNo, B_GoodsAut_ID, G_ID, G_Name, Unit_1, Rate_1, UPrice_1, Amount_1, Total_1,
                        Unit_2, Rate_2, UPrice_2, Amount_2, Total_2, Amount, YTotal, Total)
  SELECT m.BillType, l.bno, g.Aut_ID, g.C_ID, g.C_Name, g.Unit1, 1, g.Price, 0, 0,
         g.Unit2, g.Rate2, g.Price * g.Rate2, l.q2, l.q2 * g.Price * g.Rate2, l.q2 * g.Rate2,
         l.q2 * g.Price * g.Rate2, l.q2 * g.Price * g.Rate2
  FROM (SELECT 'RK2601050001' AS bno, '9001' AS cid, 20 AS q2
        UNION ALL SELECT 'RK2601050001', '9004', 2
        UNION ALL SELECT 'RK2601050002', '9002', 10
        UNION ALL SELECT 'RK2601050002', '9005', 4
        UNION ALL SELECT 'CD2601060001', '9001', 5
        UNION ALL SELECT 'CD2601060001', '9005', 1
        UNION ALL SELECT 'LL2601060001', '9002', 4) l
  JOIN B_ChuPin g ON g.C_ID = l.cid
  JOIN BillMaster m ON m.BNo = l.bno;

-- Dated before the four weeks of sales, relative to the day the set is made:
-- the receipts 30 days back, the transfer and the requisition 29. The numbers
-- carry their dates as the numbering gives them.
--@sqlite
UPDATE BillMaster SET BDate = datetime(date(%NOW%, CASE WHEN BNo LIKE 'RK%' THEN '-30 days' ELSE '-29 days' END))
  WHERE BNo IN ('RK2601050001', 'RK2601050002', 'CD2601060001', 'LL2601060001');
--@pg
UPDATE BillMaster SET BDate = CAST(CAST(%NOW% AS DATE) - CASE WHEN BNo LIKE 'RK%' THEN 30 ELSE 29 END AS TIMESTAMP)
  WHERE BNo IN ('RK2601050001', 'RK2601050002', 'CD2601060001', 'LL2601060001');
UPDATE BillDetail SET BNo = (SELECT SUBSTR(m.BNo, 1, 2) || SUBSTR(CAST(m.BDate AS VARCHAR(30)), 3, 2)
                                    || SUBSTR(CAST(m.BDate AS VARCHAR(30)), 6, 2)
                                    || SUBSTR(CAST(m.BDate AS VARCHAR(30)), 9, 2) || SUBSTR(m.BNo, 9)
                             FROM BillMaster m WHERE m.BNo = BillDetail.BNo)
  WHERE BNo IN ('RK2601050001', 'RK2601050002', 'CD2601060001', 'LL2601060001');
UPDATE BillMaster SET BNo = SUBSTR(BNo, 1, 2) || SUBSTR(CAST(BDate AS VARCHAR(30)), 3, 2)
                            || SUBSTR(CAST(BDate AS VARCHAR(30)), 6, 2) || SUBSTR(CAST(BDate AS VARCHAR(30)), 9, 2)
                            || SUBSTR(BNo, 9)
  WHERE BNo IN ('RK2601050001', 'RK2601050002', 'CD2601060001', 'LL2601060001');

-- Stock after posting: main store 01 and kitchen store 02, counted in the second
-- unit and kept, as posting keeps it, in the base unit.
INSERT INTO S_StoreSum (B_StoreAut_ID, S_ID, S_Name, B_GoodsAut_ID, C_ID, C_Name, Unit1, Amount1, Amount2, Amount3)
  SELECT s.Aut_ID, s.S_ID, s.S_Name, g.Aut_ID, g.C_ID, g.C_Name, g.Unit1, x.q2 * g.Rate2, 0, 0
  FROM (SELECT '01' AS sid, '9001' AS cid, 15 AS q2
        UNION ALL SELECT '01', '9004', 2
        UNION ALL SELECT '01', '9002', 6
        UNION ALL SELECT '01', '9005', 3
        UNION ALL SELECT '02', '9001', 5
        UNION ALL SELECT '02', '9005', 1
        UNION ALL SELECT '02', '9002', 4) x
  JOIN B_Store s ON s.S_ID = x.sid
  JOIN B_ChuPin g ON g.C_ID = x.cid;
