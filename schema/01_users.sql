-- Operator groups and operators.
CREATE TABLE B_UGroup (
  R_ID %IDENTITY%,
  UGroup VARCHAR(50) NOT NULL DEFAULT '',
  isAd SMALLINT DEFAULT 0
);

-- P_WD holds an argon2id hash (older data: a scrambled or plain value).
CREATE TABLE B_User (
  U_ID %IDENTITY%,
  UserID VARCHAR(20) NOT NULL DEFAULT '',
  UName VARCHAR(50) NOT NULL DEFAULT '',
  RType INTEGER DEFAULT 0,
  P_WD VARCHAR(255) DEFAULT '',
  isSys SMALLINT DEFAULT 0,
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
  Hand3 TEXT,
  PosRight INTEGER DEFAULT 3
);
CREATE INDEX IX_B_User_UserID ON B_User (UserID);

-- Group 1 and operator 1 belong to the system: the administrators.
INSERT INTO B_UGroup (R_ID, UGroup, isAd) VALUES (1, '系统管理员', 1);
INSERT INTO B_User (U_ID, UserID, UName, RType, P_WD, isSys, PosRight) VALUES (1, '001', '系统管理员', 1, '', 1, 3);
--@pg
SELECT setval(pg_get_serial_sequence('b_ugroup', 'r_id'), 1);
--@pg
SELECT setval(pg_get_serial_sequence('b_user', 'u_id'), 1);
