-- Learning set: reservations around the day the learning set is made. Tonight
-- two bookings fall within the reserve-ahead hours of an evening service (the
-- sweep holds their tables once the clock comes near), tomorrow two more, one
-- of them a banquet with hosts; today's lunch booking at A09 became bill LX0004;
-- one booking was called off and its deposit refunded.

INSERT INTO C_Order (CNo, C_ID, CType, CName, Tel, MNum, RNum, ODate, DDate, E_ID, E_Name, B_EmployeeAut_ID,
                     Remark, DPay, Status, isFinish, BNo, operator, GathName, isPayGath, isReturn)
  SELECT o.cno, o.hand, o.ctype, o.guest, o.tel, o.guests, o.tables,
         CAST(SUBSTR(CAST(%NOW% AS VARCHAR(30)), 1, 10) || ' 09:30:00' AS %DATETIME%),
         CAST(SUBSTR(CAST(CASE WHEN o.tomorrow = 1 THEN %TOMORROW% ELSE %NOW% END AS VARCHAR(30)), 1, 10)
              || o.arrival AS %DATETIME%),
         o.eid, E.E_Name, E.Aut_ID, o.note, o.deposit, o.status, o.fin, o.bno, '系统管理员', '系统管理员', o.paygath,
         o.refunded
  FROM (SELECT 'YDL0001' AS cno, '' AS hand, '订台' AS ctype, '王先生' AS guest, '13800138001' AS tel,
               16 AS guests, 2 AS tables, 0 AS tomorrow, ' 18:30:00' AS arrival, '002' AS eid,
               '生日宴，准备蛋糕' AS note, 500 AS deposit, 0 AS status, 0 AS fin, '' AS bno, 0 AS paygath,
               0 AS refunded
        UNION ALL SELECT 'YDL0002', 'S-118', '订台', '李女士', '13900139002', 4, 1, 0, ' 19:00:00', '003',
                         '靠窗', 200, 0, 0, '', 1, 0
        UNION ALL SELECT 'YDL0003', '', '订台', '郑会员', '13600136004', 2, 1, 0, ' 11:00:00', '002',
                         '', 0, 1, 1, 'LX0004', 0, 0
        UNION ALL SELECT 'YDL0004', '', '订台', '陈先生', '13700137005', 8, 1, 1, ' 12:00:00', '004',
                         '', 0, 0, 0, '', 0, 0
        UNION ALL SELECT 'YDL0005', 'S-120', '订席', '华南贸易公司', '020-83330000', 30, 2, 1, ' 18:00:00', '005',
                         '公司年会，需要投影', 1000, 0, 0, '', 0, 0
        UNION ALL SELECT 'YDL0006', '', '订台', '周小姐', '13500135006', 6, 1, 0, ' 20:00:00', '003',
                         '客人改期', 300, 3, 0, '', 0, 1) o
  LEFT JOIN B_Employee E ON E.E_ID = o.eid
  ORDER BY o.cno;

INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID, R_Name)
  SELECT C.Aut_ID, x.room, T.TZContent
  FROM (SELECT 'YDL0001' AS cno, 'V01' AS room, 1 AS pos
        UNION ALL SELECT 'YDL0001', 'V02', 2
        UNION ALL SELECT 'YDL0002', 'A03', 1
        UNION ALL SELECT 'YDL0003', 'A09', 1
        UNION ALL SELECT 'YDL0004', 'V03', 1
        UNION ALL SELECT 'YDL0005', 'V05', 1
        UNION ALL SELECT 'YDL0005', 'V06', 2
        UNION ALL SELECT 'YDL0006', 'A05', 1) x
  JOIN C_Order C ON C.CNo = x.cno
  JOIN B_CRoom T ON T.R_ID = x.room
  ORDER BY x.cno, x.pos;

-- Dishes ordered in advance, per table, at the list price of the first unit.
INSERT INTO C_OrderMenu (C_OrderAut_ID, B_ChuPinAut_ID, No, C_ID, C_Name, Unit, SPrice, disCount, Amount, Total,
                         TypeName, XDate, Operator)
  SELECT C.Aut_ID, P.Aut_ID, m.no, P.C_ID, P.C_Name, P.Unit1, P.UPrice1, 1, m.qty, P.UPrice1 * m.qty, '点单',
         C.ODate, '系统管理员'
  FROM (SELECT 'YDL0001' AS cno, 1 AS no, '0201' AS cid, 2 AS qty
        UNION ALL SELECT 'YDL0001', 2, '0203', 2
        UNION ALL SELECT 'YDL0001', 3, '0301', 16
        UNION ALL SELECT 'YDL0005', 1, '0104', 2
        UNION ALL SELECT 'YDL0005', 2, '0201', 2
        UNION ALL SELECT 'YDL0005', 3, '0403', 2
        UNION ALL SELECT 'YDL0005', 4, '0503', 6) m
  JOIN C_Order C ON C.CNo = m.cno
  JOIN B_ChuPin P ON P.C_ID = m.cid
  ORDER BY m.cno, m.no;

INSERT INTO C_OrderMan (C_OrderAut_ID, BName, Remark)
  SELECT C.Aut_ID, h.name, h.note
  FROM (SELECT 'YDL0005' AS cno, '刘总经理' AS name, '主宾' AS note, 1 AS pos
        UNION ALL SELECT 'YDL0005', '黄副总', '', 2) h
  JOIN C_Order C ON C.CNo = h.cno
  ORDER BY h.cno, h.pos;

-- The refund of YDL0006's deposit: a row of its own that counts negative.
INSERT INTO C_Order (CNo, CType, CName, Tel, ODate, DDate, DPay, Status, isFinish, operator, GathName, isReturn,
                     IOType, CBNo, Remark)
  SELECT 'YDL0007', '退订', CName, Tel,
         CAST(SUBSTR(CAST(%NOW% AS VARCHAR(30)), 1, 10) || ' 10:15:00' AS %DATETIME%),
         CAST(SUBSTR(CAST(%NOW% AS VARCHAR(30)), 1, 10) || ' 12:00:00' AS %DATETIME%),
         DPay, 0, 0, '系统管理员', '系统管理员', 1, -1, CNo, '客人改期，全额退订'
  FROM C_Order WHERE CNo = 'YDL0006';
