-- REPtemplate: the empty report exchange file (.crp) that exports copy. It holds
-- report definitions, their filter fields and the layout rows of their grids.
CREATE TABLE S_Rep (
  Aut_ID %IDENTITY%,
  iClass VARCHAR(50) DEFAULT '',
  iTag INTEGER DEFAULT 0,
  RID VARCHAR(50) DEFAULT '',
  RName VARCHAR(100) DEFAULT '',
  FrmName VARCHAR(60) DEFAULT '',
  isProce SMALLINT DEFAULT 0,
  SQL0 TEXT,
  SQL1 VARCHAR(255) DEFAULT '',
  SQL2 VARCHAR(255) DEFAULT '',
  sWhere TEXT,
  sOrder VARCHAR(200) DEFAULT '',
  sDate VARCHAR(60) DEFAULT '',
  ProceSqL VARCHAR(3000) DEFAULT '',
  isSel SMALLINT DEFAULT 0
);
CREATE TABLE S_RepFilter (
  Aut_ID %IDENTITY%,
  RID VARCHAR(50) DEFAULT '',
  iOrder INTEGER DEFAULT 0,
  FieldName VARCHAR(100) DEFAULT '',
  FieldTitle VARCHAR(100) DEFAULT '',
  DataType INTEGER DEFAULT 1,
  iWidth INTEGER DEFAULT 120,
  FTabName VARCHAR(50) DEFAULT '',
  FKeyField VARCHAR(50) DEFAULT '',
  FListField VARCHAR(50) DEFAULT '',
  FWhere VARCHAR(50) DEFAULT ''
);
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
  isLable SMALLINT DEFAULT 0,
  isFoot SMALLINT DEFAULT 0,
  isSum SMALLINT DEFAULT 0,
  isCount SMALLINT DEFAULT 0,
  isCursor SMALLINT DEFAULT 1,
  isSet SMALLINT DEFAULT 1,
  isReadOnly SMALLINT DEFAULT 0
);
