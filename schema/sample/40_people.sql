-- Learning set: staff departments and employees, a few guests and members.

INSERT INTO B_Department (DepID, DepName) VALUES ('01', '楼面部'), ('02', '厨房部'), ('03', '收银部');

INSERT INTO B_Employee (E_ID, E_Name, Sex, B_DepartMentChuPinAut_ID, isManger, isServer, isCS)
  SELECT e.eid, e.name, e.sex, (SELECT min(Aut_ID) FROM B_Department WHERE DepID = e.dep), e.mgr, e.srv, e.cs
  FROM (SELECT '001' AS eid, '王经理' AS name, '男' AS sex, '01' AS dep, 1 AS mgr, 0 AS srv, 0 AS cs
        UNION ALL SELECT '002', '李小红', '女', '01', 0, 1, 0
        UNION ALL SELECT '003', '张丽', '女', '01', 0, 1, 0
        UNION ALL SELECT '004', '陈明', '男', '01', 0, 1, 0
        UNION ALL SELECT '005', '赵芳', '女', '01', 1, 1, 0
        UNION ALL SELECT '006', '刘师傅', '男', '02', 1, 0, 1
        UNION ALL SELECT '007', '黄师傅', '男', '02', 0, 0, 1
        UNION ALL SELECT '008', '周敏', '女', '03', 0, 0, 0) e
  ORDER BY e.eid;

INSERT INTO B_Client (C_ID, C_Name, iType, aName, Sex, Tel, Mobile, LinkMan, isGZ, GZMoney) VALUES
  ('K001', '陈先生', 1, '老陈', '男', '020-87654321', '13800138001', '', 0, 0),
  ('K002', '林小姐', 1, '', '女', '', '13900139002', '', 0, 0),
  ('T001', '华南贸易公司', 2, '华南贸易', '', '020-88889999', '', '周经理', 1, 5000);
INSERT INTO B_Client (C_ID, C_Name, iType, Sex, Mobile, CCIP, YMoney, disFAAut_ID)
  SELECT '80000001', '吴会员', 3, '女', '13700137003', '80000001', 500, min(Aut_ID) FROM disFA WHERE disName = '会员九折';
-- Her card carries 500 of stored value; the balance is what the ledger sums to.
INSERT INTO P_VIPMoney (VIP, CCIP, F_Name, F_ID, M_ID, CZTT, CMoney, YMoney, MDate, Operator, Remark)
  VALUES ('80000001', '80000001', '', '', '20240101090000', '充值', 500, 500, '2024-01-01 09:00:00', '系统管理员', '开卡充值');
