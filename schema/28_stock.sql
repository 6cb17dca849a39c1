-- Stock bills (header and lines of the eleven kinds), the captions of the kinds
-- for the in/out history, and the stock sums per store and goods.

-- Bill header. BNo is drawn at the first save; a bill is never stored without it.
CREATE TABLE BillMaster (
  Aut_ID %IDENTITY%,
  BNo VARCHAR(20) NOT NULL,
  BillNo VARCHAR(20) DEFAULT '',
  BDate %DATETIME%,
  Operator VARCHAR(10) DEFAULT '',
  SheMan VARCHAR(10) DEFAULT '',
  RedMan VARCHAR(10) DEFAULT '',
  MRemark VARCHAR(255) DEFAULT '',
  B_VendorAut_ID INTEGER,
  B_DepmentAut_ID INTEGER,
  B_DepMentChuPinAut_ID INTEGER,
  B_StoreAut_ID INTEGER,
  B_StoreAut_ID_O INTEGER,
  Address VARCHAR(100) DEFAULT '',
  DDate %DATETIME%,
  JMan VARCHAR(10) DEFAULT '',
  B_EmployeeAut_ID INTEGER,
  B_EmployeeAut_ID_I INTEGER,
  QBNo VARCHAR(20) DEFAULT '',
  RBNo VARCHAR(20) DEFAULT '',
  Total NUMERIC(19,4),
  FTotal NUMERIC(19,4),
  disCount NUMERIC(19,4),
  BillType INTEGER NOT NULL DEFAULT 0,
  isCheck SMALLINT NOT NULL DEFAULT 0,
  isFinish SMALLINT NOT NULL DEFAULT 0,
  isGPFinish SMALLINT NOT NULL DEFAULT 0,
  isCite SMALLINT NOT NULL DEFAULT 0,
  isRed SMALLINT NOT NULL DEFAULT 0,
  isShenHe SMALLINT NOT NULL DEFAULT 0,
  isPrint SMALLINT NOT NULL DEFAULT 0,
  B_DepmentAut_ID_0 INTEGER,
  S_Name VARCHAR(50) DEFAULT '',
  IOType INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX UX_BillMaster_BNo ON BillMaster (BNo);
CREATE INDEX IX_BillMaster_TypeDate ON BillMaster (BillType, BDate);

-- Bill lines, joined to the header by BNo.
CREATE TABLE BillDetail (
  Aut_ID %IDENTITY%,
  BillType INTEGER NOT NULL DEFAULT 0,
  BNo VARCHAR(20) NOT NULL,
  B_GoodsAut_ID INTEGER,
  G_ID VARCHAR(20) DEFAULT '',
  G_Name VARCHAR(50) DEFAULT '',
  disCount NUMERIC(19,4),
  UnitAut_ID_1 INTEGER,
  UnitRate_1 VARCHAR(20),
  Unit_1 VARCHAR(10) DEFAULT '',
  Rate_1 NUMERIC(19,4),
  UPrice_1 NUMERIC(19,4),
  Amount_1 NUMERIC(19,4),
  Total_1 NUMERIC(19,4),
  UnitAut_ID_2 INTEGER,
  UnitRate_2 VARCHAR(20),
  Unit_2 VARCHAR(10),
  Rate_2 NUMERIC(19,4),
  UPrice_2 NUMERIC(19,4),
  Amount_2 NUMERIC(19,4),
  Total_2 NUMERIC(19,4),
  UnitAut_ID_3 INTEGER,
  UnitRate_3 VARCHAR(20),
  Unit_3 VARCHAR(10),
  Rate_3 NUMERIC(19,4),
  UPrice_3 NUMERIC(19,4),
  Amount_3 NUMERIC(19,4),
  Total_3 NUMERIC(19,4),
  Amount NUMERIC(19,4),
  YTotal NUMERIC(19,4),
  Total NUMERIC(19,4),
  Remark VARCHAR(100) DEFAULT '',
  BUserMemo1 VARCHAR(100) DEFAULT '',
  BUserMemo2 VARCHAR(100) DEFAULT '',
  BUserMemo3 VARCHAR(100) DEFAULT '',
  Cal1 NUMERIC(19,4),
  Cal2 NUMERIC(19,4),
  Cal3 NUMERIC(19,4),
  SDate %DATETIME%,
  PH VARCHAR(50) DEFAULT '',
  OAmount NUMERIC(19,4)
);
CREATE INDEX IX_BillDetail_BNo ON BillDetail (BNo);
CREATE INDEX IX_BillDetail_Goods ON BillDetail (B_GoodsAut_ID);

-- Captions of the kinds as the in/out history names them (9: consumption by sales).
CREATE TABLE S_Bill (
  Aut_ID %IDENTITY%,
  iBillType INTEGER NOT NULL,
  Caption VARCHAR(50) DEFAULT ''
);
CREATE UNIQUE INDEX UX_S_Bill_Type ON S_Bill (iBillType);
INSERT INTO S_Bill (iBillType, Caption) VALUES (0, '配送申购'), (1, '采购订单'), (2, '购货入库'), (3, '退货出库'),
  (4, '仓库调拨'), (5, '部门调拨'), (6, '部门退货'), (7, '货品报损'), (8, '货品盘点'), (9, '销售消耗'),
  (10, '厨部领料单'), (11, '厨部退料单');

-- Stock per store and goods, in the goods' three units. Written by the posting of
-- stock bills and by the recipe run; one row per store and goods.
CREATE TABLE S_StoreSum (
  Aut_ID %IDENTITY%,
  B_StoreAut_ID INTEGER NOT NULL,
  S_ID VARCHAR(20) DEFAULT '',
  S_Name VARCHAR(50) DEFAULT '',
  B_GoodsAut_ID INTEGER NOT NULL,
  C_ID VARCHAR(50) DEFAULT '',
  C_Name VARCHAR(100) DEFAULT '',
  Unit1 VARCHAR(20) DEFAULT '',
  Amount1 NUMERIC(19,4) NOT NULL DEFAULT 0,
  Amount2 NUMERIC(19,4) NOT NULL DEFAULT 0,
  Amount3 NUMERIC(19,4) NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX UX_S_StoreSum_StoreGoods ON S_StoreSum (B_StoreAut_ID, B_GoodsAut_ID);
CREATE INDEX IX_S_StoreSum_Goods ON S_StoreSum (B_GoodsAut_ID);
