-- Report definitions: the columns S_Rep carries for the report designer and the
-- transfer tool, the filter fields of each report (S_RepFilter) and the stored
-- statements of report procedures (R_ProSQL).
ALTER TABLE S_Rep ADD COLUMN SQL1 VARCHAR(255) DEFAULT '';
ALTER TABLE S_Rep ADD COLUMN SQL2 VARCHAR(255) DEFAULT '';
ALTER TABLE S_Rep ADD COLUMN isSel SMALLINT NOT NULL DEFAULT 0;
ALTER TABLE S_Rep ADD COLUMN ProceSqL VARCHAR(3000) DEFAULT '';
ALTER TABLE S_Rep ADD COLUMN iVer1 SMALLINT NOT NULL DEFAULT 0;
ALTER TABLE S_Rep ADD COLUMN iVer2 SMALLINT NOT NULL DEFAULT 0;
ALTER TABLE S_Rep ADD COLUMN iVer3 SMALLINT NOT NULL DEFAULT 0;
ALTER TABLE S_Rep ADD COLUMN iVer4 SMALLINT NOT NULL DEFAULT 0;
ALTER TABLE S_Rep ADD COLUMN iVer5 SMALLINT NOT NULL DEFAULT 0;
ALTER TABLE S_Rep ADD COLUMN iVer6 SMALLINT NOT NULL DEFAULT 0;
ALTER TABLE S_Rep ADD COLUMN iVer7 SMALLINT NOT NULL DEFAULT 0;
ALTER TABLE S_Rep ADD COLUMN iVer8 SMALLINT NOT NULL DEFAULT 0;
ALTER TABLE S_Rep ADD COLUMN iVer9 SMALLINT NOT NULL DEFAULT 0;
ALTER TABLE S_Rep ADD COLUMN iVer10 SMALLINT NOT NULL DEFAULT 0;

-- One row per filter field of a report, shown in iOrder order. DataType: 1 text,
-- 2 number, 3 date, 4 lookup list, 5 drop-down list, 6 check box.
CREATE TABLE S_RepFilter (
  Aut_ID %IDENTITY%,
  RID VARCHAR(50) NOT NULL DEFAULT '',
  iOrder INTEGER NOT NULL DEFAULT 0,
  FieldName VARCHAR(100) DEFAULT '',
  FieldTitle VARCHAR(100) DEFAULT '',
  DataType INTEGER NOT NULL DEFAULT 1,
  iWidth INTEGER NOT NULL DEFAULT 120,
  FTabName VARCHAR(50) DEFAULT '',
  FKeyField VARCHAR(50) DEFAULT '',
  FListField VARCHAR(50) DEFAULT '',
  FWhere VARCHAR(50) DEFAULT ''
);
CREATE INDEX IX_S_RepFilter_RID ON S_RepFilter (RID, iOrder);

-- A report procedure is one stored SELECT: the period comes bound as :BeginDate
-- and :EndDate, and its one {{COND}} takes the report's condition.
CREATE TABLE R_ProSQL (
  Aut_ID %IDENTITY%,
  ProName VARCHAR(100) NOT NULL DEFAULT '',
  ProText TEXT
);
CREATE UNIQUE INDEX UX_R_ProSQL_ProName ON R_ProSQL (ProName);

-- The order clauses are whole clauses, appended to the statement as they stand.
UPDATE S_Rep SET sOrder = 'order by GathDate' WHERE Aut_ID = 1;
UPDATE S_Rep SET sOrder = 'order by M.BNo' WHERE Aut_ID IN (2, 3, 4);
UPDATE S_Rep SET sOrder = 'order by R_ID' WHERE Aut_ID = 5;

-- Checkout writes a row for every payment way, the unused ones at 0 (or
-- without an amount): only the rows that paid something are counted.
INSERT INTO R_ProSQL (ProName, ProText) VALUES ('RP_PayCollect',
 'select P.PName, count(case when P.PTotal <> 0 then 1 end) as BCount, sum(P.PTotal) as PTotal from XFPayList P inner join XFMaster M on P.XFMasterAut_ID=M.Aut_ID where M.isFinish=1 and M.GathDate>=:BeginDate and M.GathDate<=:EndDate and {{COND}} group by P.PName order by P.PName');
INSERT INTO S_Rep (Aut_ID, iClass, RName, iTag, isShow, iVer0, FrmName, RID, SQL0, sDate, sWhere, sOrder, isProce) VALUES
(6, '营业报表', '收款方式汇总', 8006, 1, 1, 'FrmRep8006', 'R8006', 'RP_PayCollect', 'M.GathDate', '', '', 1);
--@pg
SELECT setval(pg_get_serial_sequence('s_rep', 'aut_id'), (SELECT MAX(Aut_ID) FROM S_Rep));
INSERT INTO B_UGRRight (R_ID, BID, bBrower) VALUES (1, 6, 1);
INSERT INTO B_UMRRight (U_ID, BID, bBrower) VALUES (1, 6, 1);

INSERT INTO S_RepFilter (RID, iOrder, FieldName, FieldTitle, DataType, iWidth, FTabName, FKeyField, FListField, FWhere) VALUES
('R8001', 1, 'BNo', '账单号', 1, 120, '', '', '', ''),
('R8001', 2, 'R_ID', '台号', 5, 120, 'B_CRoom', 'R_ID', 'R_ID', ''),
('R8001', 3, 'GathName', '收银员', 1, 120, '', '', '', ''),
('R8001', 4, 'MNum', '人数', 2, 80, '', '', '', ''),
('R8002', 1, 'P.PName', '付款方式', 5, 120, 'B_PayWay', 'P_ID', 'PName', ''),
('R8002', 2, 'M.BNo', '账单号', 1, 120, '', '', '', ''),
('R8003', 1, 'D.C_Name', '出品名称', 1, 120, '', '', '', ''),
('R8003', 2, 'D.B_ChuPinAut_ID', '出品', 4, 150, 'B_ChuPin', 'Aut_ID', 'C_Name', ''),
('R8004', 1, 'D.C_Name', '出品名称', 1, 120, '', '', '', ''),
('R8005', 1, 'R_ID', '台号', 1, 100, '', '', '', ''),
('R8005', 2, 'GathDate', '结账日期', 3, 100, '', '', '', ''),
('R8006', 1, 'P.PName', '付款方式', 5, 120, 'B_PayWay', 'P_ID', 'PName', '');

-- Chinese captions of the seeded report layouts and of the sales statistics'
-- three layouts; DataType 2 marks the columns a chart may take as values.
INSERT INTO dit_Grid (TableName, Fileld, DataType, Caption, isShow, isOrder, iWidth, isMoney, isFoot, isSum, isCount) VALUES
('FrmRep8001', 'BNo', 1, '账单号', 1, 0, 120, 0, 1, 0, 1),
('FrmRep8001', 'X_Date', 1, '开台时间', 1, 1, 140, 0, 0, 0, 0),
('FrmRep8001', 'R_ID', 1, '台号', 1, 2, 70, 0, 0, 0, 0),
('FrmRep8001', 'R_Name', 1, '台名', 1, 3, 90, 0, 0, 0, 0),
('FrmRep8001', 'MNum', 2, '人数', 1, 4, 60, 0, 1, 1, 0),
('FrmRep8001', 'Total', 2, '应收金额', 1, 5, 90, 1, 1, 1, 0),
('FrmRep8001', 'Pay', 2, '订金', 1, 6, 90, 1, 1, 1, 0),
('FrmRep8001', 'GathName', 1, '收银员', 1, 7, 80, 0, 0, 0, 0),
('FrmRep8001', 'GathDate', 1, '结账时间', 1, 8, 140, 0, 0, 0, 0),
('FrmRep8002', 'BNo', 1, '账单号', 1, 0, 120, 0, 1, 0, 1),
('FrmRep8002', 'GathDate', 1, '结账时间', 1, 1, 140, 0, 0, 0, 0),
('FrmRep8002', 'PName', 1, '付款方式', 1, 2, 90, 0, 0, 0, 0),
('FrmRep8002', 'PTotal', 2, '付款金额', 1, 3, 90, 1, 1, 1, 0),
('FrmRep8003', 'BNo', 1, '账单号', 1, 0, 120, 0, 1, 0, 1),
('FrmRep8003', 'C_Name', 1, '出品名称', 1, 1, 120, 0, 0, 0, 0),
('FrmRep8003', 'Unit', 1, '单位', 1, 2, 50, 0, 0, 0, 0),
('FrmRep8003', 'Amount', 2, '数量', 1, 3, 70, 0, 1, 1, 0),
('FrmRep8003', 'Price', 2, '单价', 1, 4, 90, 1, 1, 1, 0),
('FrmRep8003', 'Total', 2, '金额', 1, 5, 90, 1, 1, 1, 0),
('FrmRep8004', 'BNo', 1, '账单号', 1, 0, 120, 0, 1, 0, 1),
('FrmRep8004', 'R_Name', 1, '台名', 1, 1, 90, 0, 0, 0, 0),
('FrmRep8004', 'C_Name', 1, '出品名称', 1, 2, 120, 0, 0, 0, 0),
('FrmRep8004', 'Unit', 1, '单位', 1, 3, 50, 0, 0, 0, 0),
('FrmRep8004', 'TuiAmount', 2, '退菜数量', 1, 4, 70, 0, 1, 1, 0),
('FrmRep8005', 'R_ID', 1, '台号', 1, 0, 70, 0, 0, 0, 0),
('FrmRep8005', 'R_Name', 1, '台名', 1, 1, 90, 0, 0, 0, 0),
('FrmRep8005', 'BNo', 1, '账单号', 1, 2, 120, 0, 1, 0, 1),
('FrmRep8005', 'MNum', 2, '人数', 1, 3, 60, 0, 1, 1, 0),
('FrmRep8005', 'Total', 2, '应收金额', 1, 4, 90, 1, 1, 1, 0),
('FrmRep8005', 'GathDate', 1, '结账时间', 1, 5, 140, 0, 0, 0, 0),
('FrmRep8006', 'PName', 1, '付款方式', 1, 0, 100, 0, 1, 0, 1),
('FrmRep8006', 'BCount', 2, '笔数', 1, 1, 70, 0, 1, 1, 0),
('FrmRep8006', 'PTotal', 2, '付款金额', 1, 2, 90, 1, 1, 1, 0),
('SaleTJRepChuPin', 'C_ID', 1, '出品编号', 1, 0, 80, 0, 0, 0, 0),
('SaleTJRepChuPin', 'C_Name', 1, '出品名称', 1, 1, 120, 0, 1, 0, 1),
('SaleTJRepChuPin', 'Amount', 2, '点单数量', 1, 2, 70, 0, 1, 1, 0),
('SaleTJRepChuPin', 'TuiAmount', 2, '退菜数量', 1, 3, 70, 0, 1, 1, 0),
('SaleTJRepChuPin', 'SongAmount', 2, '赠送数量', 1, 4, 70, 0, 1, 1, 0),
('SaleTJRepChuPin', 'FeiAmount', 2, '作废数量', 1, 5, 70, 0, 1, 1, 0),
('SaleTJRepChuPin', 'SAmount', 2, '销售数量', 1, 6, 70, 0, 1, 1, 0),
('SaleTJRepChuPin', 'sYTotal', 2, '点单金额', 1, 7, 90, 1, 1, 1, 0),
('SaleTJRepChuPin', 'sTotal', 2, '实际金额', 1, 8, 90, 1, 1, 1, 0),
('SaleTJRepChuPinType', 'TName', 1, '出品类别', 1, 0, 90, 0, 0, 0, 0),
('SaleTJRepChuPinType', 'C_ID', 1, '出品编号', 1, 1, 80, 0, 0, 0, 0),
('SaleTJRepChuPinType', 'C_Name', 1, '出品名称', 1, 2, 120, 0, 1, 0, 1),
('SaleTJRepChuPinType', 'Amount', 2, '点单数量', 1, 3, 70, 0, 1, 1, 0),
('SaleTJRepChuPinType', 'TuiAmount', 2, '退菜数量', 1, 4, 70, 0, 1, 1, 0),
('SaleTJRepChuPinType', 'SongAmount', 2, '赠送数量', 1, 5, 70, 0, 1, 1, 0),
('SaleTJRepChuPinType', 'FeiAmount', 2, '作废数量', 1, 6, 70, 0, 1, 1, 0),
('SaleTJRepChuPinType', 'SAmount', 2, '销售数量', 1, 7, 70, 0, 1, 1, 0),
('SaleTJRepChuPinType', 'sYTotal', 2, '点单金额', 1, 8, 90, 1, 1, 1, 0),
('SaleTJRepChuPinType', 'sTotal', 2, '实际金额', 1, 9, 90, 1, 1, 1, 0),
('SaleTJRepChuPinDepartment', 'DepCName', 1, '出品部门', 1, 0, 90, 0, 0, 0, 0),
('SaleTJRepChuPinDepartment', 'C_ID', 1, '出品编号', 1, 1, 80, 0, 0, 0, 0),
('SaleTJRepChuPinDepartment', 'C_Name', 1, '出品名称', 1, 2, 120, 0, 1, 0, 1),
('SaleTJRepChuPinDepartment', 'Amount', 2, '点单数量', 1, 3, 70, 0, 1, 1, 0),
('SaleTJRepChuPinDepartment', 'TuiAmount', 2, '退菜数量', 1, 4, 70, 0, 1, 1, 0),
('SaleTJRepChuPinDepartment', 'SongAmount', 2, '赠送数量', 1, 5, 70, 0, 1, 1, 0),
('SaleTJRepChuPinDepartment', 'FeiAmount', 2, '作废数量', 1, 6, 70, 0, 1, 1, 0),
('SaleTJRepChuPinDepartment', 'SAmount', 2, '销售数量', 1, 7, 70, 0, 1, 1, 0),
('SaleTJRepChuPinDepartment', 'sYTotal', 2, '点单金额', 1, 8, 90, 1, 1, 1, 0),
('SaleTJRepChuPinDepartment', 'sTotal', 2, '实际金额', 1, 9, 90, 1, 1, 1, 0);
