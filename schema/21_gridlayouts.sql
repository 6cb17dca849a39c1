-- Grid layouts kept in the database (report layouts). Each station's
-- Report/sysDit.db is made from this file too, so the two tables cannot drift
-- apart; the station uploads to and downloads from the database's.
CREATE TABLE dit_Grid (
  Aut_ID %IDENTITY%,
  TableName VARCHAR(50) DEFAULT '',
  Fileld VARCHAR(50) DEFAULT '',
  DataType INTEGER DEFAULT 1,
  Caption VARCHAR(50) DEFAULT '',
  ECaption TEXT DEFAULT '',
  FCaption TEXT DEFAULT '',
  CusterCaption VARCHAR(50) DEFAULT '',
  isShow SMALLINT DEFAULT 1,
  isOrder INTEGER DEFAULT 0,
  iWidth INTEGER DEFAULT 80,
  isMoney SMALLINT DEFAULT 0,
  isGridMoney SMALLINT DEFAULT 0,
  isFoot SMALLINT DEFAULT 0,
  isLable SMALLINT DEFAULT 0,
  isSum SMALLINT DEFAULT 0,
  isCount SMALLINT DEFAULT 0,
  isCursor SMALLINT DEFAULT 1,
  isSet SMALLINT DEFAULT 1,
  isReadOnly SMALLINT DEFAULT 0
);
CREATE INDEX IX_dit_Grid_TableName ON dit_Grid (TableName);
