-- DBKVIMG: the picture database shared by the stations. fDate holds the kind
-- (2000 dish, 2001 set meal), fTime the file's modification time in seconds.
CREATE TABLE imgList (
  Aut_ID %IDENTITY%,
  fileName VARCHAR(255) NOT NULL DEFAULT '',
  fTime BIGINT NOT NULL DEFAULT 0,
  fDate INTEGER NOT NULL DEFAULT 2000,
  imgFile %BLOB%
);
CREATE UNIQUE INDEX UX_imgList_name ON imgList (fileName, fDate);
CREATE INDEX IX_imgList_page ON imgList (fDate, Aut_ID);
