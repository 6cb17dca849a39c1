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
