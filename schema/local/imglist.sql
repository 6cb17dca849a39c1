-- imglist.sys: which version (fTime) of each picture this computer holds. The
-- kind is part of the key: a dish and a set meal may share a file name.
CREATE TABLE imglist (
  fileName VARCHAR(255) NOT NULL DEFAULT '',
  fDate INTEGER NOT NULL DEFAULT 2000,
  iTime BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (fileName, fDate)
);
