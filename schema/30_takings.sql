-- The takings summary reads the bills paid in a period by their payment time.
CREATE INDEX IX_XFMaster_GathDate ON XFMaster (GathDate);

-- Lines the business-day opening still has something to mark (produced,
-- released, floor and table tickets, served in full). The opening's statements
-- repeat this WHERE word for word, so each day it reads the last day's lines
-- rather than a year of them.
CREATE INDEX IX_XFDetail_DayOpen ON XFDetail (XFMasterAut_ID)
  WHERE (isChuPin = 0 OR isPrint = 0 OR COALESCE(isDLPrint, 0) = 0 OR COALESCE(isPBPrint, 0) = 0 OR (ROUND((Amount - FeiAmount - TuiAmount), 4) > 0 AND (ChuPinAmount IS NULL OR ROUND(ChuPinAmount - (Amount - FeiAmount - TuiAmount), 4) <> 0)));
