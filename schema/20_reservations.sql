-- Reservations: the reservation (and deposit-refund) rows, their tables, their
-- dishes ordered in advance and the banquet hosts; the surnames offered for
-- quick entry of a guest's name.

-- One row per reservation, and one per deposit refund (CType '退订', IOType -1,
-- isReturn 1, CBNo = CNo of the refunded reservation, DPay = amount refunded).
-- Status: 0 not arranged, 1 arranged (tables reserved), 2 and 3 void.
-- isFinish: a bill was opened from it; BNo is that bill's number.
-- isPayGath: the deposit counts as paid on that bill.
CREATE TABLE C_Order (
  Aut_ID %IDENTITY%,
  CNo VARCHAR(50) NOT NULL DEFAULT '',
  C_ID VARCHAR(50) DEFAULT '',
  CType VARCHAR(10) DEFAULT '订台',
  CName VARCHAR(50) DEFAULT '',
  Tel VARCHAR(50) DEFAULT '',
  CAut_ID INTEGER,
  MNum INTEGER DEFAULT 0,
  RNum INTEGER DEFAULT 0,
  ODate %DATETIME%,
  DDate %DATETIME%,
  B_EmployeeAut_ID INTEGER,
  E_ID VARCHAR(50) DEFAULT '',
  E_Name VARCHAR(50) DEFAULT '',
  B_RoomAut_ID INTEGER,
  R_ID VARCHAR(50) DEFAULT '',
  R_Name VARCHAR(50) DEFAULT '',
  Remark VARCHAR(100) DEFAULT '',
  DPay NUMERIC(19,4) DEFAULT 0,
  Status INTEGER NOT NULL DEFAULT 0,
  isFinish SMALLINT NOT NULL DEFAULT 0,
  BNo VARCHAR(50) NOT NULL DEFAULT '',
  operator VARCHAR(10) DEFAULT '',
  GathUID INTEGER,
  GathName VARCHAR(50) DEFAULT '',
  isPayGath SMALLINT NOT NULL DEFAULT 0,
  isReturn SMALLINT NOT NULL DEFAULT 0,
  IOType INTEGER,
  CBNo VARCHAR(50) DEFAULT ''
);
-- Serials are unique once given; an empty serial means the numbering was off.
CREATE UNIQUE INDEX UX_C_Order_CNo ON C_Order (CNo) WHERE CNo <> '';
CREATE INDEX IX_C_Order_Sweep ON C_Order (isFinish, Status, DDate);
CREATE INDEX IX_C_Order_BNo ON C_Order (BNo);
CREATE INDEX IX_C_Order_CBNo ON C_Order (CBNo);
CREATE INDEX IX_C_Order_ODate ON C_Order (ODate);
CREATE INDEX IX_C_Order_DDate ON C_Order (DDate);

-- Tables set aside by a reservation.
CREATE TABLE C_OrderRoom (
  Aut_ID %IDENTITY%,
  C_OrderAut_ID INTEGER NOT NULL,
  R_ID VARCHAR(30) NOT NULL DEFAULT '',
  R_Name VARCHAR(50) DEFAULT '',
  TName VARCHAR(50) DEFAULT ''
);
CREATE INDEX IX_C_OrderRoom_Order ON C_OrderRoom (C_OrderAut_ID);
CREATE INDEX IX_C_OrderRoom_RID ON C_OrderRoom (lower(R_ID));

-- Dishes ordered in advance; the columns mean what the bill line's columns of
-- the same names mean, and become bill lines when the table is opened.
CREATE TABLE C_OrderMenu (
  Aut_ID %IDENTITY%,
  C_OrderAut_ID INTEGER NOT NULL,
  B_ChuPinAut_ID INTEGER,
  No INTEGER,
  B_CRoomAut_ID INTEGER,
  R_ID VARCHAR(30) DEFAULT '',
  C_ID VARCHAR(50) DEFAULT '',
  C_Name VARCHAR(100) DEFAULT '',
  Unit VARCHAR(50) DEFAULT '',
  SPrice NUMERIC(19,4) DEFAULT 0,
  disFA INTEGER,
  disCount NUMERIC(19,4) DEFAULT 1,
  disMemo VARCHAR(100) DEFAULT '',
  JGWay VARCHAR(255) DEFAULT '',
  JPrice NUMERIC(19,4) DEFAULT 0,
  AddPrice NUMERIC(19,4) DEFAULT 0,
  Amount NUMERIC(19,4) DEFAULT 0,
  TuiAmount NUMERIC(19,4) DEFAULT 0,
  SongAmount NUMERIC(19,4) DEFAULT 0,
  FeiAmount NUMERIC(19,4) DEFAULT 0,
  ChuPinAmount NUMERIC(19,4) DEFAULT 0,
  NoCPAmount NUMERIC(19,4) DEFAULT 0,
  YTotal NUMERIC(19,4) DEFAULT 0,
  Total NUMERIC(19,4) DEFAULT 0,
  TypeName VARCHAR(50) DEFAULT '',
  XDate %DATETIME%,
  Operator VARCHAR(50) DEFAULT '',
  tcEAut_ID INTEGER,
  TCEName VARCHAR(50) DEFAULT '',
  Remark VARCHAR(255) DEFAULT '',
  Remark1 VARCHAR(255) DEFAULT '',
  UnitRate INTEGER DEFAULT 1
);
CREATE INDEX IX_C_OrderMenu_Order ON C_OrderMenu (C_OrderAut_ID);

-- Banquet hosts of a reservation.
CREATE TABLE C_OrderMan (
  Aut_ID %IDENTITY%,
  C_OrderAut_ID INTEGER NOT NULL,
  BName VARCHAR(50) DEFAULT '',
  Remark VARCHAR(100) DEFAULT ''
);
CREATE INDEX IX_C_OrderMan_Order ON C_OrderMan (C_OrderAut_ID);

-- Surnames offered for a guest's name: X the surname, PY its upper-case pinyin
-- initials, uTime the order of the list (highest first).
CREATE TABLE B_XSName (
  Aut_ID %IDENTITY%,
  X VARCHAR(10) NOT NULL DEFAULT '',
  PY VARCHAR(10) DEFAULT '',
  uTime INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IX_B_XSName_PY ON B_XSName (PY);

INSERT INTO B_XSName (X, PY, uTime) VALUES
  ('王', 'W', 54), ('李', 'L', 53), ('张', 'Z', 52), ('刘', 'L', 51), ('陈', 'C', 50), ('杨', 'Y', 49),
  ('黄', 'H', 48), ('赵', 'Z', 47), ('吴', 'W', 46), ('周', 'Z', 45), ('徐', 'X', 44), ('孙', 'S', 43),
  ('马', 'M', 42), ('朱', 'Z', 41), ('胡', 'H', 40), ('郭', 'G', 39), ('何', 'H', 38), ('高', 'G', 37),
  ('林', 'L', 36), ('罗', 'L', 35), ('郑', 'Z', 34), ('梁', 'L', 33), ('谢', 'X', 32), ('宋', 'S', 31),
  ('唐', 'T', 30), ('许', 'X', 29), ('韩', 'H', 28), ('冯', 'F', 27), ('邓', 'D', 26), ('曹', 'C', 25),
  ('彭', 'P', 24), ('曾', 'Z', 23), ('肖', 'X', 22), ('田', 'T', 21), ('董', 'D', 20), ('袁', 'Y', 19),
  ('潘', 'P', 18), ('于', 'Y', 17), ('蒋', 'J', 16), ('蔡', 'C', 15), ('余', 'Y', 14), ('杜', 'D', 13),
  ('叶', 'Y', 12), ('程', 'C', 11), ('苏', 'S', 10), ('魏', 'W', 9), ('吕', 'L', 8), ('丁', 'D', 7),
  ('任', 'R', 6), ('沈', 'S', 5), ('姚', 'Y', 4), ('卢', 'L', 3), ('姜', 'J', 2), ('薛', 'X', 1);
