-- Room and table types, dining tables with their run-time state, room-time
-- bands of the consumption ways, and the reservation conflicts of the table map.
CREATE TABLE B_CRoomType (
  Aut_ID %IDENTITY%,
  TypeID VARCHAR(20) DEFAULT '',
  TName VARCHAR(50) DEFAULT ''
);

-- iType is the table state: 1 idle, 2 opened, 3 reserved, 4 ordered, 5 all
-- served, 6 checked out, 7 banquet secondary table, 8 bill requested.
-- BNo is the open bill's number, or the reservation's Aut_ID while reserved.
-- GR_ID names the banquet's main table on a secondary table.
CREATE TABLE B_CRoom (
  Aut_ID %IDENTITY%,
  R_ID VARCHAR(30) NOT NULL DEFAULT '',
  TZContent VARCHAR(50) DEFAULT '',
  MNum INTEGER DEFAULT 8,
  Remark VARCHAR(200) DEFAULT '',
  TAut_ID INTEGER,
  fAut_ID INTEGER,
  iType INTEGER NOT NULL DEFAULT 1,
  BNo VARCHAR(30) NOT NULL DEFAULT '',
  isGroup SMALLINT NOT NULL DEFAULT 0,
  GR_ID VARCHAR(30) NOT NULL DEFAULT '',
  isCheck SMALLINT NOT NULL DEFAULT 0,
  isFCheck SMALLINT NOT NULL DEFAULT 0,
  isMorning SMALLINT NOT NULL DEFAULT 0,
  isMessage SMALLINT NOT NULL DEFAULT 0,
  isMoveGo SMALLINT NOT NULL DEFAULT 0,
  isClear SMALLINT NOT NULL DEFAULT 0,
  isLock SMALLINT NOT NULL DEFAULT 0
);
-- Table codes are compared without regard to case.
CREATE INDEX IX_B_CRoom_RID ON B_CRoom (lower(R_ID));
CREATE INDEX IX_B_CRoom_GRID ON B_CRoom (lower(GR_ID));
CREATE INDEX IX_B_CRoom_BNo ON B_CRoom (BNo);
CREATE INDEX IX_B_CRoom_TAutID ON B_CRoom (TAut_ID);

-- Time bands of a consumption way (B_XF); only the time of day of XBDate and
-- XEDate counts. XDType: '当天' the band ends the same day, '次日' the next day.
CREATE TABLE B_XFTime (
  Aut_ID %IDENTITY%,
  B_XFAut_ID INTEGER NOT NULL,
  XBDate %DATETIME%,
  XEDate %DATETIME%,
  XDType VARCHAR(10) NOT NULL DEFAULT '当天',
  XPrice NUMERIC(19,4) NOT NULL DEFAULT 0
);
CREATE INDEX IX_B_XFTime_XF ON B_XFTime (B_XFAut_ID);

-- Reservation conflicts: a due reservation whose table is not free. BNo holds
-- the reservation's Aut_ID as text; one row per reservation at most.
CREATE TABLE tmp_MDRoom (
  Aut_ID %IDENTITY%,
  MDTime %DATETIME%,
  R_ID VARCHAR(30) DEFAULT '',
  orderDate %DATETIME%,
  NowStatus VARCHAR(20) DEFAULT '使用中',
  Remark VARCHAR(50) DEFAULT '预订安排房台矛盾',
  BNo VARCHAR(30) NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX UX_tmp_MDRoom_BNo ON tmp_MDRoom (BNo);
