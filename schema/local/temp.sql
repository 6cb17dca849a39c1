-- tmp/Temp.db: branding of the installation.
CREATE TABLE DBOEM (
  Aut_ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Title VARCHAR(100) DEFAULT '',
  Version NUMERIC(19,4) DEFAULT 1,
  Company VARCHAR(100) DEFAULT '',
  About TEXT DEFAULT '',
  AboutImg BLOB,
  Http VARCHAR(255) DEFAULT ''
);
INSERT INTO DBOEM (Title, Version, Company, About, Http)
VALUES ('餐饮管理系统', 6.5, '', '餐饮管理系统：前台点菜、快餐外卖、厨房打印、库存与会员管理。', '');
