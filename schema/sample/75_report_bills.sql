-- Learning set: four weeks of closed bills before today, six a day at lunch
-- and dinner, so that every report of the report centre shows rows. Bill
-- numbers are "XS" + days back (two digits) + the sitting (1-6).

--@sqlite
INSERT INTO XFMaster (BNo, X_Date, R_ID, R_Name, MNum, C_Name, X_ID, OpenUser, B_XFAut_ID, disFAAut_ID,
                      isFinish, KType, GathName, GathDate, ServerMoney, TeaMoney)
  WITH RECURSIVE d(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM d WHERE n < 28)
  SELECT 'XS' || substr('0' || d.n, -2) || s.k,
         date(%NOW%, '-' || d.n || ' days') || ' ' || s.opened,
         s.room, R.TZContent, s.guests + d.n % 3, '散客', '', '李小红',
         (SELECT min(Aut_ID) FROM B_XF WHERE X_ID = '01'), (SELECT min(Aut_ID) FROM disFA WHERE disName = '不打折'),
         1, 0, '周敏', date(%NOW%, '-' || d.n || ' days') || ' ' || s.paid, 0, s.guests * 2
  FROM d,
       (SELECT 1 AS k, '11:05:00' AS opened, '12:10:00' AS paid, 'A01' AS room, 2 AS guests
        UNION ALL SELECT 2, '11:40:00', '12:55:00', 'A02', 4
        UNION ALL SELECT 3, '12:20:00', '13:30:00', 'A05', 6
        UNION ALL SELECT 4, '17:30:00', '19:00:00', 'A07', 3
        UNION ALL SELECT 5, '18:10:00', '20:05:00', 'A10', 8
        UNION ALL SELECT 6, '19:00:00', '21:20:00', 'A12', 2) s
  JOIN B_CRoom R ON R.R_ID = s.room
  ORDER BY d.n DESC, s.k;

--@pg
INSERT INTO XFMaster (BNo, X_Date, R_ID, R_Name, MNum, C_Name, X_ID, OpenUser, B_XFAut_ID, disFAAut_ID,
                      isFinish, KType, GathName, GathDate, ServerMoney, TeaMoney)
  WITH RECURSIVE d(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM d WHERE n < 28)
  SELECT 'XS' || lpad(CAST(d.n AS VARCHAR(2)), 2, '0') || s.k,
         CAST(CAST(%NOW% AS DATE) - d.n AS TIMESTAMP) + CAST(s.opened AS TIME),
         s.room, R.TZContent, s.guests + d.n % 3, '散客', '', '李小红',
         (SELECT min(Aut_ID) FROM B_XF WHERE X_ID = '01'), (SELECT min(Aut_ID) FROM disFA WHERE disName = '不打折'),
         1, 0, '周敏', CAST(CAST(%NOW% AS DATE) - d.n AS TIMESTAMP) + CAST(s.paid AS TIME), 0, s.guests * 2
  FROM d,
       (SELECT 1 AS k, '11:05:00' AS opened, '12:10:00' AS paid, 'A01' AS room, 2 AS guests
        UNION ALL SELECT 2, '11:40:00', '12:55:00', 'A02', 4
        UNION ALL SELECT 3, '12:20:00', '13:30:00', 'A05', 6
        UNION ALL SELECT 4, '17:30:00', '19:00:00', 'A07', 3
        UNION ALL SELECT 5, '18:10:00', '20:05:00', 'A10', 8
        UNION ALL SELECT 6, '19:00:00', '21:20:00', 'A12', 2) s
  JOIN B_CRoom R ON R.R_ID = s.room
  ORDER BY d.n DESC, s.k;

-- Three or four dishes a bill, the quantities changing with the day; now and
-- then a returned or gifted portion. Each line went through the kitchen as on a
-- real day: its kitchen, floor and table tickets printed, the dish served.
INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit, UnitRate, DYPrice, YPrice, SPrice, Price,
                      Amount, TuiAmount, SongAmount, ChuPinAmount, YTotal, Total, TypeName, XDate, Operator, isPrint,
                      PrintType, isDLPrint, isPBPrint, isChuPin, R_ID)
  SELECT M.Aut_ID, l.no, C.Aut_ID, C.C_ID, C.C_Name, C.Unit1, 1, C.UPrice1, C.UPrice1, C.UPrice1, C.UPrice1,
         l.amount + M.Aut_ID % 2, l.tui, l.song, l.amount + M.Aut_ID % 2,
         C.UPrice1 * (l.amount + M.Aut_ID % 2), C.UPrice1 * (l.amount + M.Aut_ID % 2 - l.tui - l.song),
         (SELECT T.TName FROM B_ChuPinType T WHERE T.Aut_ID = C.B_ChuPinTypeAut_ID), M.X_Date, '李小红', 1, 3, 1, 1, 1, M.R_ID
  FROM XFMaster M
  JOIN (SELECT '1' AS k, 1 AS no, '0103' AS code, 1 AS amount, 0 AS tui, 0 AS song
        UNION ALL SELECT '1', 2, '0501', 2, 0, 0
        UNION ALL SELECT '1', 3, '0221', 1, 0, 0
        UNION ALL SELECT '2', 1, '0201', 1, 0, 0
        UNION ALL SELECT '2', 2, '0211', 1, 0, 0
        UNION ALL SELECT '2', 3, '0501', 4, 1, 0
        UNION ALL SELECT '3', 1, '0103', 2, 0, 0
        UNION ALL SELECT '3', 2, '0301', 1, 0, 0
        UNION ALL SELECT '3', 3, '0221', 2, 0, 1
        UNION ALL SELECT '3', 4, '0501', 6, 0, 0
        UNION ALL SELECT '4', 1, '0211', 1, 0, 0
        UNION ALL SELECT '4', 2, '0301', 1, 0, 0
        UNION ALL SELECT '4', 3, '0501', 3, 0, 0
        UNION ALL SELECT '5', 1, '0103', 2, 0, 0
        UNION ALL SELECT '5', 2, '0201', 2, 0, 0
        UNION ALL SELECT '5', 3, '0211', 1, 0, 0
        UNION ALL SELECT '5', 4, '0501', 8, 1, 1
        UNION ALL SELECT '6', 1, '0221', 1, 0, 0
        UNION ALL SELECT '6', 2, '0301', 1, 0, 0) l ON l.k = SUBSTR(M.BNo, 5, 1)
  JOIN B_ChuPin C ON C.C_ID = l.code
  WHERE M.BNo LIKE 'XS%'
  ORDER BY M.Aut_ID, l.no;

UPDATE XFMaster SET YTotal = (SELECT COALESCE(SUM(D.YTotal), 0) FROM XFDetail D WHERE D.XFMasterAut_ID = XFMaster.Aut_ID),
                    XFTotal = (SELECT COALESCE(SUM(D.Total), 0) FROM XFDetail D WHERE D.XFMasterAut_ID = XFMaster.Aut_ID)
  WHERE BNo LIKE 'XS%';
UPDATE XFMaster SET Total = XFTotal + TeaMoney, GathTotal = XFTotal + TeaMoney WHERE BNo LIKE 'XS%';

-- Paid in cash, by bank card or by WeChat in turn.
INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal, Remark)
  SELECT M.Aut_ID, P.P_ID, P.PName, P.Rate, M.Total, M.Total, ''
  FROM XFMaster M JOIN B_PayWay P ON P.P_ID = CASE M.Aut_ID % 3 WHEN 0 THEN '01' WHEN 1 THEN '02' ELSE '03' END
  WHERE M.BNo LIKE 'XS%'
  ORDER BY M.Aut_ID;
