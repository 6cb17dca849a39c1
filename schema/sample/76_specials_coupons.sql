-- Learning set: a weekend lunch special and a few cash coupons (some handed out,
-- one redeemed, one void).
INSERT INTO B_MRTJ (B_ChuPinAut_ID, C_ID, C_Name, Unit, SPrice, TPrice, BeginDate, EndDate, BeginTime, EndTime,
                    isForever, Week1, Week2, Week3, Week4, Week5, Week6, Week7, Memo)
  SELECT Aut_ID, C_ID, C_Name, Unit1, UPrice1, 29.8, '2024-01-01', '2030-12-31',
         '1899-12-30 11:00:00', '1899-12-30 14:00:00', 1, 0, 0, 0, 0, 0, 1, 1, '周末午市特价'
  FROM B_ChuPin WHERE C_ID = '0208';

INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate, isUse, isOver, isFH, FHDate, Remark) VALUES
  ('QJ000001', '十元现金券', 10, '2024-01-01', '2030-12-31', 0, 0, 1, '2024-01-02 10:00:00', '开业赠送'),
  ('QJ000002', '十元现金券', 10, '2024-01-01', '2030-12-31', 0, 0, 1, '2024-01-02 10:00:00', '开业赠送'),
  ('QJ000003', '十元现金券', 10, '2024-01-01', '2030-12-31', 0, 0, 0, NULL, '开业赠送'),
  ('QJ000004', '五十元现金券', 50, '2024-01-01', '2030-12-31', 0, 0, 0, NULL, '会员活动'),
  ('QJ000005', '五十元现金券', 50, '2024-01-01', '2030-12-31', 1, 0, 1, '2024-01-02 10:00:00', '会员活动'),
  ('QJ000006', '五十元现金券', 50, '2024-01-01', '2030-12-31', 0, 1, 0, NULL, '印错作废');
