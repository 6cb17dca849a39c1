-- The client file of the learning set: the persons of the group T001, its
-- agreement, and two more members whose cards are bound (one stored-value card
-- with its opening row, one card without stored value).
INSERT INTO B_ClientList (B_ClientAut_ID, MName, Sex, ZW, CarNo, Tel)
  SELECT Aut_ID, '周经理', '男', '采购经理', '', '13500135001' FROM B_Client WHERE C_ID = 'T001';
INSERT INTO B_ClientList (B_ClientAut_ID, MName, Sex, ZW, CarNo, Tel)
  SELECT Aut_ID, '何秘书', '女', '行政秘书', '', '13500135002' FROM B_Client WHERE C_ID = 'T001';
INSERT INTO B_ClientXY (CAut_ID, XYNo, XYContent, TName, Pdiscount, Zdiscount, YMoney, isDate)
  SELECT Aut_ID, 'XY2024001', '年度宴请协议：包厢九折，酒水九五折，每月结账。', '包厢', 0.9, 0.95, 5000, 0
  FROM B_Client WHERE C_ID = 'T001';

INSERT INTO B_Client (C_ID, C_Name, iType, Sex, Mobile, CCIP, isCZ, VAut_ID, UseState, YMoney, disFAAut_ID)
  SELECT '89900001', '冯会员', 3, '男', '13300133005', 'MC89900001', 1, 2, '使用', 200, min(Aut_ID)
  FROM disFA WHERE disName = '会员九折';
INSERT INTO P_VIPMoney (VIP, CCIP, F_Name, F_ID, M_ID, CZTT, CMoney, MDate, Operator, Remark, XFID, XFDate)
  VALUES ('89900001', '89900001', '', '', '89900001', '制卡面值', 200, '2024-01-05 10:00:00', '系统管理员', '', '89900001',
          '2024-01-05 10:00:00');
INSERT INTO B_Client (C_ID, C_Name, iType, Sex, Mobile, CCIP, isCZ, VAut_ID, UseState, disFAAut_ID)
  SELECT '89900002', '卫会员', 3, '女', '13300133006', 'MC89900002', 0, 1, '挂失', min(Aut_ID)
  FROM disFA WHERE disName = '不打折';
