// The client file's writes: the save rules, deleting, binding a card, the
// persons of a group, and the in-memory filters of the list.
#include "CardRoutines.h"
#include "ClientFile.h"
#include "DbValues.h"
#include "Passwords.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <atomic>
#include <thread>

using namespace zq;
using namespace zq::members;
using zqtest::insertId;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::TestDb;
using zqtest::textOf;

namespace {

// Two members: M01 (card "CARD-A", one ledger row of 100) and M02 (no card, no
// ledger); a group G01 with one person.
struct Fixture {
    TestDb t;
    qint64 m01 = 0, m02 = 0, group = 0;
    // Becomes true only when every insert went through. A failed check inside a constructor would
    // not end the test, so each test using the fixture verifies this first.
    bool ok = false;
    Fixture()
    {
        if (!t.ok())
            return;
        Db &db = t.db();
        m01 = insertId(db, "INSERT INTO B_Client (C_ID, C_Name, iType, CCIP, YMoney) VALUES ('M01', '张三', 3, 'CARD-A', 100)"
                           "");
        m02 = insertId(db, "INSERT INTO B_Client (C_ID, C_Name, iType) VALUES ('M02', '李四', 3)");
        group = insertId(db, "INSERT INTO B_Client (C_ID, C_Name, iType) VALUES ('G01', '华南公司', 2)");
        // The chain stops at the first failure. The ledger row of 100 matches the balance given to
        // M01, and it refers to the member by code, not by Aut_ID.
        ok = m01 > 0 && m02 > 0 && group > 0
             && db.exec("INSERT INTO P_VIPMoney (VIP, CCIP, M_ID, CZTT, CMoney) VALUES ('M01', 'CARD-A', 'X1', '充值', 100)")
             && db.exec("INSERT INTO B_ClientList (B_ClientAut_ID, MName) VALUES (?, '周经理')", {group});
    }
    Db &db() { return t.db(); }
    int clients() { return intOf(db(), "SELECT COUNT(*) FROM B_Client"); }
};

// An edit names only the columns it changes, keyed by column name. An id of 0 stands for a client
// not yet stored.
ClientEdit edit(qint64 id, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    ClientEdit e;
    e.id = id;
    for (const auto &[k, v] : values)
        e.values.insert(QLatin1String(k), v);
    return e;
}

} // namespace

class TestClientFile : public QObject {
    Q_OBJECT

private slots:
    // Every rule refuses the whole batch: nothing of it is written.
    void saveRules_data()
    {
        // refusedRow is the index in the batch, counted from 0, with -1 for none. A harmless
        // change usually stands at 0, so the offending edit is expected at 1.
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("refusedRow");
        QTest::newRow("new, empty code") << "emptyCode" << "1169" << 1;
        QTest::newRow("new, empty name") << "emptyName" << "1170" << 1;
        QTest::newRow("new, code taken") << "codeTaken" << "1182" << 1;
        // The two new rows stand at 1 and 2. Neither code is in the database yet, so the second
        // one can only be refused by comparing the rows of the batch with each other.
        QTest::newRow("two new rows, one code") << "codeTwice" << "1182" << 2;
        QTest::newRow("stored, code changed to a taken one") << "renameTaken" << "1182" << 1;
        // M01 holds CARD-A and the new row asks for card-a, so the comparison must ignore case.
        QTest::newRow("card text held, other case") << "cardTaken" << "1173" << 1;
        // The ledger points to its card by code, so renaming M01 would part the member from his
        // entries.
        QTest::newRow("code of a card with ledger rows") << "renameLedger" << "1660" << 1;
        // Each row asks for a code the other still holds, yet the result has no duplicate.
        // Checking or writing the rows one at a time against the stored codes would refuse it
        // wrongly.
        QTest::newRow("code swap between two pending rows") << "swap" << "1029" << -1;
        QTest::newRow("new member") << "valid" << "1029" << -1;
    }
    void saveRules()
    {
        QFETCH(QString, which);
        QFETCH(QString, message);
        QFETCH(int, refusedRow);
        Fixture f;
        QVERIFY2(f.ok, qPrintable(f.t.error() + f.db().lastError()));
        // A harmless first change, so that a refusal must also keep it out.
        QList<ClientEdit> edits{edit(f.m02, {{"Tel", "020-1"}})};
        // The branches either append to the harmless change or assign a complete batch of their
        // own. The code of two blanks shows that blanks alone count as empty.
        if (which == "emptyCode")
            edits << edit(0, {{"C_ID", "  "}, {"C_Name", "王五"}, {"iType", 3}});
        else if (which == "emptyName")
            edits << edit(0, {{"C_ID", "M03"}, {"C_Name", ""}, {"iType", 3}});
        else if (which == "codeTaken")
            edits << edit(0, {{"C_ID", "M01"}, {"C_Name", "王五"}, {"iType", 3}});
        else if (which == "codeTwice")
            edits << edit(0, {{"C_ID", "M09"}, {"C_Name", "王五"}}) << edit(0, {{"C_ID", "M09"}, {"C_Name", "赵六"}});
        else if (which == "renameTaken")
            edits = {edit(f.group, {{"Tel", "1"}}), edit(f.m02, {{"C_ID", "G01"}})};
        else if (which == "cardTaken")
            edits << edit(0, {{"C_ID", "M03"}, {"C_Name", "王五"}, {"CCIP", "card-a"}});
        else if (which == "renameLedger")
            edits = {edit(f.m02, {{"Tel", "1"}}), edit(f.m01, {{"C_ID", "M11"}})};
        else if (which == "swap")
            edits = {edit(f.m02, {{"C_ID", "G01"}}), edit(f.group, {{"C_ID", "M02"}})};
        else
            edits << edit(0, {{"C_ID", "M03"}, {"C_Name", "王五"}, {"iType", 3}, {"GZMoney", "12.5"},
                              {"BirthDate", QDate(1990, 2, 3)}});

        const ClientResult r = ClientFile::save(f.db(), edits);
        QCOMPARE(r.messageId, message);
        QCOMPARE(r.row, refusedRow);
        Db &db = f.db();
        if (message != "1029") {
            QCOMPARE(f.clients(), 3);
            // In the cases that begin with M02's telephone number, that change is valid by itself.
            // Finding it absent shows that the refusal covers the whole batch and not just the
            // offending row.
            QCOMPARE(textOf(db, "SELECT COALESCE(Tel, '') FROM B_Client WHERE Aut_ID = ?", {f.m02}), QString());
            QCOMPARE(textOf(db, "SELECT C_ID FROM B_Client WHERE Aut_ID = ?", {f.m02}), QStringLiteral("M02"));
            QCOMPARE(textOf(db, "SELECT C_ID FROM B_Client WHERE Aut_ID = ?", {f.m01}), QStringLiteral("M01"));
            return;
        }
        if (which == "swap") {
            // Both codes have changed places, so the save got past the moment when the two rows
            // would have shared one.
            QCOMPARE(textOf(db, "SELECT C_ID FROM B_Client WHERE Aut_ID = ?", {f.m02}), QStringLiteral("G01"));
            QCOMPARE(textOf(db, "SELECT C_ID FROM B_Client WHERE Aut_ID = ?", {f.group}), QStringLiteral("M02"));
            return;
        }
        // The ids follow the order of the edits: first the updated M02, then the id the database
        // gave to the new member.
        QCOMPARE(r.ids.size(), 2);
        const qint64 added = r.ids.at(1);
        QCOMPARE(moneyOf(db, "SELECT GZMoney FROM B_Client WHERE Aut_ID = ?", {added}), zqtest::money("12.5"));
        // The edit did not name UseState, so this value was supplied for the new client and not by
        // the caller.
        QCOMPARE(textOf(db, "SELECT UseState FROM B_Client WHERE Aut_ID = ?", {added}), QStringLiteral("使用"));
        // The first card password is the code, scrambled.
        const QString pwd = textOf(db, "SELECT CardPWD FROM B_Client WHERE Aut_ID = ?", {added});
        // The code must not be stored as it stands, but unscrambling must return it, and verify
        // must accept it as the password in that form.
        QVERIFY(pwd != QStringLiteral("M03"));
        QCOMPARE(core::CardRoutines::ScramblePassword(pwd, false), QStringLiteral("M03"));
        QVERIFY(passwords::verify(pwd, QStringLiteral("M03")).ok);
        const auto rows = ClientFile::clients(db, ClientKind::Member);
        QVERIFY(rows);
        // The new member is expected last in the list. His birth date must come back as the same
        // calendar day that was saved.
        QCOMPARE(rows->last().value("BirthDate").toDate(), QDate(1990, 2, 3));
        // The list is read for display, so neither the password nor the photo column may be among
        // its values.
        QVERIFY(!rows->last().contains("CardPWD") && !rows->last().contains("photoimg"));
    }

    // A save writes the columns changed in the window, so what checkout wrote
    // meanwhile (balance, spending, points) stays.
    void saveKeepsWhatOthersWrote()
    {
        Fixture f;
        QVERIFY(f.ok);
        const auto rows = ClientFile::clients(f.db(), ClientKind::Member);
        QVERIFY(rows);
        // A second connection plays the checkout that writes after the window has read its rows.
        auto other = f.t.openAnother();
        QVERIFY(other->exec("UPDATE B_Client SET YMoney = 40, XFTotal = 60, RecordTotal = 6, CCIP = 'NEW' WHERE Aut_ID = ?",
                            {f.m01}));
        // Only the name is in the edit. A save that wrote the whole row as read before would bring
        // back the balance of 100 and CARD-A over the newer 40 and NEW.
        const ClientResult r = ClientFile::save(f.db(), {edit(f.m01, {{"C_Name", "张三丰"}})});
        QCOMPARE(r.messageId, QStringLiteral("1029"));
        const auto row = f.db().firstRow("SELECT C_Name, YMoney, XFTotal, RecordTotal, CCIP FROM B_Client WHERE Aut_ID = ?",
                                         {f.m01});
        QVERIFY(row && !row->isEmpty());
        QCOMPARE(row->value(0).toString(), QStringLiteral("张三丰"));
        QCOMPARE(Money::fromDb(row->value(1)), Money::fromInt(40));
        QCOMPARE(Money::fromDb(row->value(2)), Money::fromInt(60));
        QCOMPARE(Money::fromDb(row->value(3)), Money::fromInt(6));
        QCOMPARE(row->value(4).toString(), QStringLiteral("NEW"));
    }

    // A client whose card has ledger rows, or who has charge entries, stays
    // (he can be stopped); another goes with his persons and agreements alone.
    void remove_data()
    {
        // An empty message means the client was removed. "G01+charge" is the same group as G01
        // with one charge entry added, so the two rows differ only in what blocks the removal.
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("message");
        QTest::newRow("ledger rows") << "M01" << "1660";
        QTest::newRow("charge entries") << "G01+charge" << "1660";
        QTest::newRow("group with persons") << "G01" << "";
        QTest::newRow("plain member") << "M02" << "";
    }
    void remove()
    {
        QFETCH(QString, who);
        QFETCH(QString, message);
        Fixture f;
        QVERIFY(f.ok);
        Db &db = f.db();
        // Any name other than M01 and M02 means the group, which is how "G01+charge" gets its id.
        const qint64 id = who == "M01" ? f.m01 : who == "M02" ? f.m02 : f.group;
        if (who.endsWith("+charge"))
            QVERIFY(db.exec("INSERT INTO C_GuaZhang (B_ClientAut_ID, C_ID, GType, IMoney) VALUES (?, 'G01', '挂账', 50)", {id}));
        // Every case gets an agreement, so each one shows whether it goes or stays together with
        // its client.
        QVERIFY(db.exec("INSERT INTO B_ClientXY (CAut_ID, XYNo) VALUES (?, 'XY1')", {id}));
        const ClientResult r = ClientFile::remove(db, id);
        QCOMPARE(r.messageId, message);
        // One row is left after a refusal and none after a removal. The fixture has three clients,
        // so the total below is 3 or 2.
        const int left = message.isEmpty() ? 0 : 1;
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Client WHERE Aut_ID = ?", {id}), left);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_ClientXY WHERE CAut_ID = ?", {id}), left);
        QCOMPARE(f.clients(), 2 + left);
        if (who.startsWith("G01"))
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_ClientList"), left);
    }

    // Binding writes the card text (and the checked mark) and nothing else; a
    // text another client holds, whatever its case, is refused untouched.
    void bindCard_data()
    {
        // Text of blanks alone counts as empty and is refused. The other refusal must find M01's
        // card although the case differs.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("free text") << "CARD-B" << "1175";
        QTest::newRow("held by M01, other case") << "card-a" << "1173";
        QTest::newRow("empty") << "  " << "1176";
    }
    void bindCard()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture f;
        QVERIFY(f.ok);
        Db &db = f.db();
        // The last argument asks for the checked mark. It may be set only when the binding
        // succeeds, so after a refusal isShenHe is expected to be 0.
        const ClientResult r = ClientFile::bindCard(db, f.m02, text, true);
        QCOMPARE(r.messageId, message);
        const bool bound = message == "1175";
        QCOMPARE(textOf(db, "SELECT COALESCE(CCIP, '') FROM B_Client WHERE Aut_ID = ?", {f.m02}),
                 bound ? text : QString());
        QCOMPARE(intOf(db, "SELECT isShenHe FROM B_Client WHERE Aut_ID = ?", {f.m02}), bound ? 1 : 0);
        // M01's card text must remain exactly as written, including its case, even after a refused
        // attempt to take it.
        QCOMPARE(textOf(db, "SELECT CCIP FROM B_Client WHERE Aut_ID = ?", {f.m01}), QStringLiteral("CARD-A"));
        // Binding a client's own card again is no conflict.
        QCOMPARE(ClientFile::bindCard(db, f.m01, QStringLiteral("Card-A"), false).messageId, QStringLiteral("1175"));
    }

    // A chosen card password is stored hashed, only over the value checked.
    void cardPassword()
    {
        Fixture f;
        QVERIFY(f.ok);
        Db &db = f.db();
        // Gives M02 the kind of first password a new member receives: his own code, scrambled.
        const QString first = core::CardRoutines::ScramblePassword(QStringLiteral("M02"), true);
        QVERIFY(db.exec("UPDATE B_Client SET CardPWD = ? WHERE Aut_ID = ?", {first, f.m02}));
        // The third argument is the stored value the caller has checked, not a typed password. It
        // no longer matches the row here, so the change is refused and the next call still finds
        // the first password in place.
        QVERIFY(!ClientFile::setCardPassword(db, f.m02, QStringLiteral("stale"), QStringLiteral("8888")));
        QVERIFY(ClientFile::setCardPassword(db, f.m02, first, QStringLiteral("8888")));
        const QString stored = textOf(db, "SELECT CardPWD FROM B_Client WHERE Aut_ID = ?", {f.m02});
        // The new password replaces the scrambled form with a hash, so from here on it can be
        // verified but not turned back into text.
        QCOMPARE(passwords::classify(stored), passwords::StoredKind::Hash);
        QVERIFY(passwords::verify(stored, QStringLiteral("8888")).ok);
        QCOMPARE(intOf(db, "SELECT isShenHe FROM B_Client WHERE Aut_ID = ?", {f.m02}), 1);
    }

    // Two stations adding the same code, or binding one card text, at the same
    // moment: one wins, the other is told, never both.
    void twoStationsAtOnce_data()
    {
        QTest::addColumn<bool>("card");
        QTest::newRow("same new code") << false;
        QTest::newRow("same card text") << true;
    }
    void twoStationsAtOnce()
    {
        QFETCH(bool, card);
        Fixture f;
        QVERIFY(f.ok);
        // The threads get the connection parameters and not the fixture's Db, because a Qt
        // database connection may only be used in the thread that created it.
        const ConnectionParams params = f.t.params();
        // Whether the two writes really overlap depends on timing, so the race is run five times,
        // each with a fresh code from R0 to R4.
        for (int round = 0; round < 5; ++round) {
            const QString code = QStringLiteral("R%1").arg(round);
            // Both stations wait until this reaches 2, so the time spent connecting does not pull
            // the two writes apart.
            std::atomic<int> ready{0};
            QString results[2];
            // Each station writes only its own slot of results, and the slots are read after both
            // joins, so they need no lock.
            auto station = [&](int k) {
                Db db;
                if (!db.open(params)) {
                    results[k] = QStringLiteral("open");
                    return;
                }
                ++ready;
                while (ready.load() < 2)
                    std::this_thread::yield();
                // For a card, station 0 binds the text to the group and station 1 to M02. For a
                // code, both add a new client with the same C_ID.
                if (card)
                    results[k] = ClientFile::bindCard(db, k ? f.m02 : f.group, code, true).messageId;
                else
                    results[k] = ClientFile::save(db, {edit(0, {{"C_ID", code}, {"C_Name", "同时"}})}).messageId;
            };
            std::thread a(station, 0), b(station, 1);
            a.join();
            b.join();
            QStringList got{results[0], results[1]};
            // Either station may win, so the answers are sorted before the comparison. Exactly one
            // success and one refusal must appear, whichever thread was first.
            got.sort();
            QCOMPARE(got, card ? QStringList({"1173", "1175"}) : QStringList({"1029", "1182"}));
            // The answers alone could be wrong, so the rows are counted too: one holder in the
            // database, whichever kind of key was contested.
            if (card)
                QCOMPARE(intOf(f.db(), "SELECT COUNT(*) FROM B_Client WHERE CCIP = ?", {code}), 1);
            else
                QCOMPARE(intOf(f.db(), "SELECT COUNT(*) FROM B_Client WHERE C_ID = ?", {code}), 1);
        }
    }

    // The database itself holds a code and a card text to one client, whoever
    // writes the row; empty ones may repeat.
    void databaseKeepsKeysUnique_data()
    {
        // These inserts go straight to the table, past the checks in ClientFile, so a refusal can
        // only come from the database.
        QTest::addColumn<QString>("insert");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("taken code") << "INSERT INTO B_Client (C_ID, C_Name) VALUES ('M01', '重号')" << false;
        QTest::newRow("taken card, other case") << "INSERT INTO B_Client (C_ID, C_Name, CCIP) VALUES ('M09', '重卡', 'card-a')" << false;
        QTest::newRow("second empty code") << "INSERT INTO B_Client (C_ID, C_Name) VALUES ('', '散客')" << true;
        QTest::newRow("second client without card") << "INSERT INTO B_Client (C_ID, C_Name, CCIP) VALUES ('M09', '无卡', '')" << true;
    }
    void databaseKeepsKeysUnique()
    {
        QFETCH(QString, insert);
        QFETCH(bool, accepted);
        Fixture f;
        QVERIFY(f.ok);
        // Puts one empty code in the table beforehand, so the row with another empty code really
        // tests a repeat.
        QVERIFY(f.db().exec("INSERT INTO B_Client (C_ID, C_Name) VALUES ('', '散客一')"));
        const int before = f.clients();
        QCOMPARE(f.db().exec(insert), accepted);
        // The fixture's three clients and the one added above make 4 before the insert; an
        // accepted one makes 5 and a refused one leaves 4.
        QCOMPARE(f.clients(), before + (accepted ? 1 : 0));
    }

    // Persons of a group: one batch, one transaction.
    void persons()
    {
        Fixture f;
        QVERIFY(f.ok);
        Db &db = f.db();
        auto rows = ClientFile::persons(db, f.group);
        QVERIFY(rows && rows->size() == 1);
        const qint64 first = rows->first().value("Aut_ID").toLongLong();
        // a carries no id and is added; b takes the id of the stored person and changes him.
        ClientFile::PersonEdit a, b;
        a.values = {{"MName", "李秘书"}, {"Tel", "123"}};
        b.id = first;
        b.values = {{"MName", "周总"}, {"ZW", "经理"}};
        QCOMPARE(ClientFile::savePersons(db, f.group, {a, b}, {}).messageId, QStringLiteral("1029"));
        rows = ClientFile::persons(db, f.group);
        QVERIFY(rows && rows->size() == 2);
        // The stored person is listed first although his edit came second in the batch, so the
        // list does not follow the order of the edits.
        QCOMPARE(rows->at(0).value("MName").toString(), QStringLiteral("周总"));
        QCOMPARE(rows->at(1).value("Tel").toString(), QStringLiteral("123"));
        // A group id of 0 belongs to no stored client, so there is nothing to attach the persons
        // to and the save is refused.
        QCOMPARE(ClientFile::savePersons(db, 0, {a}, {}).messageId, QStringLiteral("1061"));
        // The last list holds ids to delete. With no edits beside it the call still succeeds, and
        // of the two persons the added one remains.
        QCOMPARE(ClientFile::savePersons(db, f.group, {}, {first}).messageId, QStringLiteral("1029"));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_ClientList"), 1);
    }

    // Search: typed text is literal (no wildcards), case ignored, empty fields
    // skipped, all filled fields must match; the use-state filter by equality.
    void filters_data()
    {
        // The texts are matched by position: code, then name, then mobile on the member page. A
        // list shorter than five is allowed, and missing fields are skipped like empty ones.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("useState");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing typed") << 3 << QStringList{"", "", "", "", ""} << "" << QStringList{"A%1", "b_2", "ab3"};
        QTest::newRow("code, case ignored") << 3 << QStringList{"a"} << "" << QStringList{"A%1", "ab3"};
        // In an SQL LIKE pattern % would match every row and _ any single character. Here each
        // finds only the one code that contains it.
        QTest::newRow("percent is a character") << 3 << QStringList{"%"} << "" << QStringList{"A%1"};
        QTest::newRow("underscore is a character") << 3 << QStringList{"_"} << "" << QStringList{"b_2"};
        // The letter a alone finds A%1 and ab3; the name narrows this to ab3, since both fields
        // must match.
        QTest::newRow("two fields joined by and") << 3 << QStringList{"a", "王"} << "" << QStringList{"ab3"};
        QTest::newRow("mobile on the member page") << 3 << QStringList{"", "", "139"} << "" << QStringList{"b_2"};
        QTest::newRow("use state") << 3 << QStringList{} << "停用" << QStringList{"b_2"};
        // With kind 1 the second field searches aName. The typed character occurs in no C_Name,
        // only in the alias of A%1, so a search by name would find nothing.
        QTest::newRow("guest page: alias second") << 1 << QStringList{"", "老"} << "" << QStringList{"A%1"};
    }
    void filters()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, texts);
        QFETCH(QString, useState);
        QFETCH(QStringList, expected);
        const QList<QVariantMap> rows{
            {{"C_ID", "A%1"}, {"C_Name", "张三"}, {"aName", "老张"}, {"Mobile", "138"}, {"UseState", "使用"}},
            {{"C_ID", "b_2"}, {"C_Name", "李四"}, {"Mobile", "139"}, {"UseState", "停用"}},
            {{"C_ID", "ab3"}, {"C_Name", "王五"}, {"Mobile", "137"}, {"UseState", "使用"}}};
        QStringList shown;
        // A row is shown only when it passes both filters. They work on rows held in memory, so
        // this test opens no database.
        for (const QVariantMap &r : rows)
            if (ClientFile::matchesSearch(r, ClientKind(kind), texts) && ClientFile::matchesUseState(r, useState))
                shown << r.value("C_ID").toString();
        QCOMPARE(shown, expected);
    }
};

ZQ_TEST_MAIN(TestClientFile)
#include "tst_db_clientfile.moc"
