-- The client file's own tables: persons of a group (B_ClientList), agreements
-- of a client (B_ClientXY, read only in the windows) and the look-ups of the
-- client rows: identity document kinds (B_CZJ) and client sources (B_CLY).

CREATE TABLE B_ClientList (
  Aut_ID %IDENTITY%,
  B_ClientAut_ID INTEGER NOT NULL,
  MName VARCHAR(50) DEFAULT '',
  Sex VARCHAR(4) DEFAULT '',
  ZW VARCHAR(50) DEFAULT '',
  CarNo VARCHAR(50) DEFAULT '',
  Tel VARCHAR(50) DEFAULT ''
);
CREATE INDEX IX_B_ClientList_Client ON B_ClientList (B_ClientAut_ID);

CREATE TABLE B_ClientXY (
  Aut_ID %IDENTITY%,
  CAut_ID INTEGER NOT NULL,
  XYNo VARCHAR(30) DEFAULT '',
  XYContent VARCHAR(255) DEFAULT '',
  TAut_ID INTEGER,
  TName VARCHAR(50) DEFAULT '',
  Pdiscount NUMERIC(19,4) DEFAULT 1,
  Zdiscount NUMERIC(19,4) DEFAULT 1,
  YMoney NUMERIC(19,4) DEFAULT 0,
  isDate SMALLINT DEFAULT 0
);
CREATE INDEX IX_B_ClientXY_Client ON B_ClientXY (CAut_ID);

CREATE TABLE B_CZJ (
  Aut_ID %IDENTITY%,
  ZJName VARCHAR(50) NOT NULL DEFAULT ''
);
INSERT INTO B_CZJ (ZJName) VALUES ('身份证');
INSERT INTO B_CZJ (ZJName) VALUES ('护照');
INSERT INTO B_CZJ (ZJName) VALUES ('军官证');
INSERT INTO B_CZJ (ZJName) VALUES ('驾驶证');
INSERT INTO B_CZJ (ZJName) VALUES ('其他');

CREATE TABLE B_CLY (
  Aut_ID %IDENTITY%,
  L_Name VARCHAR(50) NOT NULL DEFAULT ''
);
INSERT INTO B_CLY (L_Name) VALUES ('朋友介绍');
INSERT INTO B_CLY (L_Name) VALUES ('网络');
INSERT INTO B_CLY (L_Name) VALUES ('广告');
INSERT INTO B_CLY (L_Name) VALUES ('路过');
INSERT INTO B_CLY (L_Name) VALUES ('其他');
-- A client code and a card text name one client: checkout, the till and the
-- card server look members up by them and need exactly one row. Empty ones are
-- many (walk-in rows, clients without a card).
CREATE UNIQUE INDEX UX_B_Client_C_ID ON B_Client (C_ID) WHERE C_ID <> '';
CREATE UNIQUE INDEX UX_B_Client_CCIP ON B_Client (LOWER(CCIP)) WHERE CCIP <> '';

-- The shipped list template of the client file (rep/6101/).
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('61011.rmf', '客户档案', 6101, 1, 1, 0);
