-- Learning set: the kitchen tickets reach a printer without any set-up. Every
-- kitchen prints on the CUPS queue "PDF" (the PDF printer of the desktop), and
-- every dish goes to its own kitchen on the first ticket format.
UPDATE B_DepartMentChuPin SET MPrint = 'PDF', SPrint = '';

INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, C_Name, MB_Aut_ID, MName, MRmark, MPrint)
  SELECT c.Aut_ID, c.C_ID, c.C_Name, k.Aut_ID, k.DepCName, '', '格式一'
  FROM B_ChuPin c JOIN B_DepartMentChuPin k ON k.Aut_ID = c.B_DepartMentChuPinAut_ID
  ORDER BY c.C_ID;
