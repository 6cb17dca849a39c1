-- Staff departments and employees.
CREATE TABLE B_Department (
  Aut_ID %IDENTITY%,
  DepID VARCHAR(20) NOT NULL DEFAULT '',
  DepName VARCHAR(50) NOT NULL DEFAULT '',
  Remark VARCHAR(255) DEFAULT ''
);

-- B_DepartMentChuPinAut_ID names a B_Department row despite its name.
-- PWD holds an argon2id hash (older data: the password as typed).
-- isCard/ReadCard/isHand*/FID*/Hand* are the registered card and fingerprints.
CREATE TABLE B_Employee (
  Aut_ID %IDENTITY%,
  E_ID VARCHAR(20) NOT NULL DEFAULT '',
  E_Name VARCHAR(50) NOT NULL DEFAULT '',
  Sex VARCHAR(4) DEFAULT '女',
  BirthDate %DATE%,
  CarID VARCHAR(50) DEFAULT '',
  Tel VARCHAR(50) DEFAULT '',
  Addr VARCHAR(200) DEFAULT '',
  B_DepartMentChuPinAut_ID INTEGER,
  isManger SMALLINT DEFAULT 0,
  isServer SMALLINT DEFAULT 0,
  isCS SMALLINT DEFAULT 0,
  isStop SMALLINT DEFAULT 0,
  Remark VARCHAR(255) DEFAULT '',
  PWD VARCHAR(255) DEFAULT '',
  isCard SMALLINT DEFAULT 0,
  ReadCard VARCHAR(100) DEFAULT '',
  isHand1 SMALLINT DEFAULT 0,
  isHand2 SMALLINT DEFAULT 0,
  isHand3 SMALLINT DEFAULT 0,
  FID1 INTEGER DEFAULT 0,
  FID2 INTEGER DEFAULT 0,
  FID3 INTEGER DEFAULT 0,
  Hand1 TEXT,
  Hand2 TEXT,
  Hand3 TEXT
);
CREATE INDEX IX_B_Employee_E_ID ON B_Employee (E_ID);
CREATE INDEX IX_B_Employee_ReadCard ON B_Employee (ReadCard);
