-- One rights row per owner and module or report: a second row would refuse the
-- module (the rights test wants exactly one), so the fills add only missing rows
-- and two stations filling at once cannot both add one.
DROP INDEX IX_B_GMRight_R_ID;
DROP INDEX IX_B_UMRight_U_ID;
DROP INDEX IX_B_UGRRight_R_ID;
DROP INDEX IX_B_UMRRight_U_ID;
CREATE UNIQUE INDEX UX_B_GMRight ON B_GMRight (R_ID, BID);
CREATE UNIQUE INDEX UX_B_UMRight ON B_UMRight (U_ID, BID);
CREATE UNIQUE INDEX UX_B_UGRRight ON B_UGRRight (R_ID, BID);
CREATE UNIQUE INDEX UX_B_UMRRight ON B_UMRRight (U_ID, BID);

-- The login looks an operator up by number: one row per number.
DROP INDEX IX_B_User_UserID;
CREATE UNIQUE INDEX UX_B_User_UserID ON B_User (UserID);
