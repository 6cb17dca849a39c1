-- The head office's card server: what branches may do on the head office's
-- PostgreSQL database, which holds the members (B_Client) and the stored-value
-- ledger (P_VIPMoney). Not part of the normal installation; the head office runs
-- it once on its database, as the owner of the tables, after the schema is in:
--
--   psql -v ON_ERROR_STOP=1 -1 -d VaskDB101 -f schema/headoffice/cardserver.sql
--
-- and then for each branch (the role name and password are P_VIPSet.DUser and
-- DPwd of that branch; F_ID and F_Name are what its ledger rows will carry):
--
--   CREATE ROLE branch01 LOGIN PASSWORD '...';      -- scram-sha-256
--   CALL cardserver_grant_branch('branch01', '01', '一分店');
--
-- pg_hba.conf lets the branch roles in only over TLS with a password
-- ("hostssl VaskDB101 branch01 0.0.0.0/0 scram-sha-256").
--
-- A branch role can read the member columns the till needs and add ledger rows
-- through cardserver_pay and cardserver_cancel, nothing else. Both functions run
-- as their owner and take the branch (F_ID, F_Name) from the role that called
-- them, never from the caller's values.

-- Which branch each branch role stands for.
CREATE TABLE IF NOT EXISTS CardServerBranch (
  RoleName VARCHAR(63) PRIMARY KEY,
  F_ID VARCHAR(30) NOT NULL,
  F_Name VARCHAR(100) NOT NULL DEFAULT ''
);
REVOKE ALL ON CardServerBranch FROM PUBLIC;

-- Temporary tables: PostgreSQL lets every role (PUBLIC) make them, and a right
-- given to PUBLIC cannot be taken from one role alone. The branches need none
-- (their two functions make none), so PUBLIC loses the right, once; the roles
-- that had it then, other than branches, keep it by a grant of their own (the
-- head office's programs use temporary tables). A role of the head office made
-- later needs "GRANT TEMPORARY ON DATABASE ... TO ..." for its programs.
DO $$
DECLARE
  r RECORD;
BEGIN
  IF has_database_privilege('public', current_database(), 'TEMPORARY') THEN
    FOR r IN SELECT rolname FROM pg_roles
              WHERE NOT rolsuper AND rolname !~ '^pg_'
                AND rolname NOT IN (SELECT RoleName FROM CardServerBranch) LOOP
      EXECUTE format('GRANT TEMPORARY ON DATABASE %I TO %I', current_database(), r.rolname);
    END LOOP;
    EXECUTE format('REVOKE TEMPORARY ON DATABASE %I FROM PUBLIC', current_database());
  END IF;
END $$;

-- Card payments of the branches carry a key (bill number + "-" + k) in M_ID and
-- its round in MSeq: 1 the charge, 2 its cancellation, 3 a new charge, ...
-- The head office's own rows keep MSeq 0.
ALTER TABLE P_VIPMoney ADD COLUMN IF NOT EXISTS MSeq INTEGER NOT NULL DEFAULT 0;
ALTER TABLE P_VIPMoney DROP CONSTRAINT IF EXISTS CK_P_VIPMoney_Key;
ALTER TABLE P_VIPMoney ADD CONSTRAINT CK_P_VIPMoney_Key
  CHECK (MSeq = 0 OR (length(M_ID) BETWEEN 1 AND 20 AND F_ID <> ''));
CREATE UNIQUE INDEX IF NOT EXISTS UX_P_VIPMoney_Key ON P_VIPMoney (F_ID, M_ID, MSeq) WHERE MSeq > 0;
-- A branch's cancellation carries its charge's key: the installation's unique
-- entry numbers hold for the head office's own rows, branch rows by the key above.
DROP INDEX IF EXISTS UX_P_VIPMoney_M_ID;
CREATE UNIQUE INDEX UX_P_VIPMoney_M_ID ON P_VIPMoney (M_ID) WHERE M_ID <> '' AND MSeq = 0;
CREATE INDEX IF NOT EXISTS IX_B_Client_CCIP ON B_Client (CCIP);
CREATE INDEX IF NOT EXISTS IX_P_VIPMoney_VIP ON P_VIPMoney (VIP);

-- B_Client.YMoney is the sum of the member's ledger, whoever writes the ledger.
CREATE OR REPLACE FUNCTION cardserver_keep_balance() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
  IF TG_OP <> 'DELETE' THEN
    UPDATE B_Client SET YMoney = (SELECT COALESCE(SUM(CMoney), 0) FROM P_VIPMoney WHERE VIP = NEW.VIP)
     WHERE C_ID = NEW.VIP;
  END IF;
  IF TG_OP = 'DELETE' OR (TG_OP = 'UPDATE' AND OLD.VIP IS DISTINCT FROM NEW.VIP) THEN
    UPDATE B_Client SET YMoney = (SELECT COALESCE(SUM(CMoney), 0) FROM P_VIPMoney WHERE VIP = OLD.VIP)
     WHERE C_ID = OLD.VIP;
  END IF;
  RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS TR_P_VIPMoney_Balance ON P_VIPMoney;
CREATE TRIGGER TR_P_VIPMoney_Balance AFTER INSERT OR UPDATE OR DELETE ON P_VIPMoney
  FOR EACH ROW EXECUTE FUNCTION cardserver_keep_balance();

-- Takes p_amount from the one member whose card is p_card, under the calling
-- branch's key p_key. The card is the member whose inner code CCIP is p_card;
-- when no member has that inner code, the member without one whose card number
-- C_ID is p_card (as the till finds a paying card). Outcomes: 'ok' (charged),
-- 'repeated' (the key stands charged with the same member and amount: nothing
-- written), 'keyinuse' (the key stands charged otherwise), 'nomember',
-- 'several', 'notinuse' (the card is stopped or reported lost: UseState other
-- than '使用'), 'balance' (too little on the card), 'badinput', 'nobranch'.
-- balance: the member's balance.
CREATE OR REPLACE FUNCTION cardserver_pay(p_card TEXT, p_key TEXT, p_amount NUMERIC, p_bill TEXT, p_operator TEXT)
RETURNS TABLE (outcome TEXT, balance NUMERIC)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  br CardServerBranch%ROWTYPE;
  r RECORD;
  n INTEGER := 0;
  code TEXT;
  bal NUMERIC;
  state TEXT;
  last RECORD;
BEGIN
  SELECT * INTO br FROM CardServerBranch WHERE RoleName = session_user;
  IF NOT FOUND THEN
    RETURN QUERY SELECT 'nobranch'::TEXT, NULL::NUMERIC; RETURN;
  END IF;
  IF p_card IS NULL OR p_card = '' OR p_key IS NULL OR length(p_key) NOT BETWEEN 1 AND 20
     OR p_amount IS NULL OR p_amount <= 0 OR p_amount >= 1000000000000 OR scale(p_amount) > 4 THEN
    RETURN QUERY SELECT 'badinput'::TEXT, NULL::NUMERIC; RETURN;
  END IF;
  -- One call at a time per key of a branch; then the member's row.
  PERFORM pg_advisory_xact_lock(hashtextextended(br.F_ID || chr(31) || p_key, 0));
  FOR r IN SELECT C_ID, YMoney, UseState FROM B_Client WHERE CCIP = p_card ORDER BY Aut_ID FOR UPDATE LOOP
    n := n + 1;
    code := r.C_ID;
    bal := COALESCE(r.YMoney, 0);
    state := r.UseState;
  END LOOP;
  IF n = 0 THEN
    FOR r IN SELECT C_ID, YMoney, UseState FROM B_Client WHERE COALESCE(CCIP, '') = '' AND C_ID = p_card
              ORDER BY Aut_ID FOR UPDATE LOOP
      n := n + 1;
      code := r.C_ID;
      bal := COALESCE(r.YMoney, 0);
      state := r.UseState;
    END LOOP;
  END IF;
  IF n = 0 THEN
    RETURN QUERY SELECT 'nomember'::TEXT, NULL::NUMERIC; RETURN;
  ELSIF n > 1 THEN
    RETURN QUERY SELECT 'several'::TEXT, NULL::NUMERIC; RETURN;
  END IF;
  SELECT MSeq, VIP, CMoney INTO last FROM P_VIPMoney
   WHERE F_ID = br.F_ID AND M_ID = p_key AND MSeq > 0 ORDER BY MSeq DESC LIMIT 1;
  IF FOUND AND last.MSeq % 2 = 1 THEN
    IF last.VIP = code AND -last.CMoney = p_amount THEN
      RETURN QUERY SELECT 'repeated'::TEXT, bal;
    ELSE
      RETURN QUERY SELECT 'keyinuse'::TEXT, NULL::NUMERIC;
    END IF;
    RETURN;
  END IF;
  -- After the key's own answer: a charge that stands is reported as such even
  -- when the card has been stopped since.
  IF COALESCE(btrim(state), '') NOT IN ('', '使用') THEN
    RETURN QUERY SELECT 'notinuse'::TEXT, NULL::NUMERIC; RETURN;
  END IF;
  IF bal < p_amount THEN
    RETURN QUERY SELECT 'balance'::TEXT, bal; RETURN;
  END IF;
  INSERT INTO P_VIPMoney (VIP, CCIP, F_Name, F_ID, M_ID, MSeq, CZTT, CMoney, MDate, XFID, Operator)
  VALUES (code, code, br.F_Name, br.F_ID, p_key, COALESCE(last.MSeq, 0) + 1, '消费', -p_amount,
          LOCALTIMESTAMP(0), left(COALESCE(p_bill, ''), 30), left(COALESCE(p_operator, ''), 50));
  RETURN QUERY SELECT 'ok'::TEXT, (SELECT YMoney FROM B_Client WHERE C_ID = code ORDER BY Aut_ID LIMIT 1);
END $$;

-- Gives back the standing charge of the calling branch's key p_key (writes its
-- opposite row). Outcomes: 'ok', 'none' (nothing stands charged; balance: the
-- member's when the key was ever used), 'badinput', 'nobranch'.
CREATE OR REPLACE FUNCTION cardserver_cancel(p_key TEXT, p_operator TEXT)
RETURNS TABLE (outcome TEXT, balance NUMERIC)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  br CardServerBranch%ROWTYPE;
  last RECORD;
BEGIN
  SELECT * INTO br FROM CardServerBranch WHERE RoleName = session_user;
  IF NOT FOUND THEN
    RETURN QUERY SELECT 'nobranch'::TEXT, NULL::NUMERIC; RETURN;
  END IF;
  IF p_key IS NULL OR length(p_key) NOT BETWEEN 1 AND 20 THEN
    RETURN QUERY SELECT 'badinput'::TEXT, NULL::NUMERIC; RETURN;
  END IF;
  PERFORM pg_advisory_xact_lock(hashtextextended(br.F_ID || chr(31) || p_key, 0));
  SELECT * INTO last FROM P_VIPMoney
   WHERE F_ID = br.F_ID AND M_ID = p_key AND MSeq > 0 ORDER BY MSeq DESC LIMIT 1;
  IF NOT FOUND THEN
    RETURN QUERY SELECT 'none'::TEXT, NULL::NUMERIC; RETURN;
  END IF;
  IF last.MSeq % 2 = 0 THEN
    RETURN QUERY SELECT 'none'::TEXT, (SELECT YMoney FROM B_Client WHERE C_ID = last.VIP ORDER BY Aut_ID LIMIT 1);
    RETURN;
  END IF;
  PERFORM 1 FROM B_Client WHERE C_ID = last.VIP FOR UPDATE;
  INSERT INTO P_VIPMoney (VIP, CCIP, F_Name, F_ID, M_ID, MSeq, CZTT, CMoney, MDate, XFID, Operator)
  VALUES (last.VIP, last.CCIP, br.F_Name, br.F_ID, p_key, last.MSeq + 1, '消费', -last.CMoney,
          LOCALTIMESTAMP(0), last.XFID, left(COALESCE(p_operator, ''), 50));
  RETURN QUERY SELECT 'ok'::TEXT, (SELECT YMoney FROM B_Client WHERE C_ID = last.VIP ORDER BY Aut_ID LIMIT 1);
END $$;

REVOKE ALL ON FUNCTION cardserver_pay(TEXT, TEXT, NUMERIC, TEXT, TEXT) FROM PUBLIC;
REVOKE ALL ON FUNCTION cardserver_cancel(TEXT, TEXT) FROM PUBLIC;
REVOKE ALL ON FUNCTION cardserver_keep_balance() FROM PUBLIC;

-- Makes role p_role the branch p_fid / p_fname: the member columns the till
-- reads and the two functions, nothing more (no temporary tables either).
CREATE OR REPLACE PROCEDURE cardserver_grant_branch(p_role TEXT, p_fid TEXT, p_fname TEXT)
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
  IF p_fid IS NULL OR p_fid = '' THEN
    RAISE EXCEPTION 'a branch needs its code';
  END IF;
  EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %I', p_role);
  EXECUTE format('REVOKE CREATE ON SCHEMA public FROM %I', p_role);
  EXECUTE format('REVOKE TEMPORARY ON DATABASE %I FROM %I', current_database(), p_role);
  IF has_database_privilege(p_role, current_database(), 'TEMPORARY') THEN
    RAISE EXCEPTION 'role % may still make temporary tables (through PUBLIC or a role it belongs to)', p_role;
  END IF;
  EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), p_role);
  EXECUTE format('GRANT USAGE ON SCHEMA public TO %I', p_role);
  EXECUTE format('GRANT SELECT (Aut_ID, C_ID, C_Name, CCIP, CardPWD, UseState, B_EmployeeAut_ID, '
                 'disFAAut_ID, YMoney) ON B_Client TO %I', p_role);
  EXECUTE format('GRANT EXECUTE ON FUNCTION cardserver_pay(TEXT, TEXT, NUMERIC, TEXT, TEXT), '
                 'cardserver_cancel(TEXT, TEXT) TO %I', p_role);
  INSERT INTO CardServerBranch (RoleName, F_ID, F_Name) VALUES (p_role, p_fid, COALESCE(p_fname, ''))
  ON CONFLICT (RoleName) DO UPDATE SET F_ID = EXCLUDED.F_ID, F_Name = EXCLUDED.F_Name;
END $$;
REVOKE ALL ON PROCEDURE cardserver_grant_branch(TEXT, TEXT, TEXT) FROM PUBLIC;
