-- Learning set: a small restaurant with a hall, private rooms and booths.
-- Rows are linked by their codes so the identity counters stay in step.

INSERT INTO B_XF (X_ID, XWay, XType, ZDXF, FWL, PerMoney, RoomMoney) VALUES
  ('01', '大厅消费', '正常消费', 0, 0, 2, 0),
  ('02', '包间消费', '包厢消费', 800, 10, 5, 0),
  ('03', '卡座计时', '按时消费', 0, 0, 3, 30);

-- Booths are charged by time band; outside the bands the hourly fee applies.
INSERT INTO B_XFTime (B_XFAut_ID, XBDate, XEDate, XDType, XPrice)
  SELECT Aut_ID, '2000-01-01 11:00:00', '2000-01-01 14:00:00', '当天', 50 FROM B_XF WHERE X_ID = '03';
INSERT INTO B_XFTime (B_XFAut_ID, XBDate, XEDate, XDType, XPrice)
  SELECT Aut_ID, '2000-01-01 17:00:00', '2000-01-01 02:00:00', '次日', 80 FROM B_XF WHERE X_ID = '03';

INSERT INTO disFA (disName, discount, Remark) VALUES
  ('不打折', 1, ''),
  ('会员九折', 0.9, '会员卡消费'),
  ('贵宾八五折', 0.85, '');

UPDATE S_Option SET XFAut_ID = (SELECT min(Aut_ID) FROM B_XF WHERE X_ID = '01'),
                    disFAAut_ID = (SELECT min(Aut_ID) FROM disFA WHERE disName = '不打折'),
                    CompanyName = '好再来酒楼';

INSERT INTO B_CRoomType (TypeID, TName) VALUES ('01', '大厅'), ('02', '包间'), ('03', '卡座');

INSERT INTO B_CRoom (R_ID, TZContent, MNum, Remark, TAut_ID, fAut_ID)
  SELECT c.code, c.name, c.seats, '',
         (SELECT min(Aut_ID) FROM B_CRoomType WHERE TypeID = c.type),
         (SELECT min(Aut_ID) FROM B_XF WHERE X_ID = c.type)
  FROM (SELECT 'A01' AS code, '大厅1号' AS name, 4 AS seats, '01' AS type
        UNION ALL SELECT 'A02', '大厅2号', 4, '01'
        UNION ALL SELECT 'A03', '大厅3号', 4, '01'
        UNION ALL SELECT 'A04', '大厅4号', 4, '01'
        UNION ALL SELECT 'A05', '大厅5号', 6, '01'
        UNION ALL SELECT 'A06', '大厅6号', 6, '01'
        UNION ALL SELECT 'A07', '大厅7号', 8, '01'
        UNION ALL SELECT 'A08', '大厅8号', 8, '01'
        UNION ALL SELECT 'A09', '大厅9号', 10, '01'
        UNION ALL SELECT 'A10', '大厅10号', 10, '01'
        UNION ALL SELECT 'A11', '大厅11号', 12, '01'
        UNION ALL SELECT 'A12', '大厅12号', 12, '01'
        UNION ALL SELECT 'V01', '牡丹厅', 10, '02'
        UNION ALL SELECT 'V02', '芙蓉厅', 10, '02'
        UNION ALL SELECT 'V03', '兰花厅', 12, '02'
        UNION ALL SELECT 'V04', '桂花厅', 12, '02'
        UNION ALL SELECT 'V05', '荷花厅', 16, '02'
        UNION ALL SELECT 'V06', '富贵厅', 20, '02'
        UNION ALL SELECT 'K01', '卡座1', 4, '03'
        UNION ALL SELECT 'K02', '卡座2', 4, '03'
        UNION ALL SELECT 'K03', '卡座3', 6, '03'
        UNION ALL SELECT 'K04', '卡座4', 6, '03') c
  ORDER BY c.code;
