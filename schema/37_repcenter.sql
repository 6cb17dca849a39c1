-- The report centre's definitions: one row per category (a two-character ID)
-- or report (the category's code and two more). SQL is the select of a query
-- report without its where clause when isDate is set; DateField the column the
-- period compares; GroupBy and orderBy whole clauses appended after it. isFrm
-- rows are fixed analyses, numbered by their ID read as an integer.
CREATE TABLE RepCenter (
  Aut_ID %IDENTITY%,
  ID VARCHAR(20) NOT NULL DEFAULT '',
  RName VARCHAR(100) NOT NULL DEFAULT '',
  SQL TEXT,
  TableName VARCHAR(60) DEFAULT '',
  isDate SMALLINT NOT NULL DEFAULT 0,
  DateField VARCHAR(60) DEFAULT '',
  GroupBy VARCHAR(255) DEFAULT '',
  orderBy VARCHAR(255) DEFAULT '',
  MinXiType VARCHAR(50) DEFAULT '',
  MinXiKey VARCHAR(50) DEFAULT '',
  isFrm SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX IX_RepCenter_ID ON RepCenter (ID);

-- Record layout of the fixed analyses' rows. They are built in memory; nothing
-- writes rows here.
CREATE TABLE Rep_Tmp (
  Aut_ID %IDENTITY%,
  T1 VARCHAR(50) DEFAULT '',
  T2 VARCHAR(50) DEFAULT '',
  T3 VARCHAR(50) DEFAULT '',
  T4 VARCHAR(50) DEFAULT '',
  T5 VARCHAR(50) DEFAULT '',
  T6 VARCHAR(50) DEFAULT '',
  T7 VARCHAR(50) DEFAULT '',
  T8 VARCHAR(50) DEFAULT '',
  D1 %DATETIME%,
  D2 %DATETIME%,
  N1 NUMERIC(19,4),
  N2 NUMERIC(19,4),
  N3 NUMERIC(19,4),
  N4 NUMERIC(19,4),
  N5 NUMERIC(19,4),
  N6 NUMERIC(19,4),
  N7 NUMERIC(19,4)
);

-- The sales analyses group bill lines by dish code and name; the planner must
-- know those two go together, or it expects a group per line and sorts on disk.
--@pg
CREATE STATISTICS st_XFDetail_Dish (ndistinct) ON C_ID, C_Name FROM XFDetail;

-- Checkout writes a payment row for every way, the unused ones at 0: the
-- payment-way summary counts only the rows that paid something.
INSERT INTO RepCenter (ID, RName, SQL, TableName, isDate, DateField, GroupBy, orderBy, MinXiType, MinXiKey, isFrm) VALUES
('01', '预订分析', '', '', 0, '', '', '', '', '', 0),
('0101', '预订明细', 'select CNo, CName, Tel, MNum, RNum, R_Name, E_Name, ODate, DDate, DPay, Remark, BNo from C_Order', 'RepCenter0101', 1, 'DDate', '', 'order by DDate', '', '', 0),
('0102', '预订营销员统计', 'select E_Name, count(Aut_ID) as BCount, sum(MNum) as MNum, sum(DPay) as DPay from C_Order', 'RepCenter0102', 1, 'DDate', 'group by E_Name', 'order by E_Name', '', '', 0),
('02', '点菜收银分析', '', '', 0, '', '', '', '', '', 0),
('0201', '收银流水账', 'select BNo, R_ID, R_Name, MNum, X_Date, GathDate, YTotal, Total, Pay, GathName from XFMaster', 'RepCenter0201', 1, 'GathDate', '', 'order by GathDate', '账单', 'BNo', 0),
('0202', '台位消费统计', 'select R_ID, R_Name, count(Aut_ID) as BCount, sum(MNum) as MNum, sum(Total) as Total from XFMaster', 'RepCenter0202', 1, 'GathDate', 'group by R_ID, R_Name', 'order by R_ID', '', '', 0),
('0206', '时间段营业分析', '', 'RepTmp0206', 0, '', '', '', '', '', 1),
('0207', '日营业收入分析', '', 'RepTmp0207', 0, '', '', '', '', '', 1),
('0214', '月营业收入分析', '', 'RepTmp0214', 0, '', '', '', '', '', 1),
('03', '财务分析', '', '', 0, '', '', '', '', '', 0),
('0301', '收款方式汇总', 'select P.PName, count(case when P.PTotal <> 0 then 1 end) as PCount, sum(P.PTotal) as PTotal from XFPayList P inner join XFMaster M on M.Aut_ID = P.XFMasterAut_ID', 'RepCenter0301', 1, 'M.GathDate', 'group by P.PName', 'order by P.PName', '', '', 0),
('0302', '营业汇总报表', '', 'RepTmp0302', 0, '', '', '', '', '', 1),
('0303', '销售统计报表', '', 'SaleTJRepChuPin', 0, '', '', '', '', '', 1),
('0304', '出品销售评估', '', 'RepTmp0304', 0, '', '', '', '', '', 1),
('04', '营业情况', '', '', 0, '', '', '', '', '', 0),
('0401', '收银员收款统计', 'select GathName, count(Aut_ID) as BCount, sum(Total) as Total, sum(Pay + GathTotal - Return) as Gath from XFMaster', 'RepCenter0401', 1, 'GathDate', 'group by GathName', 'order by GathName', '', '', 0),
('0402', '退菜明细', 'select M.BNo, M.R_Name, D.C_Name, D.Unit, D.TuiAmount, D.Price, M.GathDate from XFDetail D inner join XFMaster M on M.Aut_ID = D.XFMasterAut_ID', 'RepCenter0402', 1, 'M.GathDate', 'and D.TuiAmount <> 0', 'order by M.BNo', '账单', 'BNo', 0),
('08', '会员分析', '', '', 0, '', '', '', '', '', 0),
('0801', '会员储值流水', 'select VIP, CZTT, CMoney, YMoney, MDate, Operator, XFID as BNo from P_VIPMoney', 'RepCenter0801', 1, 'MDate', '', 'order by MDate', '', '', 0),
('0802', '会员消费排行', 'select C_ID, C_Name, Mobile, XFTotal, RecordTotal, YMoney from B_Client where iType = 3', 'RepCenter0802', 0, '', '', 'order by XFTotal desc', '', '', 0);

-- Filter bars of the query reports: the expression before "【", the printed
-- description after it.
INSERT INTO RepQuery (ID, ControlType, LName, Hint, fTableName, fKeyField, fListField, isShow, iWidth, SOrder) VALUES
('0101', 1, '客户', 'CName like 【客户', '', '', '', 1, 80, 1),
('0201', 1, '台号', 'R_ID like 【台号', '', '', '', 1, 80, 1),
('0201', 1, '收银员', 'GathName like 【收银员', '', '', '', 1, 80, 2),
('0202', 1, '台名', 'R_Name like 【台名', '', '', '', 1, 80, 1),
('0301', 4, '收款方式', 'PName like 【收款方式', 'B_PayWay', 'PName', 'PName', 1, 100, 1),
('0402', 1, '出品', 'C_Name like 【出品', '', '', '', 1, 80, 1),
('0801', 1, '卡号', 'VIP like 【卡号', '', '', '', 1, 80, 1),
('0802', 1, '姓名', 'C_Name like 【姓名', '', '', '', 1, 80, 1);

-- Captions of the centre's grid layouts; the chart lists their columns.
INSERT INTO dit_Grid (TableName, Fileld, DataType, Caption, isShow, isOrder, iWidth, isFoot, isLable, isSum, isCount, isSet) VALUES
('RepCenter0201', 'BNo', 1, '账单号', 1, 0, 110, 1, 1, 0, 0, 1),
('RepCenter0201', 'R_Name', 1, '台名', 1, 1, 80, 0, 0, 0, 0, 1),
('RepCenter0201', 'MNum', 2, '人数', 1, 2, 60, 1, 0, 1, 0, 1),
('RepCenter0201', 'Total', 2, '消费金额', 1, 3, 90, 1, 0, 1, 0, 1),
('RepCenter0201', 'R_ID', 1, '台号', 1, 4, 60, 0, 0, 0, 0, 1),
('RepCenter0201', 'X_Date', 1, '开单时间', 1, 5, 130, 0, 0, 0, 0, 1),
('RepCenter0201', 'GathDate', 1, '结账时间', 1, 6, 130, 0, 0, 0, 0, 1),
('RepCenter0201', 'YTotal', 2, '点单金额', 1, 7, 90, 1, 0, 1, 0, 1),
('RepCenter0201', 'Pay', 2, '订金', 1, 8, 80, 1, 0, 1, 0, 1),
('RepCenter0201', 'GathName', 1, '收银员', 1, 9, 80, 0, 0, 0, 0, 1),
('RepCenter0202', 'R_Name', 1, '台名', 1, 0, 80, 1, 1, 0, 0, 1),
('RepCenter0202', 'BCount', 2, '单数', 1, 1, 60, 1, 0, 1, 0, 1),
('RepCenter0202', 'Total', 2, '消费金额', 1, 2, 90, 1, 0, 1, 0, 1),
('RepCenter0301', 'PName', 1, '收款方式', 1, 0, 100, 1, 1, 0, 0, 1),
('RepCenter0301', 'PTotal', 2, '金额', 1, 1, 90, 1, 0, 1, 0, 1),
('RepCenter0401', 'GathName', 1, '收银员', 1, 0, 90, 1, 1, 0, 0, 1),
('RepCenter0401', 'Gath', 2, '实收金额', 1, 1, 90, 1, 0, 1, 0, 1),
('RepTmp0206', 'T1', 1, '时间段', 1, 0, 110, 1, 1, 0, 0, 1),
('RepTmp0206', 'T3', 2, '单数', 1, 2, 60, 0, 0, 0, 0, 1),
('RepTmp0206', 'T6', 2, '消费金额', 1, 5, 90, 0, 0, 0, 0, 1),
('RepTmp0207', 'T1', 1, '日期', 1, 0, 100, 1, 1, 0, 0, 1),
('RepTmp0207', 'N1', 2, '人数', 1, 1, 60, 1, 0, 1, 0, 1),
('RepTmp0207', 'N2', 2, '单数', 1, 2, 60, 1, 0, 1, 0, 1),
('RepTmp0207', 'N4', 2, '消费金额', 1, 4, 90, 1, 0, 1, 0, 1),
('RepTmp0207', 'N5', 2, '实收金额', 1, 5, 90, 1, 0, 1, 0, 1),
('RepTmp0214', 'T1', 1, '月份', 1, 0, 100, 1, 1, 0, 0, 1),
('RepTmp0214', 'N4', 2, '消费金额', 1, 4, 90, 1, 0, 1, 0, 1),
('RepTmp0214', 'N5', 2, '实收金额', 1, 5, 90, 1, 0, 1, 0, 1),
('RepTmp0302', 'T1', 1, '项目', 1, 0, 100, 0, 0, 0, 0, 1),
('RepTmp0302', 'N1', 2, '数值', 1, 1, 100, 0, 0, 0, 0, 1),
('RepTmp0304', 'C_Name', 1, '出品名称', 1, 1, 120, 1, 1, 0, 0, 1),
('RepTmp0304', 'sTotal', 2, '金额', 1, 3, 90, 1, 0, 1, 0, 1),
('RepTmp0304', 'MaoLi', 2, '毛利', 1, 6, 90, 1, 0, 1, 0, 1);
