-- Entry numbers of the stored-value ledger and the points adjustments
-- (B_ClientRecordUse).

-- A ledger entry number names one entry; writers move a time-stamped number that
-- is taken to the next free second.
CREATE UNIQUE INDEX UX_P_VIPMoney_M_ID ON P_VIPMoney (M_ID) WHERE M_ID <> '';
-- A card's history, newest first.
CREATE INDEX IX_P_VIPMoney_VIP_Aut ON P_VIPMoney (VIP, Aut_ID);

-- Points added or taken off by hand. XYNo is "R" + the time as YYYYMMDDHHMMSS.
CREATE TABLE B_ClientRecordUse (
  Aut_ID %IDENTITY%,
  XYNo VARCHAR(30) NOT NULL DEFAULT '',
  XYDate %DATE%,
  CAut_ID INTEGER,
  UseRecord NUMERIC(19,4) NOT NULL DEFAULT 0,
  XYContent VARCHAR(500) DEFAULT '',
  Operator VARCHAR(50) DEFAULT ''
);
CREATE UNIQUE INDEX UX_B_ClientRecordUse_XYNo ON B_ClientRecordUse (XYNo) WHERE XYNo <> '';
CREATE INDEX IX_B_ClientRecordUse_Client ON B_ClientRecordUse (CAut_ID, Aut_ID);

-- The shipped templates of the charge-account statement and its entries
-- (rep/6103/, rep/777/, rep/776/).
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('61031.rmf', '挂账对账单', 6103, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('7771.rmf', '回款单', 777, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('7761.rmf', '挂账调整单', 776, 1, 1, 0);
