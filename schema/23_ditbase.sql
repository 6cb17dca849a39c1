-- Columns of the coded category tables that the category editor shows, in
-- isOrder order; the first shown column is the code, the second the name.
CREATE TABLE dit_Base (
  Aut_ID %IDENTITY%,
  TableName VARCHAR(50) NOT NULL DEFAULT '',
  Fileld VARCHAR(50) NOT NULL DEFAULT '',
  Caption VARCHAR(50) DEFAULT '',
  isShow SMALLINT NOT NULL DEFAULT 1,
  isOrder INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IX_dit_Base_TableName ON dit_Base (TableName);

INSERT INTO dit_Base (TableName, Fileld, Caption, isShow, isOrder) VALUES ('B_ChuPinType', 'Aut_ID', 'Aut_ID', 0, 0);
INSERT INTO dit_Base (TableName, Fileld, Caption, isShow, isOrder) VALUES ('B_ChuPinType', 'ID', '编号', 1, 1);
INSERT INTO dit_Base (TableName, Fileld, Caption, isShow, isOrder) VALUES ('B_ChuPinType', 'TName', '名称', 1, 2);
INSERT INTO dit_Base (TableName, Fileld, Caption, isShow, isOrder) VALUES ('B_ChuPinType', 'CBOrder', '上菜顺序', 1, 3);
INSERT INTO dit_Base (TableName, Fileld, Caption, isShow, isOrder) VALUES ('B_ChuPinType', 'isMertic', '原料', 1, 4);
INSERT INTO dit_Base (TableName, Fileld, Caption, isShow, isOrder) VALUES ('B_TaoCanType', 'Aut_ID', 'Aut_ID', 0, 0);
INSERT INTO dit_Base (TableName, Fileld, Caption, isShow, isOrder) VALUES ('B_TaoCanType', 'ID', '编号', 1, 1);
INSERT INTO dit_Base (TableName, Fileld, Caption, isShow, isOrder) VALUES ('B_TaoCanType', 'TName', '名称', 1, 2);
