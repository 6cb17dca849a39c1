-- The shipped print formats of the stock-bill editors (rep/99<editor number>/), so
-- that a new user can print a bill.
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('9920011.rmf', '配送申购', 992001, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('9920021.rmf', '采购订单', 992002, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('9920031.rmf', '购货入库', 992003, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('9920041.rmf', '退货出库', 992004, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('9920051.rmf', '仓库调拨', 992005, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('9920061.rmf', '货品报损', 992006, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('9920071.rmf', '货品盘点', 992007, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('9940011.rmf', '部门调拨', 994001, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('9940021.rmf', '部门退货', 994002, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('9990031.rmf', '厨部领料单', 999003, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('9990041.rmf', '厨部退料单', 999004, 1, 1, 0);
