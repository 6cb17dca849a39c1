-- Operation log of the back office (S_Log). The writers set LDate from the
-- station clock; the default covers rows written by other means.
--@sqlite
CREATE TABLE S_Log (
  Aut_ID %IDENTITY%,
  LDate %DATETIME% DEFAULT (datetime('now', 'localtime')),
  Operator VARCHAR(50) DEFAULT '',
  sType VARCHAR(50) DEFAULT '',
  Log VARCHAR(500) DEFAULT '',
  Log1 VARCHAR(500) DEFAULT '',
  FrmName VARCHAR(100) DEFAULT '',
  Tag INTEGER DEFAULT 0,
  R_ID VARCHAR(50) DEFAULT '',
  BNo VARCHAR(50) DEFAULT ''
);
--@pg
CREATE TABLE S_Log (
  Aut_ID %IDENTITY%,
  LDate %DATETIME% DEFAULT LOCALTIMESTAMP(0),
  Operator VARCHAR(50) DEFAULT '',
  sType VARCHAR(50) DEFAULT '',
  Log VARCHAR(500) DEFAULT '',
  Log1 VARCHAR(500) DEFAULT '',
  FrmName VARCHAR(100) DEFAULT '',
  Tag INTEGER DEFAULT 0,
  R_ID VARCHAR(50) DEFAULT '',
  BNo VARCHAR(50) DEFAULT ''
);
CREATE INDEX IX_S_Log_LDate ON S_Log (LDate);
