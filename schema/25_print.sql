-- Print template catalogue: one row per template file of rep/<Tag>/. The dialog
-- "打印设置" keeps the rows in step with the folder; printing without a choice
-- takes the tag's first row with isDefault = 1.
CREATE TABLE B_MPrint (
  Aut_ID %IDENTITY%,
  FileName VARCHAR(100) NOT NULL DEFAULT '',
  FileTitle VARCHAR(100) DEFAULT '',
  Tag INTEGER NOT NULL DEFAULT 0,
  isDefault SMALLINT NOT NULL DEFAULT 0,
  isSys SMALLINT NOT NULL DEFAULT 0,
  MiNode INTEGER DEFAULT 0
);
CREATE INDEX IX_B_MPrint_Tag ON B_MPrint (Tag);

-- The templates shipped under resources/rep/<tag>/ (checkout notes).
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('9971.rmf', '消费单', 997, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('9981.rmf', '挂账单', 998, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('9991.rmf', '收款单', 999, 1, 1, 0);
-- Lists of the daily specials and cash coupons (rep/5102/, rep/5103/).
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('51021.rmf', '每日特价', 5102, 1, 1, 0);
INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys, MiNode) VALUES ('51031.rmf', '现金券', 5103, 1, 1, 0);
