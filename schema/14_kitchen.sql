-- Kitchen departments, the print strategy of dishes and the kitchen print queue.
CREATE TABLE B_DepartMentChuPin (
  Aut_ID %IDENTITY%,
  B_DepartMentAut_ID INTEGER,
  B_StoreAut_ID INTEGER,
  DepC_ID VARCHAR(20) DEFAULT '',
  DepCName VARCHAR(50) DEFAULT '',
  isStop SMALLINT NOT NULL DEFAULT 0,
  Remark VARCHAR(100) DEFAULT '',
  MPrint VARCHAR(100) DEFAULT '',
  SPrint VARCHAR(100) DEFAULT '',
  CBNo INTEGER NOT NULL DEFAULT 0,
  PPrex VARCHAR(10) DEFAULT ''
);

-- Up to three departments per dish; the print server keys rows by dish, the
-- front desk by dish code.
CREATE TABLE B_ChuPinPrint (
  Aut_ID %IDENTITY%,
  B_ChuPinAut_ID INTEGER NOT NULL,
  C_ID VARCHAR(50) DEFAULT '',
  C_Name VARCHAR(100) DEFAULT '',
  MB_Aut_ID INTEGER,
  MName VARCHAR(50) DEFAULT '',
  MRmark VARCHAR(50) DEFAULT '',
  SB_Aut_ID INTEGER,
  SName VARCHAR(50) DEFAULT '',
  SRmark VARCHAR(50) DEFAULT '',
  TB_Aut_ID INTEGER,
  TName VARCHAR(50) DEFAULT '',
  TRmark VARCHAR(50) DEFAULT '',
  MPrint VARCHAR(20) DEFAULT '',
  SPrint VARCHAR(20) DEFAULT '',
  TPrint VARCHAR(20) DEFAULT ''
);
CREATE INDEX IX_B_ChuPinPrint_Dish ON B_ChuPinPrint (B_ChuPinAut_ID);
CREATE INDEX IX_B_ChuPinPrint_CID ON B_ChuPinPrint (C_ID);

-- The queue: one row per ticket or notice. New rows start queued (PrintType 0).
CREATE TABLE S_PrintList (
  Aut_ID %IDENTITY%,
  XFMasterAut_ID INTEGER,
  B_ChuPinAut_ID INTEGER,
  No INTEGER,
  R_ID VARCHAR(20) DEFAULT '',
  R_Name VARCHAR(50) DEFAULT '',
  C_ID VARCHAR(50) DEFAULT '',
  C_Name VARCHAR(100) DEFAULT '',
  Unit VARCHAR(20) DEFAULT '',
  Amount NUMERIC(19,4) DEFAULT 0,
  SPrice NUMERIC(19,4) DEFAULT 0,
  YPrice NUMERIC(19,4) DEFAULT 0,
  XDate %DATETIME%,
  BNo VARCHAR(30) DEFAULT '',
  Remark1 VARCHAR(500) DEFAULT '',
  TName VARCHAR(50) DEFAULT '',
  fjRemark VARCHAR(500) DEFAULT '',
  SelPrint SMALLINT NOT NULL DEFAULT 0,
  X_ID VARCHAR(30) DEFAULT '',
  OpenUser VARCHAR(50) DEFAULT '',
  Operator VARCHAR(50) DEFAULT '',
  JGWay VARCHAR(500) DEFAULT '',
  Remark VARCHAR(500) DEFAULT '',
  CNo VARCHAR(20) DEFAULT '',
  PrintName VARCHAR(100) DEFAULT '',
  SPrintName VARCHAR(100) DEFAULT '',
  PrintModel VARCHAR(50) DEFAULT '',
  PrintType SMALLINT NOT NULL DEFAULT 0,
  PrintTime %DATETIME%,
  Printorder INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IX_S_PrintList_State ON S_PrintList (PrintType, Printorder);
-- Jobs of a state in the order they were made: the print server's done list
-- reads the newest of a year of printed jobs backwards, and its refresh counts
-- them from where the list starts.
CREATE INDEX IX_S_PrintList_StateId ON S_PrintList (PrintType, Aut_ID);

-- Bill lines the print server still has work for, each kept small by its WHERE
-- (the server's statements repeat it word for word, so both engines use it) and
-- keyed by dish first: lines that wait for good (released lines of a dish without
-- a print strategy, lines of dishes kept off floor or table tickets) are stepped
-- over one dish at a time, however many a year leaves.
-- Released lines waiting for their kitchen jobs.
CREATE INDEX IX_XFDetail_KitchenPending ON XFDetail (B_ChuPinAut_ID)
  WHERE isPrint = 1 AND PrintType < 2 AND COALESCE(isTaoCan, 0) = 0;
-- Lines whose floor ticket, and whose table ticket, has not been printed.
CREATE INDEX IX_XFDetail_FloorPending ON XFDetail (B_ChuPinAut_ID, XFMasterAut_ID) WHERE COALESCE(isDLPrint, 0) = 0;
CREATE INDEX IX_XFDetail_TablePending ON XFDetail (B_ChuPinAut_ID, XFMasterAut_ID) WHERE COALESCE(isPBPrint, 0) = 0;
