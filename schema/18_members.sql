-- Clients and members (B_Client), member card settings (P_VIPSet) and the
-- history of card keys put into use (S_CardPwdHistory).

-- iType: 1 regular guest, 2 group, 3 member. CCIP: the text read from the
-- member card. CardPWD: the card password (argon2id hash; older data scrambled).
CREATE TABLE B_Client (
  Aut_ID %IDENTITY%,
  C_ID VARCHAR(30) NOT NULL DEFAULT '',
  C_Name VARCHAR(100) DEFAULT '',
  iType INTEGER DEFAULT 3,
  aName VARCHAR(100) DEFAULT '',
  Sex VARCHAR(4) DEFAULT '',
  LinkMan VARCHAR(50) DEFAULT '',
  ZAut_ID INTEGER,
  CarNo VARCHAR(50) DEFAULT '',
  Addr VARCHAR(200) DEFAULT '',
  PostCode VARCHAR(20) DEFAULT '',
  Tel VARCHAR(50) DEFAULT '',
  Mobile VARCHAR(50) DEFAULT '',
  LAut_ID INTEGER,
  xgtz VARCHAR(500) DEFAULT '',
  Remark VARCHAR(255) DEFAULT '',
  BirthDate %DATE%,
  Company VARCHAR(100) DEFAULT '',
  Pro VARCHAR(50) DEFAULT '',
  VAut_ID INTEGER,
  B_EmployeeAut_ID INTEGER,
  photoimg %BLOB%,
  isYJ SMALLINT DEFAULT 0,
  isGZ SMALLINT DEFAULT 0,
  GZMoney NUMERIC(19,4) DEFAULT 0,
  GZTotal NUMERIC(19,4) DEFAULT 0,
  disFAAut_ID INTEGER,
  UseState VARCHAR(10) DEFAULT '使用',
  RecordTotal NUMERIC(19,4) DEFAULT 0,
  XFTotal NUMERIC(19,4) DEFAULT 0,
  ZhXFDate %DATETIME%,
  isCZ SMALLINT DEFAULT 0,
  YMoney NUMERIC(19,4) DEFAULT 0,
  dqDate %DATE%,
  isTime SMALLINT DEFAULT 0,
  Times INTEGER DEFAULT 0,
  UseTime INTEGER DEFAULT 0,
  CCIP VARCHAR(100) DEFAULT '',
  CardPWD VARCHAR(255) DEFAULT '',
  isShenHe SMALLINT DEFAULT 0,
  CAut_ID INTEGER,
  AAut_ID INTEGER
);
CREATE INDEX IX_B_Client_C_ID ON B_Client (C_ID);
CREATE INDEX IX_B_Client_CCIP ON B_Client (CCIP);

-- Member card kinds (B_Client.VAut_ID).
CREATE TABLE B_VType (
  Aut_ID %IDENTITY%,
  VTName VARCHAR(50) NOT NULL DEFAULT ''
);
INSERT INTO B_VType (VTName) VALUES ('普通会员卡');
INSERT INTO B_VType (VTName) VALUES ('金卡');
INSERT INTO B_VType (VTName) VALUES ('贵宾卡');

-- One row of stored-value settings. CardPWD is the key text of the member
-- cards' sector; it has no built-in value.
CREATE TABLE P_VIPSet (
  Aut_ID %IDENTITY%,
  CarType VARCHAR(10) DEFAULT 'IC卡',
  isFDSelf SMALLINT DEFAULT 0,
  UseState VARCHAR(20) DEFAULT '各店通用',
  isCZCard SMALLINT DEFAULT 0,
  isFindCard SMALLINT DEFAULT 0,
  isNotNet SMALLINT DEFAULT 0,
  isUMIMa SMALLINT DEFAULT 0,
  CardPWD VARCHAR(50) DEFAULT '',
  DServer VARCHAR(100) DEFAULT '',
  DUser VARCHAR(50) DEFAULT '',
  DPwd VARCHAR(255) DEFAULT '',
  DPort VARCHAR(10) DEFAULT '',
  isPrint SMALLINT DEFAULT 0
);
INSERT INTO P_VIPSet (CarType) VALUES ('IC卡');

-- epwd holds a one-way digest (BLAKE2b, hex) of a key text, never the text
-- itself; ctype the key kind given by the writer (the card routines pass '').
CREATE TABLE S_CardPwdHistory (
  Aut_ID %IDENTITY%,
  ctype VARCHAR(128) DEFAULT '',
  epwd VARCHAR(128) NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX UX_S_CardPwdHistory ON S_CardPwdHistory (ctype, epwd);
