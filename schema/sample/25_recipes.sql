-- Learning set: raw materials (category 07, held in stock) and the recipes of
-- some dishes. Amounts are per portion in the line's unit.
INSERT INTO B_ChuPinType (ID, TName, CBOrder, isMertic) VALUES ('07', '原料', 15, 1);

INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, B_ChuPinTypeAut_ID, Unit1, Unit2, Rate2, Unit3, Rate3, Price, isMertic, isStore)
  SELECT m.cid, m.name, m.py, (SELECT min(Aut_ID) FROM B_ChuPinType WHERE ID = '07'),
         m.u1, m.u2, m.r2, m.u3, m.r3, m.cost, 1, 1
  FROM (SELECT '9001' AS cid, '黄瓜' AS name, 'HG' AS py, '克' AS u1, '斤' AS u2, 500 AS r2, '箱' AS u3, 10000 AS r3, 0.006 AS cost
        UNION ALL SELECT '9002', '鸡胸肉', 'JXR', '克', '斤', 500, '', 0, 0.03
        UNION ALL SELECT '9003', '猪里脊', 'ZLJ', '克', '斤', 500, '', 0, 0.04
        UNION ALL SELECT '9004', '嫩豆腐', 'NDF', '块', '箱', 40, '', 0, 1.5
        UNION ALL SELECT '9005', '大米', 'DM', '克', '袋', 25000, '', 0, 0.005
        UNION ALL SELECT '9006', '花生米', 'HSM', '克', '斤', 500, '', 0, 0.02
        UNION ALL SELECT '9007', '干辣椒', 'GLJ', '克', '', 0, '', 0, 0.05) m;

INSERT INTO B_ChuPinBOM (CAut_ID, B_ChuPinAut_ID, G_ID, G_Name, G_Unit, Amount)
  SELECT (SELECT min(Aut_ID) FROM B_ChuPin WHERE C_ID = r.dish),
         (SELECT min(Aut_ID) FROM B_ChuPin WHERE C_ID = r.mat),
         r.mat, (SELECT min(C_Name) FROM B_ChuPin WHERE C_ID = r.mat), r.unit, r.amount
  FROM (SELECT '0101' AS dish, '9001' AS mat, '克' AS unit, 300 AS amount
        UNION ALL SELECT '0207', '9002', '斤', 0.5
        UNION ALL SELECT '0207', '9006', '克', 50
        UNION ALL SELECT '0207', '9007', '克', 10
        UNION ALL SELECT '0208', '9003', '克', 250
        UNION ALL SELECT '0209', '9004', '块', 1
        UNION ALL SELECT '0401', '9005', '克', 150) r;

-- Find fields of the dish browser (code, name, initials).
INSERT INTO RepQuery (ID, Field, ControlType, LName, Hint, iWidth, SOrder) VALUES ('FrmBaseListChuPin', 'C_ID', 1, '编号', 'C_ID like 【编号以所填内容开头', 90, 1);
INSERT INTO RepQuery (ID, Field, ControlType, LName, Hint, iWidth, SOrder) VALUES ('FrmBaseListChuPin', 'C_Name', 1, '名称', 'C_Name like 【名称以所填内容开头', 120, 2);
INSERT INTO RepQuery (ID, Field, ControlType, LName, Hint, iWidth, SOrder) VALUES ('FrmBaseListChuPin', 'JianPin', 1, '简拼', 'JianPin like 【简拼以所填内容开头', 80, 3);
