-- Dine-in and fast-food bills: header, lines, payments, the tables of a banquet,
-- the seatings of a shared table and the room-time segments.

-- Bill header. An empty BNo means "not numbered" (numbering switched off); every
-- number that is given is unique (partial unique index below).
CREATE TABLE XFMaster (
  Aut_ID %IDENTITY%,
  BNo VARCHAR(30) NOT NULL DEFAULT '',
  X_Date %DATETIME%,
  R_ID VARCHAR(30) DEFAULT '',
  R_Name VARCHAR(50) DEFAULT '',
  B_XFAut_ID INTEGER,
  disFAAut_ID INTEGER,
  TCWay VARCHAR(20) DEFAULT '',
  OpenUser VARCHAR(50) DEFAULT '',
  X_ID VARCHAR(30) DEFAULT '',
  C_Name VARCHAR(100) DEFAULT '',
  CAut_ID INTEGER DEFAULT 0,
  tcB_EmployeeAut_ID INTEGER,
  V_ID VARCHAR(50),
  MNum INTEGER DEFAULT 0,
  Remark VARCHAR(255) DEFAULT '',
  MRemark VARCHAR(255) DEFAULT '',
  isWait SMALLINT NOT NULL DEFAULT 0,
  isFinish SMALLINT NOT NULL DEFAULT 0,
  KType INTEGER NOT NULL DEFAULT 0,
  isZF SMALLINT NOT NULL DEFAULT 0,
  isGD SMALLINT NOT NULL DEFAULT 0,
  isCal SMALLINT NOT NULL DEFAULT 0,
  XFTotal NUMERIC(19,4) DEFAULT 0,
  YTotal NUMERIC(19,4) DEFAULT 0,
  Total NUMERIC(19,4) DEFAULT 0,
  disTotal NUMERIC(19,4) DEFAULT 0,
  disCount NUMERIC(19,4) DEFAULT 1,
  disMemo VARCHAR(100) DEFAULT '',
  disE_Name VARCHAR(50) DEFAULT '',
  ZDXFMoney NUMERIC(19,4) DEFAULT 0,
  serverRate NUMERIC(19,4) DEFAULT 0,
  ServerMoney NUMERIC(19,4) DEFAULT 0,
  TeaRate NUMERIC(19,4) DEFAULT 0,
  TeaMoney NUMERIC(19,4) DEFAULT 0,
  JGMoney NUMERIC(19,4) DEFAULT 0,
  PerRoom NUMERIC(19,4) DEFAULT 0,
  UseTime NUMERIC(19,4) DEFAULT 0,
  RoomTotal NUMERIC(19,4) DEFAULT 0,
  Pay NUMERIC(19,4) DEFAULT 0,
  isMServer SMALLINT NOT NULL DEFAULT 0,
  isMTea SMALLINT NOT NULL DEFAULT 0,
  isMJG SMALLINT NOT NULL DEFAULT 0,
  isMZDXF SMALLINT NOT NULL DEFAULT 0,
  GathTotal NUMERIC(19,4) DEFAULT 0,
  GathRate NUMERIC(19,4) DEFAULT 0,
  NoGath NUMERIC(19,4) DEFAULT 0,
  Return NUMERIC(19,4) DEFAULT 0,
  iGathType INTEGER NOT NULL DEFAULT 0,
  GathUID VARCHAR(20) DEFAULT '',
  GathName VARCHAR(50) DEFAULT '',
  GathDate %DATETIME%,
  GathRemark VARCHAR(255) DEFAULT '',
  ClassID INTEGER NOT NULL DEFAULT 0,
  isTicket SMALLINT NOT NULL DEFAULT 0,
  TicketNo VARCHAR(50) DEFAULT '',
  TicketTotal NUMERIC(19,4) DEFAULT 0,
  -- History of changes to the bill itself (the follow bill appends replaced card numbers).
  Log TEXT DEFAULT ''
);
CREATE UNIQUE INDEX UX_XFMaster_BNo ON XFMaster (BNo) WHERE BNo <> '';
-- Look-ups by number ("BNo = ?") cannot use the partial index above: SQLite
-- only takes it when the query repeats "BNo <> ''", PostgreSQL not in a generic
-- plan. This one serves them all.
CREATE INDEX IX_XFMaster_BNo ON XFMaster (BNo);
CREATE INDEX IX_XFMaster_XID ON XFMaster (X_ID);
CREATE INDEX IX_XFMaster_RID ON XFMaster (R_ID);
CREATE INDEX IX_XFMaster_ClassID ON XFMaster (ClassID);
-- By date, carrying what a period's summary reads of its bills (read from the
-- index alone).
CREATE INDEX IX_XFMaster_XDate ON XFMaster (X_Date, KType, isFinish, Aut_ID, GathTotal, Return);
CREATE INDEX IX_XFMaster_Open ON XFMaster (isFinish);

-- Bill line. PrintType is the kitchen release state: 0 ticket pending (every new
-- line), 1 notice pending, 3 jobs made. Columns order entry does not write rely
-- on these defaults.
CREATE TABLE XFDetail (
  Aut_ID %IDENTITY%,
  XFMasterAut_ID INTEGER NOT NULL DEFAULT 0,
  No INTEGER,
  B_ChuPinAut_ID INTEGER,
  C_ID VARCHAR(50) DEFAULT '',
  C_Name VARCHAR(100) DEFAULT '',
  C_BarCode VARCHAR(50) DEFAULT '',
  Unit VARCHAR(50) DEFAULT '',
  UnitRate INTEGER DEFAULT 1,
  DYPrice NUMERIC(19,4) DEFAULT 0,
  YPrice NUMERIC(19,4) DEFAULT 0,
  SPrice NUMERIC(19,4) DEFAULT 0,
  Price NUMERIC(19,4) DEFAULT 0,
  isTJ SMALLINT NOT NULL DEFAULT 0,
  isPrice SMALLINT NOT NULL DEFAULT 0,
  isZJ SMALLINT NOT NULL DEFAULT 0,
  isKCPrint SMALLINT NOT NULL DEFAULT 0,
  Amount NUMERIC(19,4) DEFAULT 0,
  SongAmount NUMERIC(19,4) DEFAULT 0,
  TuiAmount NUMERIC(19,4) DEFAULT 0,
  FeiAmount NUMERIC(19,4) DEFAULT 0,
  ChuPinAmount NUMERIC(19,4) DEFAULT 0,
  NoCPAmount NUMERIC(19,4) DEFAULT 0,
  disFA INTEGER,
  disCount NUMERIC(19,4) DEFAULT 1,
  disMemo VARCHAR(100) DEFAULT '',
  AddPrice NUMERIC(19,4) DEFAULT 0,
  JGWay VARCHAR(255) DEFAULT '',
  JPrice NUMERIC(19,4) DEFAULT 0,
  YTotal NUMERIC(19,4) DEFAULT 0,
  Total NUMERIC(19,4) DEFAULT 0,
  TypeName VARCHAR(50) DEFAULT '',
  XDate %DATETIME%,
  Operator VARCHAR(50) DEFAULT '',
  tcEAut_ID INTEGER,
  TCEName VARCHAR(50) DEFAULT '',
  Remark VARCHAR(255) DEFAULT '',
  Remark1 VARCHAR(255) DEFAULT '',
  isTaoCan SMALLINT NOT NULL DEFAULT 0,
  B_TaoCanAut_ID INTEGER,
  TNo INTEGER,
  isWait SMALLINT NOT NULL DEFAULT 0,
  isPrint SMALLINT NOT NULL DEFAULT 0,
  PrintType INTEGER NOT NULL DEFAULT 0,
  CNo VARCHAR(255) DEFAULT '',
  isDLPrint SMALLINT NOT NULL DEFAULT 0,
  isPBPrint SMALLINT NOT NULL DEFAULT 0,
  isChuPin SMALLINT NOT NULL DEFAULT 0,
  CPCS VARCHAR(50) DEFAULT '',
  B_CRoomAut_ID INTEGER,
  R_ID VARCHAR(30) DEFAULT '',
  isFinish SMALLINT NOT NULL DEFAULT 0,
  FinMan VARCHAR(50) DEFAULT '',
  isStop SMALLINT NOT NULL DEFAULT 0
);
-- With the dish, a check "this dish is on that bill" is one index probe (the
-- discount factors of a bill's dishes ask it once per dish of the plan).
CREATE INDEX IX_XFDetail_Bill ON XFDetail (XFMasterAut_ID, B_ChuPinAut_ID);
CREATE INDEX IX_XFDetail_Dish ON XFDetail (B_ChuPinAut_ID);
-- A period's dish figures: the lines of a stretch of bills from the index alone.
CREATE INDEX IX_XFDetail_Sums ON XFDetail (XFMasterAut_ID, Amount, FeiAmount, TuiAmount, Total);

-- One payment row per payment way and bill.
CREATE TABLE XFPayList (
  Aut_ID %IDENTITY%,
  XFMasterAut_ID INTEGER NOT NULL DEFAULT 0,
  P_ID VARCHAR(20) DEFAULT '',
  PName VARCHAR(50) DEFAULT '',
  Rate NUMERIC(19,4) DEFAULT 1,
  YTotal NUMERIC(19,4),
  PTotal NUMERIC(19,4),
  Remark VARCHAR(100) DEFAULT ''
);
CREATE INDEX IX_XFPayList_Bill ON XFPayList (XFMasterAut_ID);
-- The ways a bill was paid with (most rows of a bill carry no amount).
CREATE INDEX IX_XFPayList_Taken ON XFPayList (XFMasterAut_ID, P_ID, PName, YTotal) WHERE YTotal IS NOT NULL;

-- The tables (or extra seatings "-2", "-3"...) of a banquet bill.
CREATE TABLE XFRoom (
  Aut_ID %IDENTITY%,
  XFMasterAut_ID INTEGER,
  BNo VARCHAR(30) NOT NULL DEFAULT '',
  R_ID VARCHAR(30) NOT NULL DEFAULT '',
  TName VARCHAR(50) DEFAULT '',
  R_Name VARCHAR(50) DEFAULT '',
  isMaster SMALLINT NOT NULL DEFAULT 0,
  isSel SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX IX_XFRoom_BNo ON XFRoom (BNo);
CREATE INDEX IX_XFRoom_Bill ON XFRoom (XFMasterAut_ID);

-- One row per bill seated at a shared table: NR_ID is the table code plus
-- "-A" (the bill that held the table first), "-B", "-C"...; MBNo the first bill.
CREATE TABLE XFDTRoom (
  Aut_ID %IDENTITY%,
  R_ID VARCHAR(30) NOT NULL DEFAULT '',
  NR_ID VARCHAR(40) NOT NULL DEFAULT '',
  BNo VARCHAR(30) NOT NULL DEFAULT '',
  MBNo VARCHAR(30) NOT NULL DEFAULT '',
  X_ID VARCHAR(30) DEFAULT '',
  iType INTEGER NOT NULL DEFAULT 2,
  isFinish SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX IX_XFDTRoom_BNo ON XFDTRoom (BNo);
CREATE INDEX IX_XFDTRoom_RID ON XFDTRoom (lower(R_ID));

-- Charged room-time segments of a bill.
CREATE TABLE XFTime (
  Aut_ID %IDENTITY%,
  XFMasterAut_ID INTEGER NOT NULL DEFAULT 0,
  BBTime %DATETIME%,
  TTime %DATETIME%,
  HAmount NUMERIC(19,4) DEFAULT 0,
  HPrice NUMERIC(19,4) DEFAULT 0,
  HTotal NUMERIC(19,4) DEFAULT 0,
  HRemark VARCHAR(100) DEFAULT ''
);
CREATE INDEX IX_XFTime_Bill ON XFTime (XFMasterAut_ID);
