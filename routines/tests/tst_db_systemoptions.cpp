// Saving the options: the options row, the numbering rules and a pending shift
// row go in together or not at all; shifts posted on their own.
#include "BusinessShifts.h"
#include "Db.h"
#include "DbValues.h"
#include "SystemOptions.h"
#include "TestDb.h"
#include "ZqTest.h"

using namespace zq;
using namespace zq::core;
using zqtest::intOf;
using zqtest::textOf;
using zqtest::TestDb;

namespace {

// Both halves of what save() writes back. The tests change single entries of a loaded copy and
// hand the whole copy over, so anything untouched is saved with the value it was loaded with.
struct Loaded {
    QVariantMap row;
    QList<SystemOptions::Rule> rules;
};

// The row is read first; if that fails the rules are not read at all and l->rules stays as it was.
bool loadAll(Db &db, Loaded *l)
{
    return SystemOptions::loadRow(db, &l->row) && SystemOptions::loadRules(db, &l->rules);
}

// The options row with both default schemes, as an installation has it after
// its first start.
bool withDefaults(Db &db)
{
    // RETURNING hands back the generated keys that S_Option has to point at. If either insert
    // fails its result is empty and the update is not run. The update has no WHERE, as the tests
    // work with a single options row.
    const auto xf = db.scalar("INSERT INTO B_XF (X_ID, XWay, XType) VALUES ('00', '默认消费', '正常消费') RETURNING Aut_ID");
    const auto fa = db.scalar("INSERT INTO disFA (disName, discount) VALUES ('不折扣', 1) RETURNING Aut_ID");
    return xf && fa
        && db.exec("UPDATE S_Option SET XFAut_ID = ?, disFAAut_ID = ?, BeginDate = '2024-05-01', EndDate = '2024-05-31'",
                   {xf->toInt(), fa->toInt()});
}

// Gives -1 when no rule has this bill type. The callers use the result directly as an index, so
// the rule must exist; loadsWhatTheEditorShows checks that for XFMaster.
int ruleIndex(const QList<SystemOptions::Rule> &rules, const QString &billType)
{
    for (int i = 0; i < rules.size(); ++i)
        if (rules[i].billType == billType)
            return i;
    return -1;
}

} // namespace

// Each test, and each data row, builds its own TestDb, so no test relies on rows that another one
// left behind.
class TestSystemOptions : public QObject {
    Q_OBJECT

private slots:
    void loadsWhatTheEditorShows()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(withDefaults(t.db()));
        QVERIFY(t.db().exec("UPDATE S_Option SET CompanyName = '海港酒家', isClearRoom = 1, orderHour = 1.5"));
        Loaded l;
        QVERIFY(loadAll(t.db(), &l));
        QCOMPARE(l.row.value("CompanyName").toString(), QStringLiteral("海港酒家"));
        QCOMPARE(l.row.value("isClearRoom").toBool(), true);
        // Compared as text, so a value that came back padded, such as 1.50, would fail here.
        QCOMPARE(l.row.value("orderHour").toString(), QStringLiteral("1.5"));
        QCOMPARE(l.row.value("EndDate").toDate(), QDate(2024, 5, 31));
        QVERIFY(SystemOptions::checkRow(l.row).ok());   // an installation's row passes its own checks
        QVERIFY(ruleIndex(l.rules, "XFMaster") >= 0);
    }

    void savesRowRulesAndPendingShiftTogether()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(withDefaults(t.db()));
        Loaded l;
        QVERIFY(loadAll(t.db(), &l));
        l.row["CompanyName"] = QStringLiteral("新名称");
        // The edits arrive in different types: a number, a bool and a number typed as text. Each
        // has to land correctly in its column, which is why "20" is compared as money further
        // down.
        l.row["refreshTime"] = 45;
        l.row["isClearRoom"] = true;
        l.row["orderOverMinuter"] = QStringLiteral("20");
        const int xf = ruleIndex(l.rules, "XFMaster");
        l.rules[xf].prefix = QStringLiteral("XS");
        l.rules[xf].length = 6;
        // The leading 0 is the key of a shift that has not been stored yet. By the clock the end,
        // 02:00, lies before the begin, 22:00; the limit 次日 marks the shift as running into the
        // next day.
        SystemOptions::Shift shift{0, QStringLiteral("次日"), QStringLiteral("04"), QStringLiteral("夜宵"),
                                   QStringLiteral("22:00"), QStringLiteral("02:00"), QStringLiteral("22:30"),
                                   QStringLiteral("通宵")};

        const auto r = SystemOptions::save(t.db(), l.row, l.rules, &shift);
        // A refusal fills problem and a database failure fills error, so the two are joined to
        // show whichever one is set.
        QVERIFY2(r.ok(), qPrintable(r.error + r.problem.messageId));
        QCOMPARE(textOf(t.db(), "SELECT CompanyName FROM S_Option"), QStringLiteral("新名称"));
        QCOMPARE(intOf(t.db(), "SELECT refreshTime FROM S_Option"), 45);
        QCOMPARE(intOf(t.db(), "SELECT isClearRoom FROM S_Option"), 1);
        QCOMPARE(zqtest::moneyOf(t.db(), "SELECT orderOverMinuter FROM S_Option"), zqtest::money("20"));
        QCOMPARE(textOf(t.db(), "SELECT Prex FROM D_BID WHERE BillType = 'XFMaster'"), QStringLiteral("XS"));
        QCOMPARE(intOf(t.db(), "SELECT iLen FROM D_BID WHERE BillType = 'XFMaster'"), 6);
        // save() writes the new key back through the pointer, and the queries below find the row
        // by it.
        QVERIFY(shift.autId > 0);
        QCOMPARE(textOf(t.db(), "SELECT B_Type FROM B_BC WHERE Aut_ID = ?", {shift.autId}), QStringLiteral("次日"));
        QCOMPARE(textOf(t.db(), "SELECT B_ID FROM B_BC WHERE Aut_ID = ?", {shift.autId}), QStringLiteral("04"));

        // The readers of the shifts see the times the editor wrote.
        QString begin, end, order;
        // The same stored times are read in two forms: this reader gives them with seconds,
        // 22:00:00, while loadShifts gives the editor's form, 22:00.
        QVERIFY(BusinessShifts::GetBusinessShiftTimes(t.db(), shift.autId, begin, end, order));
        QCOMPARE(begin, QStringLiteral("22:00:00"));
        QCOMPARE(end, QStringLiteral("02:00:00"));
        QCOMPARE(order, QStringLiteral("22:30:00"));
        QList<SystemOptions::Shift> back;
        QVERIFY(SystemOptions::loadShifts(t.db(), &back));
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0].begin, QStringLiteral("22:00"));
        QCOMPARE(back[0].remark, QStringLiteral("通宵"));
    }

    // A refusal or a database failure anywhere leaves all three as they were.
    void failureSavesNothing_data()
    {
        // Each row names one fault. Everything else in the save is valid, so only that fault can
        // stop it.
        QTest::addColumn<QString>("fault");
        QTest::newRow("refused shift time") << "shift time";
        QTest::newRow("refused rule length") << "rule length";
        QTest::newRow("refused number") << "number";
        QTest::newRow("shift table fails") << "shift table";
    }
    void failureSavesNothing()
    {
        QFETCH(QString, fault);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(withDefaults(t.db()));
        Loaded l;
        QVERIFY(loadAll(t.db(), &l));
        // This edit and the prefix below are acceptable on their own. If the parts were saved
        // separately, one of them would show up in the tables afterwards.
        l.row["CompanyName"] = QStringLiteral("不该保存");
        const int xf = ruleIndex(l.rules, "XFMaster");
        l.rules[xf].prefix = QStringLiteral("NO");
        SystemOptions::Shift shift{0, QStringLiteral("当天"), QString(), QStringLiteral("早市"), QStringLiteral("07:00"),
                                   QStringLiteral("10:00"), QString(), QString()};
        if (fault == "shift time")
            shift.end = QStringLiteral("10点");
        else if (fault == "rule length")
            l.rules[ruleIndex(l.rules, "C_Order")].length = 0;
        else if (fault == "number")
            l.row["DLRefreshTime"] = 500;
        else   // the last write of the transaction fails
            QVERIFY(t.db().execRaw("DROP TABLE B_BC"));

        const auto r = SystemOptions::save(t.db(), l.row, l.rules, &shift);
        QVERIFY(!r.ok());
        // Only the dropped table is a database failure with text in error. The three refusals
        // leave error empty.
        QCOMPARE(fault == "shift table", !r.error.isEmpty());
        // The key must stay 0, or the next post of this shift would take it for a stored one and
        // try to update a row that was never written.
        QCOMPARE(shift.autId, 0);
        QCOMPARE(textOf(t.db(), "SELECT CompanyName FROM S_Option"), QString());
        QCOMPARE(textOf(t.db(), "SELECT Prex FROM D_BID WHERE BillType = 'XFMaster'"), QStringLiteral("XF"));
        // In the shift table case B_BC is gone, so there is nothing to count.
        if (fault != "shift table")
            QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_BC"), 0);
        // The failed save must also end its transaction, or later work on this connection would
        // run inside it.
        QCOMPARE(t.db().transactionDepth(), 0);
    }

    // Only the editor's own columns are written: an unknown key in the row
    // never reaches the statement.
    void onlyKnownColumnsAreWritten()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(withDefaults(t.db()));
        Loaded l;
        QVERIFY(loadAll(t.db(), &l));
        // The key is a piece of an assignment list. Were keys copied into the UPDATE as they come,
        // CompanyName would become 'x'. L_ID is a real column, but not one the editor saves.
        l.row["CompanyName = 'x', itVerson"] = 9;
        l.row["L_ID"] = QStringLiteral("B9");
        // A null shift means none is pending; the row and the rules are still saved.
        const auto r = SystemOptions::save(t.db(), l.row, l.rules, nullptr);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(textOf(t.db(), "SELECT L_ID FROM S_Option"), QString());
        QCOMPARE(textOf(t.db(), "SELECT CompanyName FROM S_Option"), QString());
    }

    void postedShifts()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // One shift object runs through the whole test: posted as new, changed, refused and then
        // deleted by its key.
        SystemOptions::Shift s{0, QStringLiteral("别的"), QStringLiteral("01"), QStringLiteral("午市"),
                               QStringLiteral("10:30"), QStringLiteral("14:00"), QString(), QString()};
        QVERIFY(SystemOptions::postShift(t.db(), &s).ok());
        QVERIFY(s.autId > 0);
        // A limit that is neither text is taken as "当天".
        QCOMPARE(textOf(t.db(), "SELECT B_Type FROM B_BC WHERE Aut_ID = ?", {s.autId}), QStringLiteral("当天"));
        // An order time left empty is stored as NULL, not as an empty string.
        QVERIFY(intOf(t.db(), "SELECT COUNT(*) FROM B_BC WHERE OrderDate IS NULL") == 1);

        // The key from the first post is still set, so this post updates that row and the count
        // stays at 1.
        s.name = QStringLiteral("中午");
        s.end = QStringLiteral("14:30");
        QVERIFY(SystemOptions::postShift(t.db(), &s).ok());
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_BC"), 1);
        QCOMPARE(textOf(t.db(), "SELECT B_Name FROM B_BC"), QStringLiteral("中午"));

        // Hour 25 does not exist, so the post is refused with a message id. The stored begin stays
        // 10:30 although the object now holds 25:00.
        s.begin = QStringLiteral("25:00");
        QCOMPARE(SystemOptions::postShift(t.db(), &s).problem.messageId, QStringLiteral("1567"));
        QList<SystemOptions::Shift> back;
        QVERIFY(SystemOptions::loadShifts(t.db(), &back));
        // value(0) gives an empty shift for an empty list, so a missing row fails the comparison
        // instead of reading past the end.
        QCOMPARE(back.value(0).begin, QStringLiteral("10:30"));

        QVERIFY(SystemOptions::deleteShift(t.db(), s.autId));
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_BC"), 0);
    }
};

ZQ_TEST_MAIN(TestSystemOptions)
#include "tst_db_systemoptions.moc"
