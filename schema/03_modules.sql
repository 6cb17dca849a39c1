-- Module tree of the back office, and module and report rights of groups and operators.
-- Every module is an integer Tag; title rows (iTitle=1) group modules in the menu.
CREATE TABLE B_Model (
  BID %IDENTITY%,
  Tag INTEGER,
  BMName VARCHAR(50) NOT NULL DEFAULT '',
  BModel VARCHAR(60) DEFAULT '',
  iNode INTEGER NOT NULL DEFAULT 0,
  iParentNode INTEGER NOT NULL DEFAULT 0,
  ShowOrder INTEGER NOT NULL DEFAULT 0,
  isMenuShow SMALLINT NOT NULL DEFAULT 1,
  iTitle SMALLINT NOT NULL DEFAULT 0,
  isRight SMALLINT NOT NULL DEFAULT 1,
  iType INTEGER NOT NULL DEFAULT 0,
  isNav SMALLINT NOT NULL DEFAULT 0,
  TImgIndex INTEGER DEFAULT 0,
  isToolBar SMALLINT NOT NULL DEFAULT 0,
  tWidth INTEGER DEFAULT 0,
  tLayout INTEGER DEFAULT 0,
  isPrint SMALLINT DEFAULT 0,
  MiRight INTEGER DEFAULT 0,
  bAdd VARCHAR(20) DEFAULT '新增',
  bSave VARCHAR(20) DEFAULT '保存',
  bDelete VARCHAR(20) DEFAULT '删除',
  bPrint VARCHAR(20) DEFAULT '打印',
  bEditPrint VARCHAR(20) DEFAULT '修打印',
  bExcel VARCHAR(20) DEFAULT '导出',
  bShenHe VARCHAR(20) DEFAULT '审核',
  bRed VARCHAR(20) DEFAULT '冲红',
  bStop VARCHAR(20) DEFAULT '作废',
  bExec VARCHAR(20) DEFAULT '运行'
);
CREATE INDEX IX_B_Model_Tag ON B_Model (Tag);
CREATE INDEX IX_B_Model_iNode ON B_Model (iNode);

-- Module rights of a group (R_ID) and of an operator (U_ID): one row per module.
CREATE TABLE B_GMRight (
  Aut_ID %IDENTITY%,
  R_ID INTEGER NOT NULL,
  BID INTEGER NOT NULL,
  bBrower SMALLINT NOT NULL DEFAULT 0,
  bAdd SMALLINT NOT NULL DEFAULT 0,
  bSave SMALLINT NOT NULL DEFAULT 0,
  bDelete SMALLINT NOT NULL DEFAULT 0,
  bPrint SMALLINT NOT NULL DEFAULT 0,
  bEditPrint SMALLINT NOT NULL DEFAULT 0,
  bExcel SMALLINT NOT NULL DEFAULT 0,
  bShenHe SMALLINT NOT NULL DEFAULT 0,
  bRed SMALLINT NOT NULL DEFAULT 0,
  bStop SMALLINT NOT NULL DEFAULT 0,
  bExec SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX IX_B_GMRight_R_ID ON B_GMRight (R_ID, BID);

CREATE TABLE B_UMRight (
  Aut_ID %IDENTITY%,
  U_ID INTEGER NOT NULL,
  BID INTEGER NOT NULL,
  bBrower SMALLINT NOT NULL DEFAULT 0,
  bAdd SMALLINT NOT NULL DEFAULT 0,
  bSave SMALLINT NOT NULL DEFAULT 0,
  bDelete SMALLINT NOT NULL DEFAULT 0,
  bPrint SMALLINT NOT NULL DEFAULT 0,
  bEditPrint SMALLINT NOT NULL DEFAULT 0,
  bExcel SMALLINT NOT NULL DEFAULT 0,
  bShenHe SMALLINT NOT NULL DEFAULT 0,
  bRed SMALLINT NOT NULL DEFAULT 0,
  bStop SMALLINT NOT NULL DEFAULT 0,
  bExec SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX IX_B_UMRight_U_ID ON B_UMRight (U_ID, BID);

-- Report rights of a group and of an operator: BID is the Aut_ID of the report in S_Rep.
CREATE TABLE B_UGRRight (
  Aut_ID %IDENTITY%,
  R_ID INTEGER NOT NULL,
  BID INTEGER NOT NULL,
  bBrower SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX IX_B_UGRRight_R_ID ON B_UGRRight (R_ID, BID);

CREATE TABLE B_UMRRight (
  Aut_ID %IDENTITY%,
  U_ID INTEGER NOT NULL,
  BID INTEGER NOT NULL,
  bBrower SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX IX_B_UMRRight_U_ID ON B_UMRRight (U_ID, BID);

-- The modules of Tallydesk. Title rows come first (lowest ShowOrder) so that every
-- module finds its parent when the menu is built in ShowOrder.
INSERT INTO B_Model (BID, Tag, BMName, BModel, iNode, iParentNode, ShowOrder, isMenuShow, iTitle, isRight, isNav, TImgIndex, isToolBar, tWidth, tLayout) VALUES
(1, NULL, '系统(&A)', '', 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0),
(2, NULL, '营业设置(&B)', '', 2, 0, 2, 1, 1, 0, 1, 0, 0, 0, 0),
(3, NULL, '营业收银(&C)', '', 3, 0, 3, 1, 1, 0, 1, 0, 0, 0, 0),
(4, NULL, '营业分析(&D)', '', 4, 0, 4, 1, 1, 0, 0, 0, 0, 0, 0),
(5, NULL, '促销管理(&E)', '', 5, 0, 5, 1, 1, 0, 0, 0, 0, 0, 0),
(6, NULL, '会员管理(&F)', '', 6, 0, 6, 1, 1, 0, 1, 0, 0, 0, 0),
(7, NULL, '库存管理(&G)', '', 7, 0, 7, 1, 1, 0, 1, 0, 0, 0, 0),
(8, NULL, '吧厨出品(&H)', '', 8, 0, 8, 1, 1, 0, 0, 0, 0, 0, 0),
(9, NULL, '常用工具(&J)', '', 9, 0, 9, 1, 1, 0, 0, 0, 0, 0, 0),
(10, NULL, '关于', '', 10, 0, 10, 1, 1, 0, 0, 0, 0, 0, 0),
(1001, 1001, '系统参数', 'TFrmBaseSysOption', 1001, 1, 101, 1, 0, 1, 0, 1, 0, 0, 0),
(1003, 1003, '数据操作', 'TFrmBaseDataBR', 1003, 1, 102, 1, 0, 1, 0, 2, 0, 0, 0),
(1004, 1004, '权限管理', 'TFrmRight', 1004, 1, 103, 1, 0, 1, 0, 3, 0, 0, 0),
(1005, 1005, '事件日志', 'TFrmBaseSysLog', 1005, 1, 104, 1, 0, 1, 0, 4, 0, 0, 0),
(1006, 1006, '数据维护', 'TFrmDataUpgrade', 1006, 1, 105, 1, 0, 1, 0, 5, 0, 0, 0),
(1007, 1007, '修改口令', 'TFrmPwd', 1007, 1, 106, 1, 0, 0, 0, 6, 1, 0, 1),
(2001, 2001, '供货商', 'TFrmBaseListVendor', 2001, 2, 201, 1, 0, 1, 0, 7, 0, 0, 0),
(2003, 2003, '出品部门', 'TFrmBaseListDepartMentChuPin', 2003, 2, 202, 1, 0, 1, 1, 8, 0, 0, 0),
(2004, 2004, '出品资料', 'TFrmBaseListChuPin', 2004, 2, 203, 1, 0, 1, 1, 9, 1, 0, 0),
(2005, 2005, '套餐资料', 'TFrmBaseListTaoCan', 2005, 2, 204, 1, 0, 1, 1, 10, 1, 0, 0),
(2006, 2006, '加工方法', 'TFrmBaseJGWay', 2006, 2, 205, 1, 0, 1, 0, 11, 0, 0, 0),
(2007, 2007, '仓库资料', 'TFrmBaseListStore', 2007, 2, 206, 1, 0, 1, 0, 12, 0, 0, 0),
(2008, 2008, '部门资料', 'TFrmBaseListDepartMent', 2008, 2, 207, 1, 0, 1, 0, 13, 0, 0, 0),
(2101, 2101, '其他设置', 'TFrmBaseQTSet', 2101, 2, 208, 1, 0, 1, 0, 14, 0, 0, 0),
(2102, 2102, '房台设置', 'TFrmBaseCRoom', 2102, 2, 209, 1, 0, 1, 1, 15, 1, 0, 0),
(2103, 2103, '单据备注', 'TFrmBaseRemarkBill', 2103, 2, 210, 1, 0, 1, 0, 16, 0, 0, 0),
(2104, 2104, '员工资料', 'TFrmBaseListEmployee', 2104, 2, 211, 1, 0, 1, 1, 17, 0, 0, 0),
(2105, 2105, '礼物定义', 'TFrmBaseListLW', 2105, 2, 212, 1, 0, 1, 0, 18, 0, 0, 0),
(3101, 3101, '接待预订', 'TFrmBaseRoom', 3101, 3, 301, 1, 0, 1, 1, 19, 1, 0, 0),
(3102, 3102, '点菜收银', 'TFrmBaseRoomPos', 3102, 3, 302, 1, 0, 1, 1, 20, 1, 0, 0),
(3103, 3103, '出品沽清', 'TFrmBaseGQChuPin', 3103, 3, 303, 1, 0, 1, 1, 21, 0, 0, 0),
(3104, 3104, '时价调整', 'TFrmBaseSJTiaoZheng', 3104, 3, 304, 1, 0, 1, 0, 22, 0, 0, 0),
(3105, 3105, '收银金额统计', 'TFrmBaseGathCollect', 3105, 3, 305, 1, 0, 1, 1, 23, 1, 0, 0),
(3106, 3106, '限量销售', 'TFrmBaseXLSale', 3106, 3, 306, 1, 0, 1, 0, 24, 0, 0, 0),
(3107, 3107, '出品提成维护', 'TFrmBaseTCWeiHu', 3107, 3, 307, 1, 0, 1, 0, 25, 0, 0, 0),
(3108, 3108, '营业开市', 'TFrmBaseYYKS', 3108, 3, 308, 1, 0, 1, 1, 26, 0, 0, 0),
(3109, 3109, '收银员当班', 'TFrmBasePosClass', 3109, 3, 309, 1, 0, 1, 1, 27, 0, 0, 0),
(6106, 6106, '单据核查', 'TFrmBaseOpenBillCollect', 6106, 3, 310, 1, 0, 1, 1, 28, 0, 0, 0),
(4101, 4101, '预订分析报表', 'TFrmBaseRepCenterBook', 4101, 4, 401, 1, 0, 1, 0, 29, 0, 0, 0),
(4102, 4102, '点菜收银分析报表', 'TFrmBaseRepCenterOpen', 4102, 4, 402, 1, 0, 1, 0, 30, 0, 0, 0),
(4103, 4103, '财务分析报表', 'TFrmBaseRepCenterCaiWu', 4103, 4, 403, 1, 0, 1, 0, 31, 0, 0, 0),
(4104, 4104, '营业情况', 'TFrmBaseRepCenterJYAnalyse', 4104, 4, 404, 1, 0, 1, 0, 32, 1, 0, 0),
(4105, 4105, '会员分析报表', 'TFrmBaseRepCenterVIP', 4105, 4, 405, 1, 0, 1, 0, 33, 0, 0, 0),
(5101, 5101, '折扣方案', 'TFrmBaseDisFA', 5101, 5, 501, 1, 0, 1, 0, 34, 0, 0, 0),
(5102, 5102, '每日特价', 'TFrmBaseMRTJ', 5102, 5, 502, 1, 0, 1, 0, 35, 0, 0, 0),
(5103, 5103, '现金券管理', 'TFrmBaseTicket', 5103, 5, 503, 1, 0, 1, 0, 36, 0, 0, 0),
(6101, 6101, '客户档案', 'TFrmBaseClient', 6101, 6, 601, 1, 0, 1, 1, 37, 1, 0, 0),
(6103, 6103, '挂账管理', 'TFrmBaseGuaZhang', 6103, 6, 602, 1, 0, 1, 1, 38, 0, 0, 0),
(6104, 6104, '酒水寄放', 'TFrmBaseFSCF', 6104, 6, 603, 1, 0, 1, 1, 39, 0, 0, 0),
(6105, 6105, '积分规则', 'TFrmBaseClientRecordRule', 6105, 6, 604, 1, 0, 1, 0, 40, 0, 0, 0),
(6107, 6107, '批量制会员卡', 'TFrmBaseCreateVIP', 6107, 6, 605, 1, 0, 1, 0, 41, 0, 0, 0),
(6108, 6108, '储值卡设置', 'TFrmBaseVIPMoneySet', 6108, 6, 606, 1, 0, 1, 0, 42, 0, 0, 0),
(6109, 6109, '储值卡充值', 'TFrmBaseVIPMoneyCZ', 6109, 6, 607, 1, 0, 1, 1, 43, 0, 0, 0),
(6110, 6110, '储值卡查询', 'TFrmBaseVIPMoneyFind', 6110, 6, 608, 1, 0, 1, 1, 44, 0, 0, 0),
(6111, 6111, '积分处理', 'TFrmBaseVIPRecordUse', 6111, 6, 609, 1, 0, 1, 0, 45, 0, 0, 0),
(3001, 3001, '配送申购', 'TFrmBaseBillSGD', 3001, 7, 701, 1, 0, 1, 0, 46, 0, 0, 0),
(3002, 3002, '采购订单', 'TFrmBaseBillCGDD', 3002, 7, 702, 1, 0, 1, 1, 47, 0, 0, 0),
(3003, 3003, '购货入库', 'TFrmBaseBillYSRK', 3003, 7, 703, 1, 0, 1, 1, 48, 0, 0, 0),
(3004, 3004, '退货出库', 'TFrmBaseBillTHCK', 3004, 7, 704, 1, 0, 1, 0, 49, 0, 0, 0),
(3005, 3005, '货品报损', 'TFrmBaseBillHPBS', 3005, 7, 705, 1, 0, 1, 0, 50, 0, 0, 0),
(3006, 3006, '货品盘点', 'TFrmBaseBillHPPD', 3006, 7, 706, 1, 0, 1, 1, 51, 0, 0, 0),
(4001, 4001, '部门调拨', 'TFrmBaseBillBMDB', 4001, 7, 707, 1, 0, 1, 0, 52, 0, 0, 0),
(4002, 4002, '部门退货', 'TFrmBaseBillBMTH', 4002, 7, 708, 1, 0, 1, 0, 53, 0, 0, 0),
(5001, 5001, '仓库调拨', 'TFrmBaseBillCKDB', 5001, 7, 709, 1, 0, 1, 0, 54, 0, 0, 0),
(9003, 9003, '厨部领料单', 'TFrmBaseBillLX', 9003, 7, 710, 1, 0, 1, 1, 55, 0, 0, 0),
(9004, 9004, '厨部退料单', 'TFrmBaseBillTL', 9004, 7, 711, 1, 0, 1, 0, 56, 0, 0, 0),
(5003, 5003, '仓库库存', 'TFrmBaseStoreSum', 5003, 7, 712, 1, 0, 1, 1, 57, 1, 0, 0),
(9001, 9001, '货品库存量', 'TFrmBaseStoreTotalSum', 9001, 7, 713, 1, 0, 1, 0, 58, 0, 0, 0),
(9002, 9002, '货品进出历史', 'TFrmBaseStoreInOutHistory', 9002, 7, 714, 1, 0, 1, 0, 59, 0, 0, 0),
(9005, 9005, '出品用料报表', 'TFrmBaseStoreChuPinBOM', 9005, 7, 715, 1, 0, 1, 0, 60, 0, 0, 0),
(9006, 9006, '出品部门用料情况', 'TFrmBaseStoreChuPinDepartmentBOM', 9006, 7, 716, 1, 0, 1, 0, 61, 0, 0, 0),
(9007, 9007, '综合分析报表', 'TFrmBaseStoreChuPinAnalyse', 9007, 7, 717, 1, 0, 1, 0, 62, 0, 0, 0),
(9008, 9008, '核算点菜用料', 'TFrmBaseCalCPMertic', 9008, 7, 718, 1, 0, 1, 0, 63, 0, 0, 0),
(7101, 7101, '吧厨出品', 'TFrmBaseCBChuPin', 7101, 8, 801, 1, 0, 1, 0, 64, 0, 0, 0),
(7102, 7102, '地哩传菜', 'TFrmBaseDLChuanCai', 7102, 8, 802, 1, 0, 1, 0, 65, 0, 0, 0),
(1901, 1901, '万年历', 'TFrmCDate', 1901, 9, 901, 1, 0, 0, 0, 66, 0, 0, 0),
(1902, 1902, '计算器', '', 1902, 9, 902, 1, 0, 0, 0, 67, 0, 0, 0),
(1903, 1903, '报表工具', '', 1903, 9, 903, 1, 0, 1, 0, 68, 0, 0, 0),
(2901, 2901, '关于', 'TFrmAbout', 2901, 10, 1001, 1, 0, 0, 0, 69, 1, 0, 1),
(2902, 2902, '官方网站', '', 2902, 10, 1002, 1, 0, 0, 0, 70, 0, 0, 0),
(2903, 2903, '帮助文档', '', 2903, 10, 1003, 1, 0, 0, 0, 71, 0, 0, 0);
--@pg
SELECT setval(pg_get_serial_sequence('b_model', 'bid'), (SELECT MAX(BID) FROM B_Model));

-- The administrators' group and operator 1 hold every right of every module.
INSERT INTO B_GMRight (R_ID, BID, bBrower, bAdd, bSave, bDelete, bPrint, bEditPrint, bExcel, bShenHe, bRed, bStop, bExec)
SELECT 1, BID, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 FROM B_Model ORDER BY BID;
INSERT INTO B_UMRight (U_ID, BID, bBrower, bAdd, bSave, bDelete, bPrint, bEditPrint, bExcel, bShenHe, bRed, bStop, bExec)
SELECT 1, BID, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 FROM B_Model ORDER BY BID;
