-- The store stock view: one row per stock row of S_StoreSum with the store's and
-- the goods' codes, names and units, the stock in base units and its value at
-- the goods' Price per base unit. Goods and stores that no longer exist keep the
-- names the stock row was written with. Stock is kept in base units in Amount1;
-- what an older row still holds in a larger unit is shown converted into Amount1
-- at the goods' rate (a unit without a rate keeps its own column).
CREATE VIEW vwm_Store_Sum AS
SELECT S.Aut_ID,
       S.B_StoreAut_ID,
       COALESCE(T.S_ID, S.S_ID) AS S_ID,
       COALESCE(T.S_Name, S.S_Name) AS S_Name,
       S.B_GoodsAut_ID,
       COALESCE(G.C_ID, S.C_ID) AS C_ID,
       COALESCE(G.C_Name, S.C_Name) AS C_Name,
       G.CodeBar,
       G.JianPin,
       COALESCE(G.Unit1, S.Unit1) AS Unit1,
       S.Amount1
         + CASE WHEN COALESCE(G.Rate2, 0) <> 0 THEN ROUND(S.Amount2 * G.Rate2, 4) ELSE 0 END
         + CASE WHEN COALESCE(G.Rate3, 0) <> 0 THEN ROUND(S.Amount3 * G.Rate3, 4) ELSE 0 END AS Amount1,
       G.Unit2,
       CASE WHEN COALESCE(G.Rate2, 0) <> 0 THEN 0 ELSE S.Amount2 END AS Amount2,
       G.Unit3,
       CASE WHEN COALESCE(G.Rate3, 0) <> 0 THEN 0 ELSE S.Amount3 END AS Amount3,
       S.Amount1 + ROUND(S.Amount2 * COALESCE(G.Rate2, 0), 4) + ROUND(S.Amount3 * COALESCE(G.Rate3, 0), 4) AS BaseAmount,
       COALESCE(G.Price, 0) AS Price,
       ROUND((S.Amount1 + ROUND(S.Amount2 * COALESCE(G.Rate2, 0), 4) + ROUND(S.Amount3 * COALESCE(G.Rate3, 0), 4))
             * COALESCE(G.Price, 0), 4) AS Total,
       G.B_ChuPinTypeAut_ID AS B_GoodsTypeAut_ID
FROM S_StoreSum S
LEFT JOIN B_Store T ON T.Aut_ID = S.B_StoreAut_ID
LEFT JOIN B_ChuPin G ON G.Aut_ID = S.B_GoodsAut_ID;
