/*
 * Audits or reverses a stock bill through the common object and checks the messages shown, the
 * result and what the bill then has stored. For each data row a fresh database gets a bill saved
 * through StockBills, which is then audited beforehand or has a table taken away, as the row asks.
 * The rights of operator 7 follow, and TCanYinPublic posts the bill over a second connection to
 * the same database. The recording messenger is installed just around that call, so nothing from
 * the preparation is recorded.
 */
#include "CanYinPublic.h"
#include "DM.h"
#include "Messages.h"
#include "Messenger.h"
#include "RecordingMessenger.h"
#include "StockBills.h"
#include "TestDb.h"
#include "ZqTest.h"

#include "Clock.h"

using namespace zq;
using namespace zq::core;
using namespace zq::stock;
using zqtest::TestDb;

namespace {
// Takes the expected text from the program's own message table, so rewording a message does not
// break the test.
QString text(const char *id)
{
    return Messages::getLanguageText(QStringLiteral("china"), QString::fromLatin1(id));
}
} // namespace

// What the common object shows when a stock bill is audited or reversed.
class TestPostStock : public QObject {
    Q_OBJECT

    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(9, 0))};

private slots:
    // An empty kase is a saved, unaudited bill. Success shows one message, 1053 or 1055; a failed
    // posting shows the reason and then 1054 or 1056; a missing right shows 1064 alone.
    void messages_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("kase");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<QString>("lastId");   // numbered message shown last
        QTest::addColumn<bool>("withText");    // a refusal or error text before it
        QTest::newRow("audit") << 2 << "" << 1 << true << "1053" << false;
        QTest::newRow("kitchen audit") << 10 << "" << 1 << true << "1053" << false;
        QTest::newRow("audit twice") << 2 << "audited" << 1 << false << "1054" << true;
        QTest::newRow("reversal") << 2 << "audited" << 2 << true << "1055" << false;
        QTest::newRow("reversal of an unaudited bill") << 2 << "" << 2 << false << "1056" << true;
        QTest::newRow("other mode takes the reversal texts") << 2 << "" << 3 << false << "1056" << true;
        QTest::newRow("database error") << 2 << "broken" << 1 << false << "1054" << true;
        QTest::newRow("no audit right") << 2 << "noaudit" << 1 << false << "1064" << false;
        QTest::newRow("no reversal right") << 10 << "noreversal" << 2 << false << "1064" << false;
    }
    void messages()
    {
        QFETCH(int, kind);
        QFETCH(QString, kase);
        QFETCH(int, mode);
        QFETCH(bool, posted);
        QFETCH(QString, lastId);
        QFETCH(bool, withText);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(db.exec("UPDATE D_BID SET isUse = 1 WHERE BillType LIKE 'BillMaster%'"));
        const auto store = db.firstRow("INSERT INTO B_Store (S_ID, S_Name) VALUES ('91', '总仓') RETURNING Aut_ID");
        const auto goods = db.firstRow("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, Price, isStore) "
                                       "VALUES ('G1', '面粉', '斤', 3, 1) RETURNING Aut_ID");
        QVERIFY(store && goods);
        StockBills svc(db, clock);
        StockBill b = svc.newBill(kind, "O'Brien");
        b.storeId = b.storeIdO = store->value(0).toLongLong();
        StockBills::AddGoodsLine(b, *svc.goodsById(goods->value(0).toLongLong()), Money::fromInt(5), Money(), Money(), false);
        QVERIFY(svc.save(b, RightSave, "1").ok);
        // Audits through the service with a callback that grants everything, so this step does not
        // depend on the rights entered for operator 7 below.
        if (kase == "audited")
            QVERIFY(svc.post(b.bno, 1, "x", [](int) { return 0xFFFF; }).posted());
        // Must come after the bill is saved; from here on a posting runs into a database error.
        if (kase == "broken")
            QVERIFY(db.execRaw("ALTER TABLE S_StoreSum RENAME TO S_StoreSum_gone"));

        // Operator 7 holds one rights row for the kind's module.
        const int tag = StockBillKinds::byKind(kind)->moduleTag;
        // The rights row takes its BID from the module with the kind's tag. "noaudit" puts 0 into
        // bShenHe and "noreversal" 0 into bRed, while the other right stays 1.
        QVERIFY(db.exec("UPDATE B_Model SET isRight = 1 WHERE Tag = ?", {tag}));
        QVERIFY(db.exec("INSERT INTO B_UMRight (U_ID, BID, bBrower, bShenHe, bRed) "
                        "SELECT 7, BID, 1, ?, ? FROM B_Model WHERE Tag = ?",
                        {kase == "noaudit" ? 0 : 1, kase == "noreversal" ? 0 : 1, tag}));

        TDM dm;
        QVERIFY(dm.DBCon.open(t.params()));
        // Uses the same fixed clock as the service, so both work at the same date and time.
        TCanYinPublic pub(&dm, &clock);
        pub.OperatorId = "7";
        pub.OperatorName = "O'Brien";
        zqtest::RecordingMessenger rec;
        Messenger::install(&rec);
        const bool ok = kind == 10 ? pub.PostKitchenStockProcedure(b.bno, mode) : pub.PostStockProcedure(b.bno, mode);
        // rec is local, so the messenger must not keep pointing to it.
        Messenger::install(nullptr);

        QCOMPARE(ok, posted);
        QVERIFY(!rec.messages.isEmpty());
        QCOMPARE(rec.messages.last(), text(lastId.toLatin1()));
        QCOMPARE(rec.messages.size(), withText ? 2 : 1);
        // The check of the last message would miss a success text shown before a failure, so 1053
        // is looked for in the whole list.
        QVERIFY(!rec.messages.contains(text("1053")) || lastId == "1053");
        if (kase == "broken")
            QCOMPARE(rec.errors.size(), 1);
        const auto flags = svc.storedFlags(b.bno);
        QVERIFY(flags);
        // A reversal does not take the audit back: an audited bill reversed with mode 2 ends with
        // both flags set. A refused first audit leaves both clear.
        QCOMPARE(flags->isShenHe, kase == "audited" || (posted && mode == 1));
        QCOMPARE(flags->isRed, posted && mode == 2);
        // Auditing records the operator in SheMan, reversing in RedMan. The apostrophe in the name
        // must come through the SQL unchanged.
        if (posted)
            QCOMPARE(db.scalar(mode == 1 ? "SELECT SheMan FROM BillMaster WHERE BNo = ?"
                                         : "SELECT RedMan FROM BillMaster WHERE BNo = ?",
                               {b.bno})->toString(),
                     QString("O'Brien"));
    }
};

ZQ_TEST_MAIN(TestPostStock)
#include "tst_db_poststock.moc"
