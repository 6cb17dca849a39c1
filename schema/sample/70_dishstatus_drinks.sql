-- Learning set: a sold-out soup, two limited dim sum, two commissioned wines,
-- and two guests' accounts of stored drinks (one bottle already taken out).
UPDATE B_ChuPin SET isGQ = 1, GQTime = %NOW% WHERE C_ID = '0302';
UPDATE B_ChuPin SET isXL = 1, XlAmount = 30, ysAmount = 12 WHERE C_ID = '0404';
UPDATE B_ChuPin SET isXL = 1, XlAmount = 20, ysAmount = 0 WHERE C_ID = '0410';
UPDATE B_ChuPin SET isTC = 1, TCTotal = 20 WHERE C_ID = '0504';
UPDATE B_ChuPin SET isTC = 1, TCTotal = 5 WHERE C_ID = '0506';

INSERT INTO C_JSCF (JID, JMan, Tel, JMemo, JDate, operator) VALUES
  ('CJ0001', '陈先生', '13800138001', '常客', '2024-03-02 20:15:00', '系统管理员'),
  ('CJ0002', '华南贸易公司', '020-88886666', '', '2024-03-05 21:40:00', '系统管理员');
INSERT INTO C_JSCFDetail (C_JSCFAut_ID, JSContent, CFDate, KDateNum, COperator, Status, QZDate, QOperator, Remark)
  SELECT (SELECT min(Aut_ID) FROM C_JSCF WHERE JID = 'CJ0001'), '五粮液 半瓶', CAST('2024-03-02 20:20:00' AS %DATETIME%), 15, '李小红', '存放', NULL, '', '';
INSERT INTO C_JSCFDetail (C_JSCFAut_ID, JSContent, CFDate, KDateNum, COperator, Status, QZDate, QOperator, Remark)
  SELECT (SELECT min(Aut_ID) FROM C_JSCF WHERE JID = 'CJ0002'), '长城干红 2瓶', CAST('2024-03-05 21:45:00' AS %DATETIME%), 30, '周敏', '存放', NULL, '', '';
INSERT INTO C_JSCFDetail (C_JSCFAut_ID, JSContent, CFDate, KDateNum, COperator, Status, QZDate, QOperator, Remark)
  SELECT (SELECT min(Aut_ID) FROM C_JSCF WHERE JID = 'CJ0002'), '绍兴花雕 1坛', CAST('2024-03-05 21:45:00' AS %DATETIME%), 15, '周敏', '已取', CAST('2024-03-12 19:05:00' AS %DATETIME%), '周敏', '客人带走';
