-- Stored value of member cards (P_VIPMoney, the recharge bonus rules P_VIPMoneyCL)
-- and the points rule with its levels (B_ClientRecordRule, B_ClientRecordRuleDetail).

-- Stored-value ledger, one row per movement. A card's balance is the sum of
-- CMoney over its rows (VIP = the member's C_ID); B_Client.YMoney is kept equal
-- to that sum by whoever writes rows. YMoney here is the balance after the row,
-- written by recharge and bonus rows only.
-- CZTT: '充值' recharge, a bonus rule's CLName, '消费' card payment, '制卡面值'
-- opening face value.
CREATE TABLE P_VIPMoney (
  Aut_ID %IDENTITY%,
  VIP VARCHAR(30) NOT NULL DEFAULT '',
  CCIP VARCHAR(100) DEFAULT '',
  F_Name VARCHAR(100) DEFAULT '',
  F_ID VARCHAR(30) DEFAULT '',
  M_ID VARCHAR(30) DEFAULT '',
  CZTT VARCHAR(50) DEFAULT '',
  CMoney NUMERIC(19,4) NOT NULL DEFAULT 0,
  YMoney NUMERIC(19,4),
  MDate %DATETIME%,
  Operator VARCHAR(50) DEFAULT '',
  Remark VARCHAR(255) DEFAULT '',
  XFID VARCHAR(30) DEFAULT '',
  XFDate %DATETIME%
);
CREATE INDEX IX_P_VIPMoney_VIP ON P_VIPMoney (VIP);
CREATE INDEX IX_P_VIPMoney_XFID ON P_VIPMoney (XFID);

-- Recharge bonus rules: the newest rule whose CMoney is not above the amount
-- recharged gives one bonus row of SMoney.
CREATE TABLE P_VIPMoneyCL (
  Aut_ID %IDENTITY%,
  CLName VARCHAR(50) DEFAULT '',
  CMoney NUMERIC(19,4) NOT NULL DEFAULT 0,
  SMoney NUMERIC(19,4) NOT NULL DEFAULT 0,
  Remark VARCHAR(255) DEFAULT ''
);

-- Points rule: the first row is in force, Record points per Total spent.
CREATE TABLE B_ClientRecordRule (
  Aut_ID %IDENTITY%,
  Total NUMERIC(19,4) NOT NULL DEFAULT 0,
  Record NUMERIC(19,4) NOT NULL DEFAULT 0
);
INSERT INTO B_ClientRecordRule (Total, Record) VALUES (1, 1);

-- Point levels: a client reaching Record points is raised to the plan
-- disFAAut_ID (never lowered); disName and discount are copies of the plan's.
CREATE TABLE B_ClientRecordRuleDetail (
  Aut_ID %IDENTITY%,
  Record NUMERIC(19,4) NOT NULL DEFAULT 0,
  disFAAut_ID INTEGER,
  disName VARCHAR(50) DEFAULT '',
  discount NUMERIC(19,4) DEFAULT 1,
  Remark VARCHAR(200) DEFAULT ''
);
CREATE INDEX IX_B_ClientRecordRuleDetail_Record ON B_ClientRecordRuleDetail (Record);
