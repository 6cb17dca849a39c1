-- Learning set: the find fields of the store stock view (code, name, initials).
INSERT INTO RepQuery (ID, Field, ControlType, LName, Hint, iWidth, SOrder) VALUES ('FrmBaseStoreSum', 'C_ID', 1, '编号', 'C_ID like 【编号以所填内容开头', 90, 1);
INSERT INTO RepQuery (ID, Field, ControlType, LName, Hint, iWidth, SOrder) VALUES ('FrmBaseStoreSum', 'C_Name', 1, '名称', 'C_Name like 【名称以所填内容开头', 120, 2);
INSERT INTO RepQuery (ID, Field, ControlType, LName, Hint, iWidth, SOrder) VALUES ('FrmBaseStoreSum', 'JianPin', 1, '简拼', 'JianPin like 【简拼以所填内容开头', 80, 3);
