-- Learning set: stock limits of a few materials (base units), so that the
-- analysis report lists a shortage and an overflow out of the sample's stock.
UPDATE B_ChuPin SET MinStoreSum = 10000 WHERE C_ID = '9001';
UPDATE B_ChuPin SET MinStoreSum = 100 WHERE C_ID = '9004';
UPDATE B_ChuPin SET MaxStoreSum = 50000 WHERE C_ID = '9005';
