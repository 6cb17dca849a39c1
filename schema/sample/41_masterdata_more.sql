-- Learning set: vendors with their categories and areas, stores (each kitchen
-- draws from one), common delivery addresses and a phone book. Comes after the
-- departments of 40_people.sql, which the stores and kitchens name.
INSERT INTO B_VendorType (ID, TName) VALUES ('01', '蔬菜'), ('02', '肉类'), ('0201', '猪肉'), ('0202', '牛羊肉'),
  ('03', '水产'), ('04', '酒水饮料'), ('05', '干货调料');
INSERT INTO B_Area (ID, AName) VALUES ('01', '本市'), ('0101', '城区'), ('0102', '郊区'), ('02', '外地');

INSERT INTO B_Vendor (V_ID, V_Name, LName, Tel, Addr, B_VendorTypeAut_ID, B_AreaAut_ID)
  SELECT v.vid, v.name, v.man, v.tel, v.addr,
         (SELECT min(Aut_ID) FROM B_VendorType WHERE ID = v.tp), (SELECT min(Aut_ID) FROM B_Area WHERE ID = v.area)
  FROM (SELECT '001' AS vid, '绿源蔬菜批发' AS name, '周先生' AS man, '13800000001' AS tel, '农贸市场A区12号' AS addr, '01' AS tp, '0101' AS area
        UNION ALL SELECT '002', '鲜达肉联厂', '吴经理', '13800000002', '工业路88号', '0201', '0102'
        UNION ALL SELECT '003', '草原牛羊肉', '马先生', '13800000003', '北方市场5号', '0202', '02'
        UNION ALL SELECT '004', '海港水产', '林小姐', '13800000004', '渔港码头3号', '03', '0101'
        UNION ALL SELECT '005', '顺通酒水', '郑经理', '13800000005', '商贸城B座', '04', '0101'
        UNION ALL SELECT '006', '百味调料行', '孙先生', '13800000006', '南街17号', '05', '0102') v;

INSERT INTO B_Store (S_ID, S_Name, SAddr, B_DepartMentAut_ID)
  SELECT s.sid, s.name, s.addr, (SELECT min(Aut_ID) FROM B_Department WHERE DepID = s.dep)
  FROM (SELECT '01' AS sid, '总仓' AS name, '后院一楼' AS addr, '02' AS dep
        UNION ALL SELECT '02', '厨房仓', '厨房后间', '02'
        UNION ALL SELECT '03', '吧台仓', '吧台内', '01') s;

-- Each kitchen belongs to the kitchen department and draws from a store.
UPDATE B_DepartMentChuPin SET
  B_DepartMentAut_ID = (SELECT min(Aut_ID) FROM B_Department WHERE DepID = '02'),
  B_StoreAut_ID = (SELECT min(Aut_ID) FROM B_Store WHERE S_ID = '02')
  WHERE DepC_ID IN ('01', '02', '03');
UPDATE B_DepartMentChuPin SET
  B_DepartMentAut_ID = (SELECT min(Aut_ID) FROM B_Department WHERE DepID = '01'),
  B_StoreAut_ID = (SELECT min(Aut_ID) FROM B_Store WHERE S_ID = '03')
  WHERE DepC_ID = '04';

INSERT INTO B_Address (CAddress) VALUES ('幸福小区'), ('阳光花园'), ('科技大厦'), ('市政府大院'), ('第一中学');
INSERT INTO B_AddressTel (CTel, CAddress) VALUES ('13900000001', '幸福小区3栋201'), ('13900000002', '科技大厦1205');
