-- Legend colours of the table map (P1..P8, one per table state) and of the
-- reservation board (P1..P7, one per board state). DColor is the installation's
-- colour, UColor the user's choice (0 = none); both are Windows colour values
-- 0x00BBGGRR. Rows are read in Aut_ID order.
CREATE TABLE RoomColor (
  Aut_ID %IDENTITY%,
  PName VARCHAR(10) NOT NULL DEFAULT '',
  UColor BIGINT NOT NULL DEFAULT 0,
  DColor BIGINT
);
CREATE UNIQUE INDEX UX_RoomColor_PName ON RoomColor (PName);

INSERT INTO RoomColor (PName, UColor, DColor) VALUES
  ('P1', 0, 9097615), ('P2', 0, 6673398), ('P3', 0, 15775871), ('P4', 0, 5999858),
  ('P5', 0, 15244233), ('P6', 0, 12105912), ('P7', 0, 13150455), ('P8', 0, 5921512);

-- One row per table occupation, read by the reservation board and the table
-- picker over a window of time:
--   each table of a reservation (refund rows excluded) at its arrival time,
--   IType 7 finished, 6 void (Status 2 or 3), 4 arranged (1), 3 not arranged (0);
--   each table of an open bill, its main table and its XFRoom rows, at the
--   opening time, IType 2; CNo is then the bill number.
CREATE VIEW vwm_StatusRoom AS
SELECT R.R_ID AS R_ID, C.CNo AS CNo, C.DDate AS DDate,
       CASE WHEN C.isFinish = 1 THEN 7
            WHEN C.Status IN (2, 3) THEN 6
            WHEN C.Status = 1 THEN 4
            ELSE 3 END AS IType
FROM C_Order C
INNER JOIN C_OrderRoom R ON R.C_OrderAut_ID = C.Aut_ID
WHERE (C.IOType IS NULL OR C.IOType <> -1) AND R.R_ID <> ''
UNION ALL
SELECT B.R_ID, B.CNo, B.DDate, 2 FROM (
  SELECT M.R_ID AS R_ID, M.BNo AS CNo, M.X_Date AS DDate
  FROM XFMaster M WHERE M.isFinish = 0 AND M.R_ID <> ''
  UNION
  SELECT X.R_ID, M.BNo, M.X_Date
  FROM XFRoom X INNER JOIN XFMaster M ON M.Aut_ID = X.XFMasterAut_ID
  WHERE M.isFinish = 0 AND X.R_ID <> ''
) B;
