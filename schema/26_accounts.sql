-- Client charge accounts (C_GuaZhang), cash coupons (B_Ticket) and what a bill
-- used of them at checkout: coupons redeemed (XFTicket) and gifts handed out (XFlwList).

-- Charge-account ledger, one row per entry; SMoney is the balance after the
-- entry. The statement reads it with "select *" beside a seventeen-column list,
-- so the columns stay exactly these, in this order.
-- GType: '挂账' charge, '回款' repayment, '调整' adjustment.
CREATE TABLE C_GuaZhang (
  Aut_ID %IDENTITY%,
  B_ClientAut_ID INTEGER NOT NULL,
  C_ID VARCHAR(30) DEFAULT '',
  BillAut_ID INTEGER,
  BNo VARCHAR(30) DEFAULT '',
  BDate %DATETIME%,
  GDate %DATETIME%,
  GType VARCHAR(10) NOT NULL DEFAULT '',
  IMoney NUMERIC(19,4) NOT NULL DEFAULT 0,
  OMoney NUMERIC(19,4) NOT NULL DEFAULT 0,
  SMoney NUMERIC(19,4) NOT NULL DEFAULT 0,
  Ticket VARCHAR(50) DEFAULT '',
  TicketMoney NUMERIC(19,4) DEFAULT 0,
  GMan VARCHAR(100) DEFAULT '',
  Way VARCHAR(50) DEFAULT '',
  Operator VARCHAR(50) DEFAULT '',
  Memo VARCHAR(255) DEFAULT ''
);
CREATE INDEX IX_C_GuaZhang_Client ON C_GuaZhang (B_ClientAut_ID, Aut_ID);
CREATE INDEX IX_C_GuaZhang_GDate ON C_GuaZhang (GDate);
CREATE INDEX IX_C_GuaZhang_Bill ON C_GuaZhang (BillAut_ID);
-- A bill is charged once and every repayment or adjustment draws its own number,
-- so a number names one entry; the index stops a second charge of one bill even
-- when two stations write at once.
CREATE UNIQUE INDEX UX_C_GuaZhang_BNo ON C_GuaZhang (BNo) WHERE BNo <> '';

-- Cash coupons. A coupon is usable while isUse = 0, isOver = 0 and today lies
-- between BeginDate and EndDate; checkout sets isUse when the bill is closed.
CREATE TABLE B_Ticket (
  Aut_ID %IDENTITY%,
  TID VARCHAR(30) NOT NULL DEFAULT '',
  TName VARCHAR(100) DEFAULT '',
  Money NUMERIC(19,4) NOT NULL DEFAULT 0,
  BeginDate %DATE%,
  EndDate %DATE%,
  isUse SMALLINT NOT NULL DEFAULT 0 CHECK (isUse IN (0, 1)),
  UseDate %DATETIME%,
  isOver SMALLINT NOT NULL DEFAULT 0 CHECK (isOver IN (0, 1)),
  isFH SMALLINT NOT NULL DEFAULT 0 CHECK (isFH IN (0, 1)),
  FHDate %DATETIME%,
  Remark VARCHAR(255) DEFAULT ''
);
CREATE UNIQUE INDEX UX_B_Ticket_TID ON B_Ticket (TID) WHERE TID <> '';

-- Coupons redeemed on a bill, written by the bill's close or charge.
CREATE TABLE XFTicket (
  Aut_ID %IDENTITY%,
  BNo VARCHAR(30) NOT NULL DEFAULT '',
  XFMasterAut_ID INTEGER,
  T_ID VARCHAR(30) NOT NULL DEFAULT '',
  T_Name VARCHAR(100) DEFAULT '',
  Money NUMERIC(19,4) NOT NULL DEFAULT 0
);
CREATE INDEX IX_XFTicket_BNo ON XFTicket (BNo);
CREATE INDEX IX_XFTicket_Bill ON XFTicket (XFMasterAut_ID);

-- Gifts handed out with a bill.
CREATE TABLE XFlwList (
  Aut_ID %IDENTITY%,
  B_LWAut_ID INTEGER,
  L_ID VARCHAR(20) DEFAULT '',
  L_Name VARCHAR(50) DEFAULT '',
  Amount NUMERIC(19,4) NOT NULL DEFAULT 1,
  BNo VARCHAR(30) NOT NULL DEFAULT '',
  LDate %DATETIME%
);
CREATE INDEX IX_XFlwList_BNo ON XFlwList (BNo);
