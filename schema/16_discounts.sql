-- Category factors of the discount plans (the plans are in disFA).
CREATE TABLE disFADetail (
  Aut_ID %IDENTITY%,
  disFAAut_ID INTEGER NOT NULL,
  B_ChuPinTypeAut_ID INTEGER NOT NULL,
  ID VARCHAR(20) DEFAULT '',
  TName VARCHAR(50) DEFAULT '',
  Discount NUMERIC(19,4) NOT NULL DEFAULT 1
);
-- One factor per plan and category, so the view gives a dish one factor per plan.
CREATE UNIQUE INDEX UX_disFADetail_PlanType ON disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID);

-- The factor a plan gives each dish: the factor of the dish's own category.
-- A dish whose category has no row in the plan has no row here.
CREATE VIEW vwm_DisFA AS
SELECT F.disFAAut_ID AS disFAAut_ID, C.Aut_ID AS Expr1, F.Discount AS disCount,
       C.B_ChuPinTypeAut_ID AS B_ChuPinTypeAut_ID
FROM B_ChuPin C
INNER JOIN disFADetail F ON F.B_ChuPinTypeAut_ID = C.B_ChuPinTypeAut_ID;
