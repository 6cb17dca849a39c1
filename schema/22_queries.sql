-- Find-panel and lookup-dialog definitions. RepQuery: one row per filter control
-- of a query id (a form name, a report id or a find id); RepQuery1: one row per
-- find id that the lookup dialog can list.
CREATE TABLE RepQuery (
  Aut_ID %IDENTITY%,
  ID VARCHAR(50) NOT NULL DEFAULT '',
  Field VARCHAR(50) DEFAULT '',
  ControlType INTEGER NOT NULL DEFAULT 0,
  LName VARCHAR(50) DEFAULT '',
  Hint VARCHAR(200) DEFAULT '',
  fTableName VARCHAR(50) DEFAULT '',
  fKeyField VARCHAR(50) DEFAULT '',
  fListField VARCHAR(50) DEFAULT '',
  isShow SMALLINT NOT NULL DEFAULT 1,
  iWidth INTEGER NOT NULL DEFAULT 100,
  SOrder NUMERIC(19,4) NOT NULL DEFAULT 0
);
CREATE INDEX IX_RepQuery_ID ON RepQuery (ID);

CREATE TABLE RepQuery1 (
  Aut_ID %IDENTITY%,
  ID VARCHAR(50) NOT NULL,
  TableName VARCHAR(50) DEFAULT '',
  Caption VARCHAR(100) DEFAULT '',
  KeyField VARCHAR(50) DEFAULT ''
);
CREATE UNIQUE INDEX UX_RepQuery1_ID ON RepQuery1 (ID);

-- The stock-bill editors look parties up by these ids and take their Aut_ID.
INSERT INTO RepQuery1 (ID, TableName, Caption, KeyField) VALUES ('B_Vendor', 'B_Vendor', '供货商', 'Aut_ID');
INSERT INTO RepQuery1 (ID, TableName, Caption, KeyField) VALUES ('B_Department', 'B_Department', '部门', 'Aut_ID');
INSERT INTO RepQuery1 (ID, TableName, Caption, KeyField) VALUES ('B_DepartMentChuPin', 'B_DepartMentChuPin', '出品部门', 'Aut_ID');
INSERT INTO RepQuery1 (ID, TableName, Caption, KeyField) VALUES ('B_Store', 'B_Store', '仓库', 'Aut_ID');
INSERT INTO RepQuery1 (ID, TableName, Caption, KeyField) VALUES ('B_Employee', 'B_Employee', '员工', 'Aut_ID');
