// Sending "知会厨部": what a bill remark alone, dishes with remarks, and an
// emptied remark write, and that a send that cannot finish writes nothing.
#include "KitchenNotices.h"
#include "OrderFixture.h"

#include "Clock.h"
#include "DbValues.h"
#include "Db.h"
#include "Options.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace zq;
using namespace zq::dinein;
using zqtest::intOf;
using zqtest::textOf;

namespace {

// The service runs on a FixedClock set to this moment, so no result depends on the time of the
// test run.
const QDateTime kNow(QDate(2024, 5, 6), QTime(12, 30));
const QString kOperator = QStringLiteral("小李");

// Bill B001 on A01 with the remark "旧单注" and three lines: chicken released
// and printed (PrintType 3), fish held back, beer released and printed.
struct Shop {
    // Declared first, so the database exists before the constructor body seeds it and is the last
    // member to be destroyed.
    zqtest::TestDb t;
    orderfix::Ids ids;
    FixedClock clock{kNow};
    core::Options options;
    // Aut_ID of the lines in insertion order: 0 chicken, 1 fish, 2 beer. The test rows pick dishes
    // by these indexes, so changing the order of the inserts changes what each expectation refers
    // to.
    QList<qint64> lines;
    bool ok = false;

    Shop()
    {
        // The chain stops at the first failure. seed() has to come before the UPDATE, because it
        // fills in ids.bill.
        ok = t.ok() && orderfix::seed(db(), ids)
            && db().exec("UPDATE XFMaster SET MRemark = '旧单注', X_ID = 'K7' WHERE Aut_ID = ?", {ids.bill});
        // Remark is not among the columns, so before a send the middle part of each lineStates()
        // entry is empty, as in "3::点单".
        const char *insert = "INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Unit, Amount, JGWay, TypeName,"
                             " isPrint, PrintType) VALUES (?, ?, ?, ?, '份', 1, ?, '点单', ?, ?)";
        lines << zqtest::insertId(db(), insert, {ids.bill, 1, "D01", "宫保鸡丁", "微辣", 1, 3})
              << zqtest::insertId(db(), insert, {ids.bill, 2, "D03", "清蒸鲈鱼", "", 0, 0})
              << zqtest::insertId(db(), insert, {ids.bill, 3, "D02", "啤酒", "", 1, 3});
        // An insert that failed shows up as id 0 in the list.
        ok = ok && !lines.contains(0);
    }
    Db &db() { return t.db(); }
    // Builds a new service for each call, so nothing is carried over from one send to the next
    // except what is in the database.
    NoticeResult send(const QString &remark, const QList<NoticeEntry> &entries)
    {
        KitchenNotices svc(db(), clock, options, kOperator);
        return svc.send({ids.bill, remark, entries});
    }
    // Flattens every column of both tables into one text, so a write to a column no test names
    // still shows. ORDER BY keeps two snapshots comparable. S_PrintList is left out because one
    // test row renames it; queued() covers it.
    QString snapshot()
    {
        QStringList out;
        for (const QString &sql : {QStringLiteral("SELECT * FROM XFMaster ORDER BY Aut_ID"),
                                   QStringLiteral("SELECT * FROM XFDetail ORDER BY Aut_ID")}) {
            db().eachRow(sql, {}, [&out](const QSqlQuery &q) {
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i)
                    out << r.value(i).toString();
            });
        }
        return out.join(QLatin1Char('|'));
    }
    int queued() { return intOf(db(), "SELECT COUNT(*) FROM S_PrintList"); }
    // "PrintType:Remark:TypeName" of each line, in order.
    QStringList lineStates()
    {
        QStringList out;
        db().eachRow("SELECT PrintType, Remark, TypeName FROM XFDetail ORDER BY Aut_ID", {}, [&out](const QSqlQuery &q) {
            // The two texts go in through one arg() call, which replaces %2 and %3 in a single
            // pass. Chained calls would also replace a marker that came in with a remark.
            out << QStringLiteral("%1:%2:%3").arg(q.value(0).toInt()).arg(q.value(1).toString(), q.value(2).toString());
        });
        return out;
    }
};

} // namespace

// Qt runs each _data slot first and then the slot of the same name once per row. Each run makes
// its own Shop, so a renamed table or a closed bill cannot reach the next row.
class TestDbKitchenNotices : public QObject {
    Q_OBJECT

private slots:
    void load()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        const NoticeData d = KitchenNotices::load(s.db(), "B001");
        QVERIFY2(d.ok(), qPrintable(d.error));
        QCOMPARE(d.bill.MRemark, QStringLiteral("旧单注"));
        QCOMPARE(d.bill.X_ID, QStringLiteral("K7"));
        QCOMPARE(d.lines.size(), 3);
        QCOMPARE(d.lines[0].JGWay, QStringLiteral("微辣"));
        // Closes the bill only after the good load was checked. The same number then answers 1404,
        // while an empty number answers 1403.
        QVERIFY(s.db().exec("UPDATE XFMaster SET isFinish = 1"));
        QCOMPARE(KitchenNotices::load(s.db(), "B001").messageId(), QStringLiteral("1404"));
        QCOMPARE(KitchenNotices::load(s.db(), "").messageId(), QStringLiteral("1403"));
    }

    void send_data()
    {
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QList<int>>("listed");       // indexes of the lines on the notice list
        QTest::addColumn<bool>("remarkRow");
        QTest::addColumn<QStringList>("linesAfter");

        // The three lines as Shop inserted them. A row expecting this says that the send left
        // every line alone.
        const QStringList untouched{"3::点单", "0::点单", "3::点单"};
        QTest::newRow("bill remark alone: one notice row")
            << "少放盐" << QList<int>{} << true << untouched;
        QTest::newRow("bill remark with dishes: the lines carry it")
            << "少放盐" << QList<int>{0, 1} << false << QStringList{"1:加辣:点单", "1:打包:点单", "3::点单"};
        QTest::newRow("remark cleared, no dish: only the remark stored")
            << "" << QList<int>{} << false << untouched;
        // The beer was already printed, at PrintType 3, and goes back to 1 with its new remark.
        // The empty remark text also replaces "旧单注" on the bill.
        QTest::newRow("printed dish on the list is noticed again")
            << "" << QList<int>{2} << false << QStringList{"3::点单", "0::点单", "1:冰镇:点单"};
    }
    void send()
    {
        QFETCH(QString, remark);
        QFETCH(QList<int>, listed);
        QFETCH(bool, remarkRow);
        QFETCH(QStringList, linesAfter);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        // One ready entry per line, in the order of s.lines, so that an index in listed picks the
        // dish together with its remark.
        const QList<NoticeEntry> all{{s.lines[0], "加辣", "点单"}, {s.lines[1], "打包", "点单"}, {s.lines[2], "冰镇", "点单"}};
        QList<NoticeEntry> entries;
        for (int i : listed)
            entries << all[i];

        const NoticeResult r = s.send(remark, entries);
        QVERIFY2(r.ok(), qPrintable(r.messageId + r.error));
        QCOMPARE(r.remarkQueued, remarkRow);
        QCOMPARE(r.linesMarked, listed.size());
        QCOMPARE(textOf(s.db(), "SELECT MRemark FROM XFMaster"), remark);
        QCOMPARE(s.lineStates(), linesAfter);
        QCOMPARE(s.queued(), remarkRow ? 1 : 0);
        // Reached only by a remark sent without dishes. The notice row must carry the text in both
        // Remark and fjRemark.
        if (remarkRow) {
            const auto row = s.db().firstRow("SELECT * FROM S_PrintList");
            QVERIFY(row && !row->isEmpty());
            QCOMPARE(row->value("XFMasterAut_ID").toLongLong(), s.ids.bill);
            QCOMPARE(row->value("R_ID").toString(), QStringLiteral("A01"));
            QCOMPARE(row->value("Remark").toString(), remark);
            QCOMPARE(row->value("fjRemark").toString(), remark);
            QCOMPARE(row->value("PrintType").toInt(), 5);
            QCOMPARE(row->value("SelPrint").toInt(), 1);
            QCOMPARE(row->value("Printorder").toInt(), 2);
            QCOMPARE(row->value("Operator").toString(), kOperator);
            QCOMPARE(row->value("PrintName").toString(), QStringLiteral("@allPrint"));
        }
    }

    // Whatever stops a send, nothing of it stays: not the remark, not the
    // notice row, not the lines already marked.
    void failedSendWritesNothing_data()
    {
        QTest::addColumn<QString>("meanwhile");   // run on another connection before the send
        QTest::addColumn<QString>("remark");
        QTest::addColumn<bool>("withLines");
        QTest::addColumn<QString>("messageId");

        // Needs withLines false: only a remark without dishes writes to S_PrintList, so with
        // dishes listed the missing table would go unnoticed.
        QTest::newRow("queue cannot take the notice")
            << "ALTER TABLE S_PrintList RENAME TO S_PrintList_off" << "少放盐" << false << "1037";
        // The fish is the second entry, so the chicken before it in the list is what would show a
        // half-finished send.
        QTest::newRow("a listed line moved to another bill")
            << "UPDATE XFDetail SET XFMasterAut_ID = XFMasterAut_ID + 100 WHERE C_ID = 'D03'" << "少放盐" << true << "1406";
        QTest::newRow("bill closed meanwhile") << "UPDATE XFMaster SET isFinish = 1" << "少放盐" << true << "1404";
        QTest::newRow("bill deleted meanwhile") << "DELETE FROM XFMaster" << "少放盐" << false << "1403";
        // An empty meanwhile means that no second connection is opened; the remark of 256
        // characters alone causes the refusal.
        QTest::newRow("remark too long for its column") << "" << QString(256, QChar(0x8fa3)) << false << "1446";
        QTest::newRow("a dish turned into a gift") << "" << "少放盐" << true << "1449";
    }
    void failedSendWritesNothing()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, remark);
        QFETCH(bool, withLines);
        QFETCH(QString, messageId);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        // The second connection goes out of scope with this block, before the snapshot and the
        // send, so the change is complete by then.
        if (!meanwhile.isEmpty()) {
            auto other = s.t.openAnother();
            QVERIFY(other && other->execRaw(meanwhile));
        }
        // Taken after the change from the other connection, since that change is meant to stay and
        // only the send must leave no trace.
        const QString before = s.snapshot();
        QList<NoticeEntry> entries;
        // The expected id 1449 doubles as the switch that gives the fish the type "赠单" in place of
        // "点单".
        if (withLines)
            entries = {{s.lines[0], "加辣", "点单"}, {s.lines[1], "打包", messageId == "1449" ? "赠单" : "点单"}};
        const NoticeResult r = s.send(remark, entries);
        QVERIFY(!r.ok());
        QCOMPARE(r.messageId, messageId);
        QCOMPARE(s.snapshot(), before);
        // The table gets its name back before queued() reads it; a count on a missing table would
        // prove nothing.
        if (meanwhile.contains("S_PrintList_off"))
            QVERIFY(s.db().execRaw("ALTER TABLE S_PrintList_off RENAME TO S_PrintList"));
        QCOMPARE(s.queued(), 0);
    }
};

ZQ_TEST_MAIN(TestDbKitchenNotices)
#include "tst_db_kitchennotices.moc"
