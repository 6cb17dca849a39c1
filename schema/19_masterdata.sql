-- Master data read at ordering and checkout: set meals and their items,
-- processing ways, canned reasons and bill remarks, gifts, payment ways and
-- daily specials. Text widths follow the dish table where a column copies a
-- dish's code, name or unit.

-- Set-meal categories (codes of two characters a level).
CREATE TABLE B_TaoCanType (
  Aut_ID %IDENTITY%,
  ID VARCHAR(20) NOT NULL DEFAULT '',
  TName VARCHAR(50) NOT NULL DEFAULT ''
);
CREATE INDEX IX_B_TaoCanType_ID ON B_TaoCanType (ID);

-- Set meals. CPAmount: how many dishes the set meal serves; the chosen items
-- must add up to it when ordering.
CREATE TABLE B_TaoCan (
  Aut_ID %IDENTITY%,
  T_ID VARCHAR(50) NOT NULL DEFAULT '',
  TName VARCHAR(100) NOT NULL DEFAULT '',
  EName VARCHAR(100) DEFAULT '',
  B_TaoCanTypeAut_ID INTEGER,
  CodeBar VARCHAR(50) DEFAULT '',
  TPrice NUMERIC(19,4) NOT NULL DEFAULT 0,
  Price NUMERIC(19,4) NOT NULL DEFAULT 0,
  CPAmount NUMERIC(19,4) NOT NULL DEFAULT 0,
  JF NUMERIC(19,4) NOT NULL DEFAULT 0,
  Remark VARCHAR(255) DEFAULT '',
  isStop SMALLINT NOT NULL DEFAULT 0 CHECK (isStop IN (0, 1))
);
CREATE INDEX IX_B_TaoCan_TID ON B_TaoCan (T_ID);
CREATE INDEX IX_B_TaoCan_Type ON B_TaoCan (B_TaoCanTypeAut_ID);

-- Items of a set meal. Amount 0: an optional item whose quantity is decided when
-- ordering; isSel: the item must be taken; TName: its choice zone ("A区"...).
CREATE TABLE B_TaoCanBOM (
  Aut_ID %IDENTITY%,
  B_TalCanAut_ID INTEGER NOT NULL,
  TName VARCHAR(50) DEFAULT '',
  B_ChuPinAut_ID INTEGER,
  C_ID VARCHAR(50) DEFAULT '',
  C_Name VARCHAR(100) DEFAULT '',
  Unit VARCHAR(20) DEFAULT '',
  Amount NUMERIC(19,4) NOT NULL DEFAULT 0 CHECK (Amount >= 0),
  isSel SMALLINT NOT NULL DEFAULT 0 CHECK (isSel IN (0, 1))
);
CREATE INDEX IX_B_TaoCanBOM_Set ON B_TaoCanBOM (B_TalCanAut_ID);

-- Groups of processing ways (shown as tabs) and the ways themselves.
CREATE TABLE B_JG (
  Aut_ID %IDENTITY%,
  J_ID VARCHAR(20) DEFAULT '',
  JGTYPE VARCHAR(50) NOT NULL DEFAULT ''
);

-- JPrice: surcharge per unit of the line.
CREATE TABLE B_JGWay (
  Aut_ID %IDENTITY%,
  J_ID VARCHAR(20) DEFAULT '',
  JGWay VARCHAR(100) NOT NULL DEFAULT '',
  JPrice NUMERIC(19,4) NOT NULL DEFAULT 0,
  B_JGAut_ID INTEGER
);
CREATE INDEX IX_B_JGWay_Group ON B_JGWay (B_JGAut_ID);

-- The ways proposed for one dish (copies of B_JGWay rows).
CREATE TABLE B_ChupinJGWay (
  Aut_ID %IDENTITY%,
  B_ChuPinAut_ID INTEGER NOT NULL,
  J_ID VARCHAR(20) DEFAULT '',
  JGWay VARCHAR(100) NOT NULL DEFAULT '',
  JPrice NUMERIC(19,4) NOT NULL DEFAULT 0,
  B_JGAut_ID INTEGER
);
CREATE INDEX IX_B_ChupinJGWay_Dish ON B_ChupinJGWay (B_ChuPinAut_ID);

-- Canned reasons; mType is the reason kind: "赠送", "折扣", "退菜" or "作废".
CREATE TABLE B_Memo (
  Aut_ID %IDENTITY%,
  mType VARCHAR(20) NOT NULL DEFAULT '赠送',
  Memo VARCHAR(100) NOT NULL DEFAULT ''
);
CREATE INDEX IX_B_Memo_Type ON B_Memo (mType);

-- Bill remark phrases (the table name is spelled so).
CREATE TABLE B_BillRemrak (
  Aut_ID %IDENTITY%,
  BR_ID VARCHAR(20) DEFAULT '',
  BRWay VARCHAR(100) NOT NULL DEFAULT ''
);

-- Gifts handed out at checkout. Total: the amount a bill needs for the gift;
-- LType: "按消费金额" (by consumption) or "按收款金额" (by amount received).
CREATE TABLE B_LW (
  Aut_ID %IDENTITY%,
  L_ID VARCHAR(20) NOT NULL DEFAULT '',
  L_Name VARCHAR(50) NOT NULL DEFAULT '',
  Price NUMERIC(19,4) NOT NULL DEFAULT 0,
  LType VARCHAR(20) NOT NULL DEFAULT '按消费金额',
  Total NUMERIC(19,4) NOT NULL DEFAULT 0,
  isStop SMALLINT NOT NULL DEFAULT 0 CHECK (isStop IN (0, 1)),
  Remark VARCHAR(255) DEFAULT ''
);

-- Payment ways. Rate: exchange rate of the way (amount received = amount × Rate).
CREATE TABLE B_PayWay (
  Aut_ID %IDENTITY%,
  P_ID VARCHAR(20) NOT NULL DEFAULT '',
  PName VARCHAR(50) NOT NULL DEFAULT '',
  Rate NUMERIC(19,4) NOT NULL DEFAULT 1,
  Remark VARCHAR(255) DEFAULT ''
);
CREATE INDEX IX_B_PayWay_PID ON B_PayWay (P_ID);

-- Daily specials: one dish in one unit at TPrice between BeginDate and EndDate,
-- within the time of day BeginTime..EndTime (date-times on day 1899-12-30; only
-- the time counts), on the weekdays ticked (Week1 Monday .. Week7 Sunday).
-- Readers match on C_ID and Unit.
CREATE TABLE B_MRTJ (
  Aut_ID %IDENTITY%,
  B_ChuPinAut_ID INTEGER,
  C_ID VARCHAR(50) NOT NULL DEFAULT '',
  C_Name VARCHAR(100) DEFAULT '',
  Unit VARCHAR(20) NOT NULL DEFAULT '',
  SPrice NUMERIC(19,4) NOT NULL DEFAULT 0,
  TPrice NUMERIC(19,4) NOT NULL DEFAULT 0,
  BeginDate %DATE%,
  EndDate %DATE%,
  BeginTime %DATETIME%,
  EndTime %DATETIME%,
  isForever SMALLINT NOT NULL DEFAULT 1 CHECK (isForever IN (0, 1)),
  Week1 SMALLINT NOT NULL DEFAULT 1 CHECK (Week1 IN (0, 1)),
  Week2 SMALLINT NOT NULL DEFAULT 1 CHECK (Week2 IN (0, 1)),
  Week3 SMALLINT NOT NULL DEFAULT 1 CHECK (Week3 IN (0, 1)),
  Week4 SMALLINT NOT NULL DEFAULT 1 CHECK (Week4 IN (0, 1)),
  Week5 SMALLINT NOT NULL DEFAULT 1 CHECK (Week5 IN (0, 1)),
  Week6 SMALLINT NOT NULL DEFAULT 1 CHECK (Week6 IN (0, 1)),
  Week7 SMALLINT NOT NULL DEFAULT 1 CHECK (Week7 IN (0, 1)),
  isDiscount SMALLINT NOT NULL DEFAULT 0 CHECK (isDiscount IN (0, 1)),
  isTC SMALLINT NOT NULL DEFAULT 0 CHECK (isTC IN (0, 1)),
  Memo VARCHAR(100) DEFAULT ''
);
CREATE INDEX IX_B_MRTJ_Dish ON B_MRTJ (C_ID, Unit);

-- Vendor categories and areas (codes of two characters a level).
CREATE TABLE B_VendorType (
  Aut_ID %IDENTITY%,
  ID VARCHAR(20) NOT NULL DEFAULT '',
  TName VARCHAR(50) NOT NULL DEFAULT ''
);
CREATE INDEX IX_B_VendorType_ID ON B_VendorType (ID);

CREATE TABLE B_Area (
  Aut_ID %IDENTITY%,
  ID VARCHAR(20) NOT NULL DEFAULT '',
  AName VARCHAR(50) NOT NULL DEFAULT ''
);
CREATE INDEX IX_B_Area_ID ON B_Area (ID);

-- Vendors chosen on stock bills. orderTotal (deposits), BuyTotal (purchases)
-- and QianTotal (amount owed) are kept by the stock bills, shown read-only.
CREATE TABLE B_Vendor (
  Aut_ID %IDENTITY%,
  V_ID VARCHAR(20) NOT NULL DEFAULT '',
  V_Name VARCHAR(100) NOT NULL DEFAULT '',
  LName VARCHAR(50) DEFAULT '',
  Tel VARCHAR(50) DEFAULT '',
  Fax VARCHAR(50) DEFAULT '',
  Addr VARCHAR(200) DEFAULT '',
  B_VendorTypeAut_ID INTEGER,
  B_AreaAut_ID INTEGER,
  VUserMemo1 VARCHAR(100) DEFAULT '',
  VUserMemo2 VARCHAR(100) DEFAULT '',
  VUserMemo3 VARCHAR(100) DEFAULT '',
  Remark VARCHAR(255) DEFAULT '',
  isStop SMALLINT NOT NULL DEFAULT 0 CHECK (isStop IN (0, 1)),
  orderTotal NUMERIC(19,4) NOT NULL DEFAULT 0,
  BuyTotal NUMERIC(19,4) NOT NULL DEFAULT 0,
  QianTotal NUMERIC(19,4) NOT NULL DEFAULT 0
);
CREATE INDEX IX_B_Vendor_VID ON B_Vendor (V_ID);
CREATE INDEX IX_B_Vendor_Type ON B_Vendor (B_VendorTypeAut_ID);

-- Stores; a kitchen names the store its recipes draw from (B_StoreAut_ID).
CREATE TABLE B_Store (
  Aut_ID %IDENTITY%,
  S_ID VARCHAR(20) NOT NULL DEFAULT '',
  S_Name VARCHAR(50) NOT NULL DEFAULT '',
  SAddr VARCHAR(200) DEFAULT '',
  B_DepartMentAut_ID INTEGER,
  Remark VARCHAR(255) DEFAULT ''
);
CREATE INDEX IX_B_Store_SID ON B_Store (S_ID);

-- Delivery: common addresses and the phone book.
CREATE TABLE B_Address (
  Aut_ID %IDENTITY%,
  CAddress VARCHAR(200) NOT NULL DEFAULT '',
  Remark VARCHAR(255) DEFAULT ''
);

CREATE TABLE B_AddressTel (
  Aut_ID %IDENTITY%,
  CTel VARCHAR(50) NOT NULL DEFAULT '',
  CAddress VARCHAR(200) NOT NULL DEFAULT '',
  Remark VARCHAR(255) DEFAULT ''
);
CREATE INDEX IX_B_AddressTel_Tel ON B_AddressTel (CTel);
