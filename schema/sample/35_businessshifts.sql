-- Learning set: the business shifts that the takings summary and the bill audit
-- offer as time ranges.
INSERT INTO B_BC (B_Name, BeginDate, EndDate, OrderDate, B_Type)
  SELECT s.name, CAST(s.b AS %DATETIME%), CAST(s.e AS %DATETIME%), CAST(s.o AS %DATETIME%), s.t
  FROM (SELECT 1 AS n, '早市' AS name, '1899-12-30 07:00:00' AS b, '1899-12-30 10:30:00' AS e,
               '1899-12-30 08:00:00' AS o, '当天' AS t
        UNION ALL SELECT 2, '午市', '1899-12-30 10:30:00', '1899-12-30 16:00:00', '1899-12-30 11:30:00', '当天'
        UNION ALL SELECT 3, '晚市', '1899-12-30 16:00:00', '1899-12-30 22:00:00', '1899-12-30 18:00:00', '当天'
        UNION ALL SELECT 4, '夜宵', '1899-12-30 22:00:00', '1899-12-30 02:00:00', '1899-12-30 22:30:00', '次日') s
  WHERE NOT EXISTS (SELECT 1 FROM B_BC)
  ORDER BY s.n;
