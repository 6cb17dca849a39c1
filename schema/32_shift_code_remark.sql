-- Business shifts carry a code and a remark, edited with the options.
ALTER TABLE B_BC ADD COLUMN B_ID VARCHAR(50) DEFAULT '';
ALTER TABLE B_BC ADD COLUMN Remark VARCHAR(100) DEFAULT '';
