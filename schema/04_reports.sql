-- Report definitions of the report centre. SQL0 is the report's statement, sDate the
-- date column its period filters, sWhere a fixed condition and sOrder its ordering.
CREATE TABLE S_Rep (
  Aut_ID %IDENTITY%,
  iClass VARCHAR(50) NOT NULL DEFAULT '',
  RName VARCHAR(100) NOT NULL DEFAULT '',
  iTag INTEGER NOT NULL DEFAULT 0,
  isShow SMALLINT NOT NULL DEFAULT 1,
  iVer0 SMALLINT NOT NULL DEFAULT 1,
  FrmName VARCHAR(60) DEFAULT '',
  RID VARCHAR(30) DEFAULT '',
  SQL0 TEXT,
  sDate VARCHAR(60) DEFAULT '',
  sWhere TEXT,
  sOrder VARCHAR(200) DEFAULT '',
  isProce SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX IX_S_Rep_iTag ON S_Rep (iTag);

-- The payment detail lists (and its footer counts) only the rows that paid
-- something: checkout writes one per payment way, the unused ones at 0.
INSERT INTO S_Rep (Aut_ID, iClass, RName, iTag, isShow, iVer0, FrmName, RID, SQL0, sDate, sWhere, sOrder, isProce) VALUES
(1, '营业报表', '营业流水账', 8001, 1, 1, 'FrmRep8001', 'R8001',
 'select BNo, X_Date, R_ID, R_Name, MNum, Total, Pay, GathName, GathDate from XFMaster', 'GathDate', 'isFinish=1', 'GathDate', 0),
(2, '营业报表', '收款明细', 8002, 1, 1, 'FrmRep8002', 'R8002',
 'select M.BNo, M.GathDate, P.PName, P.PTotal from XFPayList P inner join XFMaster M on P.XFMasterAut_ID=M.Aut_ID', 'M.GathDate', 'M.isFinish=1 and P.PTotal<>0', 'M.BNo', 0),
(3, '出品报表', '出品销售明细', 8003, 1, 1, 'FrmRep8003', 'R8003',
 'select M.BNo, D.C_Name, D.Unit, D.Amount, D.Price, D.Total from XFDetail D inner join XFMaster M on D.XFMasterAut_ID=M.Aut_ID', 'M.GathDate', 'M.isFinish=1', 'M.BNo', 0),
(4, '出品报表', '退菜明细', 8004, 1, 1, 'FrmRep8004', 'R8004',
 'select M.BNo, M.R_Name, D.C_Name, D.Unit, D.TuiAmount from XFDetail D inner join XFMaster M on D.XFMasterAut_ID=M.Aut_ID', 'M.X_Date', 'D.TuiAmount<>0', 'M.BNo', 0),
(5, '台位报表', '台位消费明细', 8005, 1, 1, 'FrmRep8005', 'R8005',
 'select R_ID, R_Name, BNo, MNum, Total, GathDate from XFMaster', 'GathDate', 'isFinish=1', 'R_ID', 0);
--@pg
SELECT setval(pg_get_serial_sequence('s_rep', 'aut_id'), (SELECT MAX(Aut_ID) FROM S_Rep));

-- The administrators may open every report.
INSERT INTO B_UGRRight (R_ID, BID, bBrower) SELECT 1, Aut_ID, 1 FROM S_Rep ORDER BY Aut_ID;
INSERT INTO B_UMRRight (U_ID, BID, bBrower) SELECT 1, Aut_ID, 1 FROM S_Rep ORDER BY Aut_ID;
