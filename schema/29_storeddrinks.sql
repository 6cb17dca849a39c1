-- Guests' stored drinks: one account per guest, one row per item left with the
-- restaurant. An item is '存放' until it is taken out ('已取'); nothing sets it back.
-- Account numbers come from the numbering rule 'C_JSCF' (D_BID).
CREATE TABLE C_JSCF (
  Aut_ID %IDENTITY%,
  JID VARCHAR(50) DEFAULT '',
  JMan VARCHAR(50) DEFAULT '',
  Tel VARCHAR(50) DEFAULT '',
  JMemo VARCHAR(200) DEFAULT '',
  JDate %DATETIME%,
  operator VARCHAR(50) DEFAULT ''
);
CREATE INDEX IX_C_JSCF_JID ON C_JSCF (JID);

-- KDateNum: days the item is held (shown only, nothing expires).
CREATE TABLE C_JSCFDetail (
  Aut_ID %IDENTITY%,
  C_JSCFAut_ID INTEGER NOT NULL,
  JSContent VARCHAR(200) DEFAULT '',
  CFDate %DATETIME%,
  KDateNum INTEGER NOT NULL DEFAULT 15,
  COperator VARCHAR(50) DEFAULT '',
  Status VARCHAR(10) NOT NULL DEFAULT '存放',
  QZDate %DATETIME%,
  QOperator VARCHAR(50) DEFAULT '',
  Remark VARCHAR(200) DEFAULT ''
);
CREATE INDEX IX_C_JSCFDetail_Account ON C_JSCFDetail (C_JSCFAut_ID);

-- The shipped list template of the stored drinks (rep/6104/).
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('61041.rmf', '酒水寄放', 6104, 1, 1, 0);
