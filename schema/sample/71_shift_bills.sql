-- Learning set: this morning's cashier shift, handed over already, which took
-- the card-paid bill LX0004.
INSERT INTO S_PosClass (U_ID, UName, ClassName, PosID, BDate, EDate, InMoney, BeginDate, EndDate, GathTotal, isFinish)
  SELECT 1, '系统管理员', '午班', '192.168.1.10', '1899-12-30 10:00:00', '1899-12-30 16:00:00', 500,
         CAST(SUBSTR(CAST(%NOW% AS VARCHAR(30)), 1, 10) || ' 10:00:00' AS %DATETIME%),
         CAST(SUBSTR(CAST(%NOW% AS VARCHAR(30)), 1, 10) || ' 12:30:00' AS %DATETIME%),
         Total, 1
  FROM XFMaster WHERE BNo = 'LX0004';
UPDATE XFMaster SET ClassID = (SELECT MAX(Aut_ID) FROM S_PosClass) WHERE BNo = 'LX0004';
