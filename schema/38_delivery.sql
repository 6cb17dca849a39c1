-- Delivery orders of the till: one row per delivery bill, open until settled.
-- New rows leave SName, isFinish and isGath to these defaults: the dispatch list
-- reads isFinish=0 and isGath=0, the settlement list isGath=0.
CREATE TABLE XFSongCan (
  Aut_ID %IDENTITY%,
  XFMasterAut_ID INTEGER,
  BNo VARCHAR(30) NOT NULL DEFAULT '',
  CName VARCHAR(50) NOT NULL DEFAULT '',
  Tel VARCHAR(50) NOT NULL DEFAULT '',
  Address VARCHAR(200) NOT NULL DEFAULT '',
  SName VARCHAR(50) NOT NULL DEFAULT '',
  isFinish SMALLINT NOT NULL DEFAULT 0,
  isGath SMALLINT NOT NULL DEFAULT 0
);
-- The caller look-up takes the newest row of a number: Tel, then Aut_ID.
CREATE INDEX IX_XFSongCan_Tel ON XFSongCan (Tel, Aut_ID);
CREATE INDEX IX_XFSongCan_Bill ON XFSongCan (XFMasterAut_ID);
CREATE INDEX IX_XFSongCan_Open ON XFSongCan (isGath, isFinish);
