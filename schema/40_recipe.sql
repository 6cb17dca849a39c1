-- The recipe run's work table: one row per material of a counted sale line.
-- Written only by the recipe run; read by the usage reports and the in/out history.
CREATE TABLE tmpBOMStore (
  Aut_ID %IDENTITY%,
  BillAut_ID INTEGER NOT NULL,
  B_ChuPinAut_ID INTEGER,
  B_ChuPinTypeAut_ID INTEGER,
  CC_ID VARCHAR(50) DEFAULT '',
  CC_Name VARCHAR(100) DEFAULT '',
  Unit VARCHAR(50) DEFAULT '',
  CAmount NUMERIC(19,4),
  X_Date %DATETIME%,
  GAut_ID INTEGER NOT NULL,
  G_ID VARCHAR(50) DEFAULT '',
  G_Name VARCHAR(100) DEFAULT '',
  G_Unit VARCHAR(20) DEFAULT '',
  GAmount NUMERIC(19,4),
  B_DepartMentChuPinAut_ID INTEGER,
  B_StoreAut_ID INTEGER,
  S_ID VARCHAR(20) DEFAULT '',
  S_Name VARCHAR(50) DEFAULT '',
  isCal SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX IX_tmpBOMStore_Date ON tmpBOMStore (X_Date);
-- Rows go in counted; only those an interrupted run left behind are pending.
CREATE INDEX IX_tmpBOMStore_Pending ON tmpBOMStore (BillAut_ID) WHERE isCal = 0;
-- Bills not yet counted (open, void and pending ones): the recipe run reads
-- the pending ones in date order without going through a year of counted bills.
CREATE INDEX IX_XFMaster_Uncounted ON XFMaster (X_Date, Aut_ID) WHERE isCal = 0;
