-- Numbering rules, one row per document kind (BillType = the key, usually the
-- name of the table whose numbers the rule makes). A rule row created on first
-- use takes these defaults: numbering on, four-digit counter, no prefix.
CREATE TABLE D_BID (
  Aut_ID %IDENTITY%,
  BillType VARCHAR(50) NOT NULL,
  BillCaption VARCHAR(50) DEFAULT '',
  Prex VARCHAR(20) NOT NULL DEFAULT '',
  isOperator SMALLINT NOT NULL DEFAULT 0,
  isYear SMALLINT NOT NULL DEFAULT 0,
  isDate SMALLINT NOT NULL DEFAULT 0,
  iLen INTEGER NOT NULL DEFAULT 4,
  LastID INTEGER NOT NULL DEFAULT 0,
  isPerDate SMALLINT NOT NULL DEFAULT 0,
  isUse SMALLINT NOT NULL DEFAULT 1,
  isFD SMALLINT NOT NULL DEFAULT 0,
  uDate %DATETIME%
);
CREATE UNIQUE INDEX UX_D_BID_BillType ON D_BID (BillType);

INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('XFMaster', '消费单', 'XF', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('KCMaster', '快餐单', 'KC', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('C_Order', '预订单', 'YD', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('B_Ticket', '现金券', 'QJ', 0, 0, 6, 0, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('C_GuaZhang', '挂账单', 'GZ', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('C_JSCF', '存酒单', 'CJ', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('BillMaster0', '配送申购', 'PS', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('BillMaster1', '采购订单', 'CG', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('BillMaster2', '购货入库', 'RK', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('BillMaster3', '退货出库', 'TH', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('BillMaster4', '仓库调拨', 'CD', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('BillMaster5', '部门调拨', 'BD', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('BillMaster6', '部门退货', 'BT', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('BillMaster7', '货品报损', 'BS', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('BillMaster8', '货品盘点', 'PD', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('BillMaster10', '厨部领料单', 'LL', 1, 1, 4, 1, 1);
INSERT INTO D_BID (BillType, BillCaption, Prex, isYear, isDate, iLen, isPerDate, isUse) VALUES ('BillMaster11', '厨部退料单', 'TL', 1, 1, 4, 1, 1);
