-- Learning set: today's lunch service. Three tables are ordered with dishes
-- partly served; three bills are closed already: one paid with a member's
-- stored-value card, one walk-out and one void. Times are today's, taken from
-- the clock when the learning set is made.

-- A second member, whose card paid today's bill LX0004.
INSERT INTO B_Client (C_ID, C_Name, iType, Sex, Mobile, CCIP, YMoney, disFAAut_ID)
  SELECT '80000002', '郑会员', 3, '男', '13600136004', '80000002', 300, min(Aut_ID) FROM disFA WHERE disName = '不打折';
INSERT INTO P_VIPMoney (VIP, CCIP, F_Name, F_ID, M_ID, CZTT, CMoney, YMoney, MDate, Operator, Remark)
  VALUES ('80000002', '80000002', '', '', '20240301100000', '充值', 300, 300, '2024-03-01 10:00:00', '系统管理员', '开卡充值');

INSERT INTO XFMaster (BNo, X_Date, R_ID, R_Name, MNum, C_Name, X_ID, OpenUser, B_XFAut_ID, disFAAut_ID, V_ID,
                      isFinish, KType, isZF, GathName, GathDate, GathRemark)
  SELECT b.bno, CAST(SUBSTR(CAST(%NOW% AS VARCHAR(30)), 1, 10) || b.opened AS %DATETIME%), b.room, R.TZContent,
         b.guests, b.guest, b.card, '李小红',
         (SELECT min(Aut_ID) FROM B_XF WHERE X_ID = '01'), (SELECT min(Aut_ID) FROM disFA WHERE disName = '不打折'),
         b.member, b.fin, b.ktype, b.zf, b.cashier,
         CASE WHEN b.fin = 1 AND b.ktype = 0 THEN CAST(SUBSTR(CAST(%NOW% AS VARCHAR(30)), 1, 10) || ' 12:10:00' AS %DATETIME%) END,
         b.note
  FROM (SELECT 'LX0001' AS bno, ' 11:20:00' AS opened, 'A04' AS room, 4 AS guests, '散客' AS guest, '101' AS card,
               CAST(NULL AS VARCHAR(50)) AS member, 0 AS fin, 0 AS ktype, 0 AS zf, '' AS cashier, '' AS note
        UNION ALL SELECT 'LX0002', ' 11:35:00', 'A06', 6, '陈先生', '102', NULL, 0, 0, 0, '', ''
        UNION ALL SELECT 'LX0003', ' 11:50:00', 'A08', 8, '华南贸易公司', '103', NULL, 0, 0, 0, '', ''
        UNION ALL SELECT 'LX0004', ' 11:05:00', 'A09', 2, '郑会员', '104', '80000002', 1, 0, 0, '周敏', ''
        UNION ALL SELECT 'LX0005', ' 11:10:00', 'A11', 3, '散客', '105', NULL, 1, 2, 0, '', '客人未结账离开'
        UNION ALL SELECT 'LX0006', ' 11:15:00', 'A12', 2, '散客', '106', NULL, 1, 1, 1, '', '开错台') b
  JOIN B_CRoom R ON R.R_ID = b.room
  ORDER BY b.bno;

-- The lines, some served in part (ChuPinAmount below Amount). Ordered before
-- the newcomer sits down: their kitchen, floor and table tickets are printed.
INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit, UnitRate, DYPrice, YPrice, SPrice, Price,
                      Amount, ChuPinAmount, YTotal, Total, TypeName, XDate, Operator, isPrint, PrintType, isDLPrint,
                      isPBPrint, R_ID)
  SELECT M.Aut_ID, l.no, C.Aut_ID, C.C_ID, C.C_Name, C.Unit1, 1, C.UPrice1, C.UPrice1, C.UPrice1, C.UPrice1,
         l.amount, l.served, C.UPrice1 * l.amount, C.UPrice1 * l.amount,
         (SELECT T.TName FROM B_ChuPinType T WHERE T.Aut_ID = C.B_ChuPinTypeAut_ID), M.X_Date, '李小红', 1, 3, 1, 1, M.R_ID
  FROM (SELECT 'LX0001' AS bno, 1 AS no, '0103' AS code, 1 AS amount, 1 AS served
        UNION ALL SELECT 'LX0001', 2, '0201', 1, 0
        UNION ALL SELECT 'LX0001', 3, '0501', 2, 1
        UNION ALL SELECT 'LX0002', 1, '0211', 1, 1
        UNION ALL SELECT 'LX0002', 2, '0221', 2, 2
        UNION ALL SELECT 'LX0002', 3, '0301', 1, 0
        UNION ALL SELECT 'LX0002', 4, '0501', 6, 3
        UNION ALL SELECT 'LX0003', 1, '0103', 2, 0
        UNION ALL SELECT 'LX0003', 2, '0201', 1, 0
        UNION ALL SELECT 'LX0003', 3, '0211', 1, 0
        UNION ALL SELECT 'LX0004', 1, '0221', 1, 1
        UNION ALL SELECT 'LX0004', 2, '0501', 2, 2
        UNION ALL SELECT 'LX0005', 1, '0301', 1, 1
        UNION ALL SELECT 'LX0005', 2, '0501', 3, 3
        UNION ALL SELECT 'LX0006', 1, '0103', 1, 0) l
  JOIN XFMaster M ON M.BNo = l.bno
  JOIN B_ChuPin C ON C.C_ID = l.code
  ORDER BY l.bno, l.no;

UPDATE XFMaster SET YTotal = (SELECT COALESCE(SUM(D.Total), 0) FROM XFDetail D WHERE D.XFMasterAut_ID = XFMaster.Aut_ID),
                    Total = (SELECT COALESCE(SUM(D.Total), 0) FROM XFDetail D WHERE D.XFMasterAut_ID = XFMaster.Aut_ID)
  WHERE BNo LIKE 'LX%';

-- The ordered tables hold their bills.
UPDATE B_CRoom SET iType = 4, BNo = (SELECT M.BNo FROM XFMaster M WHERE M.R_ID = B_CRoom.R_ID AND M.BNo LIKE 'LX%' AND M.isFinish = 0)
  WHERE R_ID IN ('A04', 'A06', 'A08');

-- LX0004 was paid in full from the member's card: its payment rows, its ledger
-- entry, the balance that follows the ledger, and the points of the close.
UPDATE XFMaster SET GathTotal = Total WHERE BNo = 'LX0004';
INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal, Remark)
  SELECT M.Aut_ID, P.P_ID, P.PName, P.Rate,
         CASE WHEN P.PName = '储值卡' THEN M.Total ELSE 0 END, CASE WHEN P.PName = '储值卡' THEN M.Total ELSE 0 END,
         CASE WHEN P.PName = '储值卡' THEN '80000002' ELSE '' END
  FROM XFMaster M, B_PayWay P WHERE M.BNo = 'LX0004' ORDER BY P.Aut_ID;
INSERT INTO P_VIPMoney (VIP, CCIP, F_Name, F_ID, M_ID, CZTT, CMoney, XFID, MDate, Operator)
  SELECT '80000002', '80000002', '', '', SUBSTR(REPLACE(REPLACE(REPLACE(CAST(GathDate AS VARCHAR(30)), '-', ''), ':', ''), ' ', ''), 1, 14) || '-1',
         '消费', -Total, BNo, GathDate, '周敏'
  FROM XFMaster WHERE BNo = 'LX0004';
UPDATE B_Client SET YMoney = (SELECT COALESCE(SUM(CMoney), 0) FROM P_VIPMoney WHERE VIP = B_Client.C_ID),
                    XFTotal = (SELECT Total FROM XFMaster WHERE BNo = 'LX0004'),
                    RecordTotal = (SELECT Total FROM XFMaster WHERE BNo = 'LX0004'),
                    ZhXFDate = (SELECT GathDate FROM XFMaster WHERE BNo = 'LX0004')
  WHERE C_ID = '80000002';
