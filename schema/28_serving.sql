-- Serving: the shape of the serving detail's list of dishes carried out now
-- (kept in memory by the window, never written), and the indexes that keep the
-- serving tracker's and the output list's refreshes off the bill history.

-- A copy of bill lines; Aut_ID is the Aut_ID of the XFDetail line, not an identity.
CREATE TABLE XFDetailTmp (
  Aut_ID INTEGER,
  XFMasterAut_ID INTEGER,
  B_ChuPinAut_ID INTEGER,
  No INTEGER,
  B_CRoomAut_ID INTEGER,
  R_ID VARCHAR(50) DEFAULT '',
  C_ID VARCHAR(50) DEFAULT '',
  C_Name VARCHAR(50) DEFAULT '',
  Unit VARCHAR(50) DEFAULT '',
  SPrice NUMERIC(19,4) DEFAULT 0,
  disFA INTEGER,
  disCount NUMERIC(19,4) DEFAULT 1,
  disMemo VARCHAR(50) DEFAULT '',
  JGWay VARCHAR(50) DEFAULT '',
  JPrice NUMERIC(19,4) DEFAULT 0,
  AddPrice NUMERIC(19,4) DEFAULT 0,
  Amount NUMERIC(19,4) DEFAULT 0,
  TuiAmount NUMERIC(19,4) DEFAULT 0,
  SongAmount NUMERIC(19,4) DEFAULT 0,
  FeiAmount NUMERIC(19,4) DEFAULT 0,
  ChuPinAmount NUMERIC(19,4) DEFAULT 0,
  NoCPAmount NUMERIC(19,4) DEFAULT 0,
  Total NUMERIC(19,4) DEFAULT 0,
  TypeName VARCHAR(50) DEFAULT '',
  XDate %DATETIME%,
  Operator VARCHAR(8) DEFAULT '',
  tcEAut_ID INTEGER,
  TCEName VARCHAR(8) DEFAULT '',
  Remark VARCHAR(100) DEFAULT '',
  Remark1 VARCHAR(100) DEFAULT '',
  UnitRate INTEGER DEFAULT 1,
  isPrint SMALLINT NOT NULL DEFAULT 0,
  isChuPin SMALLINT NOT NULL DEFAULT 0,
  isFinish SMALLINT NOT NULL DEFAULT 0,
  FinMan VARCHAR(10) DEFAULT '',
  isStop SMALLINT NOT NULL DEFAULT 0,
  isTaoCan SMALLINT NOT NULL DEFAULT 0,
  B_TaoCanAut_ID INTEGER,
  isWait SMALLINT NOT NULL DEFAULT 0
);

-- Dishes the kitchen has not produced yet (the output list's refresh).
CREATE INDEX IX_XFDetail_ToProduce ON XFDetail (XFMasterAut_ID) WHERE isChuPin = 0 AND isTaoCan = 0;
-- Lines with something left to carry to the table (the serving tracker's refresh).
CREATE INDEX IX_XFDetail_ToServe ON XFDetail (XFMasterAut_ID)
  WHERE ROUND(COALESCE(Amount, 0) - COALESCE(FeiAmount, 0) - COALESCE(TuiAmount, 0) - COALESCE(ChuPinAmount, 0), 4) > 0
    AND isTaoCan = 0;
