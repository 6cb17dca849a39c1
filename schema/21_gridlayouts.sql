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

-- Default layout of the store stock window (view vwm_Store_Sum); the keys of the
-- view that only filter stay hidden.
INSERT INTO dit_Grid (TableName, Fileld, DataType, Caption, isShow, isOrder, iWidth, isMoney, isFoot, isLable, isSum, isCount) VALUES
('FrmBaseStoreSum', 'S_ID', 1, '仓库编号', 0, 0, 70, 0, 0, 0, 0, 0),
('FrmBaseStoreSum', 'S_Name', 1, '仓库名称', 1, 1, 100, 0, 1, 1, 0, 0),
('FrmBaseStoreSum', 'C_ID', 1, '编号', 1, 2, 80, 0, 0, 0, 0, 0),
('FrmBaseStoreSum', 'C_Name', 1, '货品名称', 1, 3, 120, 0, 1, 0, 0, 1),
('FrmBaseStoreSum', 'CodeBar', 1, '条码', 1, 4, 110, 0, 0, 0, 0, 0),
('FrmBaseStoreSum', 'JianPin', 1, '简拼', 0, 5, 60, 0, 0, 0, 0, 0),
('FrmBaseStoreSum', 'Unit1', 1, '小单位|单位', 1, 6, 60, 0, 0, 0, 0, 0),
('FrmBaseStoreSum', 'Amount1', 2, '小单位|数量', 1, 7, 80, 0, 1, 0, 1, 0),
('FrmBaseStoreSum', 'Unit2', 1, '中单位|单位', 1, 8, 60, 0, 0, 0, 0, 0),
('FrmBaseStoreSum', 'Amount2', 2, '中单位|数量', 1, 9, 80, 0, 1, 0, 1, 0),
('FrmBaseStoreSum', 'Unit3', 1, '大单位|单位', 1, 10, 60, 0, 0, 0, 0, 0),
('FrmBaseStoreSum', 'Amount3', 2, '大单位|数量', 1, 11, 80, 0, 1, 0, 1, 0),
('FrmBaseStoreSum', 'BaseAmount', 2, '总量', 1, 12, 90, 0, 1, 0, 1, 0),
('FrmBaseStoreSum', 'Price', 2, '成本价', 1, 13, 80, 1, 0, 0, 0, 0),
('FrmBaseStoreSum', 'Total', 2, '金额', 1, 14, 100, 1, 1, 0, 1, 0),
('FrmBaseStoreSum', 'Aut_ID', 2, 'Aut_ID', 0, 15, 60, 0, 0, 0, 0, 0),
('FrmBaseStoreSum', 'B_StoreAut_ID', 2, 'B_StoreAut_ID', 0, 16, 60, 0, 0, 0, 0, 0),
('FrmBaseStoreSum', 'B_GoodsAut_ID', 2, 'B_GoodsAut_ID', 0, 17, 60, 0, 0, 0, 0, 0),
('FrmBaseStoreSum', 'B_GoodsTypeAut_ID', 2, 'B_GoodsTypeAut_ID', 0, 18, 60, 0, 0, 0, 0, 0);
