-- Business shifts (B_BC) and cashier shifts (S_PosClass).

-- Only the time of day of BeginDate, EndDate and OrderDate counts.
-- B_Type: '当天' the shift ends the same day, '次日' the next day.
CREATE TABLE B_BC (
  Aut_ID %IDENTITY%,
  B_Name VARCHAR(50) NOT NULL DEFAULT '',
  BeginDate %DATETIME%,
  EndDate %DATETIME%,
  OrderDate %DATETIME%,
  B_Type VARCHAR(10) NOT NULL DEFAULT '当天'
);

-- One row per cashier shift; bills of the shift carry Aut_ID in XFMaster.ClassID.
-- GathTotal stays empty when the shift took no bill.
CREATE TABLE S_PosClass (
  Aut_ID %IDENTITY%,
  U_ID INTEGER NOT NULL,
  UName VARCHAR(50) DEFAULT '',
  ClassName VARCHAR(50) DEFAULT '',
  PosID VARCHAR(50) NOT NULL DEFAULT '',
  BDate %DATETIME%,
  EDate %DATETIME%,
  InMoney NUMERIC(19,4) DEFAULT 0,
  BeginDate %DATETIME%,
  EndDate %DATETIME%,
  GathTotal NUMERIC(19,4),
  isFinish SMALLINT NOT NULL DEFAULT 0
);
-- At most one open shift per station and per cashier, also when two stations
-- start at the same moment.
CREATE UNIQUE INDEX UX_S_PosClass_OpenPos ON S_PosClass (PosID) WHERE isFinish = 0;
CREATE UNIQUE INDEX UX_S_PosClass_OpenUser ON S_PosClass (U_ID) WHERE isFinish = 0;
