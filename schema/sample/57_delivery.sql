-- Delivery: more common addresses and phone-book rows, and two delivery
-- employees (the surnames are seeded with the schema).
INSERT INTO B_Address (CAddress) VALUES ('滨江花园'), ('人民医院宿舍'), ('新华书店');
INSERT INTO B_AddressTel (CTel, CAddress) VALUES ('13900000003', '滨江花园5栋1102'), ('13900000004', '人民医院宿舍2栋301');
INSERT INTO B_Employee (E_ID, E_Name, Sex, isManger, isServer, isCS, isStop) VALUES
  ('S01', '送餐员小周', '男', 0, 0, 0, 0),
  ('S02', '送餐员小吴', '女', 0, 0, 0, 0);
