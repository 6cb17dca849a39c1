-- Learning set: stored value with bonus rules, points with levels, a charge account.

INSERT INTO P_VIPMoneyCL (CLName, CMoney, SMoney, Remark) VALUES
  ('充100送10', 100, 10, ''),
  ('充300送40', 300, 40, ''),
  ('充500送80', 500, 80, '店庆活动');

-- One point per 10 spent; 100 points give the members' plan, 500 the guests' one.
UPDATE B_ClientRecordRule SET Total = 10, Record = 1;
INSERT INTO B_ClientRecordRuleDetail (Record, disFAAut_ID, disName, discount, Remark)
  SELECT 100, Aut_ID, disName, discount, '银卡' FROM disFA WHERE disName = '会员九折';
INSERT INTO B_ClientRecordRuleDetail (Record, disFAAut_ID, disName, discount, Remark)
  SELECT 500, Aut_ID, disName, discount, '金卡' FROM disFA WHERE disName = '贵宾八五折';

INSERT INTO B_Client (C_ID, C_Name, iType, Sex, Mobile, CCIP, RecordTotal, XFTotal, disFAAut_ID)
  SELECT '88000001', '孙会员', 3, '男', '13500135005', '88000001', 120, 1200, min(Aut_ID) FROM disFA WHERE disName = '会员九折';
INSERT INTO B_Client (C_ID, C_Name, iType, Sex, Mobile, CCIP, RecordTotal, XFTotal, disFAAut_ID)
  SELECT '88000002', '钱会员', 3, '女', '13400134006', '88000002', 30, 300, min(Aut_ID) FROM disFA WHERE disName = '不打折';

-- Opening face values, a recharge of 500 with its bonus, a payment.
INSERT INTO P_VIPMoney (VIP, CCIP, F_Name, F_ID, M_ID, CZTT, CMoney, YMoney, MDate, Operator, Remark, XFID, XFDate) VALUES
  ('88000001', '88000001', '', '', '88000001', '制卡面值', 100, NULL, '2024-02-01 09:00:00', '系统管理员', '', '88000001', '2024-02-01 09:00:00'),
  ('88000002', '88000002', '', '', '88000002', '制卡面值', 100, NULL, '2024-02-01 09:00:00', '系统管理员', '', '88000002', '2024-02-01 09:00:00'),
  ('88000001', '88000001', '', '', '20240210103000', '充值', 500, 600, '2024-02-10 10:30:00', '系统管理员', '现金充值', '', NULL),
  ('88000001', '88000001', '', '', '20240210103000-1', '充500送80', 80, 680, '2024-02-10 10:30:00', '系统管理员', '充值赠送', '20240210103000', NULL),
  ('88000001', '88000001', '', '', '20240220193000-1', '消费', -158, NULL, '2024-02-20 19:30:00', '周敏', '', 'SAMPLE-0220', NULL);
UPDATE B_Client SET YMoney = (SELECT COALESCE(SUM(CMoney), 0) FROM P_VIPMoney WHERE VIP = B_Client.C_ID)
  WHERE C_ID IN ('88000001', '88000002');

INSERT INTO B_ClientRecordUse (XYNo, XYDate, CAut_ID, UseRecord, XYContent, Operator)
  SELECT 'R20240215120000', '2024-02-15', Aut_ID, 20, '生日赠送积分', '系统管理员' FROM B_Client WHERE C_ID = '88000001';

-- The trading company's account: an opening adjustment and a repayment.
INSERT INTO C_GuaZhang (B_ClientAut_ID, C_ID, BNo, BDate, GDate, GType, IMoney, OMoney, SMoney, GMan, Way, Operator, Memo)
  SELECT Aut_ID, C_ID, 'GZ2024030001', '2024-03-01 09:00:00', '2024-03-01 09:00:00', '调整', 1800, 0, 1800, C_Name, '',
         '系统管理员', '上月挂账转入' FROM B_Client WHERE C_ID = 'T001';
INSERT INTO C_GuaZhang (B_ClientAut_ID, C_ID, BNo, BDate, GDate, GType, IMoney, OMoney, SMoney, GMan, Way, Operator, Memo)
  SELECT Aut_ID, C_ID, 'GZ2024031001', '2024-03-10 15:00:00', '2024-03-10 15:00:00', '回款', 0, 600, 1200, '周经理', '银行卡',
         '系统管理员', '' FROM B_Client WHERE C_ID = 'T001';
UPDATE B_Client SET GZTotal = 1200 WHERE C_ID = 'T001';
