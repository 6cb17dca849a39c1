-- The live database's first day: what every restaurant needs before it can take
-- an order and that it would otherwise have to type in first. The learning set
-- brings its own rows instead; a repair empties these tables before the old
-- database's rows arrive, so an upgraded database keeps its own.

-- Payment ways (储值卡 pays from a member card, 挂账 charges a client).
INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES
  ('01', '现金', 1), ('02', '银行卡', 1), ('03', '微信', 1), ('04', '支付宝', 1),
  ('05', '储值卡', 1), ('06', '挂账', 1), ('07', '代金券', 1);

-- The consumption way new tables take and the plan a bill starts with.
INSERT INTO B_XF (X_ID, XWay, XType, ZDXF, FWL, PerMoney, RoomMoney) VALUES ('01', '大厅消费', '正常消费', 0, 0, 0, 0);
INSERT INTO disFA (disName, discount, Remark) VALUES ('不打折', 1, '');

UPDATE S_Option SET XFAut_ID = (SELECT min(Aut_ID) FROM B_XF WHERE X_ID = '01'),
                    disFAAut_ID = (SELECT min(Aut_ID) FROM disFA WHERE disName = '不打折');
