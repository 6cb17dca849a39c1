// What checkout reads and writes of a bill outside the close: every header and
// line write leaves a bill closed at another station alone, opening keeps a
// chosen mode, a member code must name exactly one member, a banquet's state is
// its own table's, an empty bill number finds nothing, and returned lines can
// be left out.
#include "CheckoutService.h"
#include "Db.h"
#include "OrderFixture.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace zq;
using namespace zq::dinein;
using orderfix::insertId;
using Write = CheckoutService::Write;

namespace {

const QDateTime kNow(QDate(2026, 5, 4), QTime(21, 30, 15));

// The header and lines of every bill, as text.
QString snapshot(Db &db)
{
    QStringList out;
    for (const char *table : {"XFMaster", "XFDetail"}) {
        QSqlQuery q;
        if (!db.exec(QStringLiteral("SELECT * FROM %1 ORDER BY Aut_ID").arg(QLatin1String(table)), {}, &q))
            return QStringLiteral("<error> ") + db.lastError();
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

// Bill B100 on A01 with mode and plan, member M01 and client K01 on it, one
// line; a second bill B200 with a line of its own; a second mode and plan, and
// member M02 (with a plan) to change to.
struct Fixture {
    zqtest::TestDb t;
    qint64 mode = 0, mode2 = 0, plan = 0, plan2 = 0, bill = 0, line = 0, otherBill = 0, otherLine = 0;
    qint64 client = 0, member2 = 0;
    bool ok = build();

    Db &db() { return t.db(); }
    QString error() { return t.ok() ? db().lastError() : t.error(); }
    // A header field of B100 (the name comes from the test).
    QVariant head(const char *field)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM XFMaster WHERE Aut_ID = ?").arg(QLatin1String(field)), {bill})
            .value_or(QStringLiteral("<error>"));
    }

private:
    bool build()
    {
        if (!t.ok())
            return false;
        Db &db = t.db();
        mode = insertId(db, "INSERT INTO B_XF (XWay) VALUES ('大厅')", {});
        mode2 = insertId(db, "INSERT INTO B_XF (XWay, FWL) VALUES ('包间', 10)", {});
        plan = insertId(db, "INSERT INTO disFA (disName, discount) VALUES ('无折扣', 1)", {});
        plan2 = insertId(db, "INSERT INTO disFA (disName, discount) VALUES ('会员价', 0.9)", {});
        client = insertId(db, "INSERT INTO B_Client (C_ID, C_Name, isGZ) VALUES ('K01', '华丰公司', 1)", {});
        member2 = insertId(db, "INSERT INTO B_Client (C_ID, C_Name, disFAAut_ID) VALUES ('M02', '李四', ?)", {plan2});
        bill = insertId(db,
                        "INSERT INTO XFMaster (BNo, X_Date, R_ID, B_XFAut_ID, disFAAut_ID, V_ID, C_Name, CAut_ID)"
                        " VALUES ('B100', ?, 'A01', ?, ?, 'M01', '张三', ?)",
                        {kNow.addSecs(-3600), mode, plan, client});
        otherBill = insertId(db, "INSERT INTO XFMaster (BNo, X_Date, R_ID) VALUES ('B200', ?, 'A02')",
                             {kNow.addSecs(-1800)});
        const QString lineSql = QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, Amount, SPrice,"
                                               " disCount, YTotal, Total) VALUES (?, 'D01', '宫保鸡丁', 2, 28, 1, 56, 56)");
        line = insertId(db, lineSql, {bill});
        otherLine = insertId(db, lineSql, {otherBill});
        return mode && mode2 && plan && plan2 && client && member2 && bill && otherBill && line && otherLine;
    }
};

enum Kind {
    MarkOpened,
    SetMember,
    AssignMember,
    AssignClient,
    ClearMember,
    ClearClient,
    SetPlan,
    SetMode,
    SetWaivers,
    DiscountLine,
    DiscountOtherBillsLine
};

CheckoutService::WriteResult run(Db &db, const Fixture &f, Kind kind)
{
    switch (kind) {
    case MarkOpened:
        return CheckoutService::MarkOpened(db, f.bill, kNow, QStringLiteral("收银员"), f.mode2);
    case SetMember: {
        CardMember m;
        m.code = QStringLiteral("M02");
        m.name = QStringLiteral("李四");
        m.planId = f.plan2;
        return CheckoutService::SetMember(db, f.bill, m);
    }
    case AssignMember:
        return CheckoutService::AssignMember(db, f.bill, QStringLiteral("M02"));
    case AssignClient:
        return CheckoutService::AssignClient(db, f.bill, f.member2);
    case ClearMember:
        return CheckoutService::ClearMember(db, f.bill, f.plan2);
    case ClearClient:
        return CheckoutService::ClearClient(db, f.bill, f.plan2);
    case SetPlan:
        return CheckoutService::SetPlan(db, f.bill, f.plan2, QStringLiteral("经理甲熟客"));
    case SetMode:
        return CheckoutService::SetMode(db, f.bill, f.mode2, Money::fromInt(10));
    case SetWaivers:
        return CheckoutService::SetWaivers(db, f.bill, Waivers{true, true, true, true});
    case DiscountLine:
        return CheckoutService::DiscountLine(db, f.bill, f.line, QStringLiteral("经理甲"), *Money::parse(QStringLiteral("0.8")),
                                             *Money::parse(QStringLiteral("44.8")));
    case DiscountOtherBillsLine:
        return CheckoutService::DiscountLine(db, f.bill, f.otherLine, QStringLiteral("经理甲"), *Money::parse(QStringLiteral("0.8")),
                                             *Money::parse(QStringLiteral("44.8")));
    }
    return {};
}

} // namespace

class TestDbCheckoutService : public QObject {
    Q_OBJECT
private slots:
    // Each change checkout makes reaches an open bill, and none reaches a bill
    // another station has closed meanwhile, nor a line of another bill.
    void writesNeedAnOpenBill_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("expected");
        const QList<std::pair<const char *, Kind>> kinds{
            {"opening", MarkOpened},       {"member", SetMember},        {"member by code", AssignMember},
            {"client", AssignClient},      {"member off", ClearMember},  {"client off", ClearClient},
            {"plan", SetPlan},             {"mode", SetMode},            {"waivers", SetWaivers},
            {"line discount", DiscountLine}};
        for (const auto &[name, kind] : kinds) {
            QTest::addRow("%s, open", name) << int(kind) << false << int(Write::Written);
            QTest::addRow("%s, closed elsewhere", name) << int(kind) << true << int(Write::NotWritten);
        }
        QTest::newRow("line of another bill") << int(DiscountOtherBillsLine) << false << int(Write::NotWritten);
    }
    void writesNeedAnOpenBill()
    {
        QFETCH(int, kind);
        QFETCH(bool, closed);
        QFETCH(int, expected);
        Fixture f;
        QVERIFY2(f.ok, qPrintable(f.error()));
        Db &db = f.db();
        if (closed) {
            auto station = f.t.openAnother();
            QVERIFY(station->exec("UPDATE XFMaster SET isFinish = 1 WHERE Aut_ID = ?", {f.bill}));
        }
        const QString before = snapshot(db);

        const auto r = run(db, f, Kind(kind));

        QCOMPARE(int(r.status), expected);
        QCOMPARE(r.ok(), expected == int(Write::Written));
        if (r.ok())
            QVERIFY(snapshot(db) != before);
        else
            QCOMPARE(snapshot(db), before);
    }

    // Opening fills in the default mode only where the bill has none.
    void openingKeepsAChosenMode_data()
    {
        QTest::addColumn<QString>("stored");     // "null", "0" or "mode2"
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<QString>("expected");   // "null", "mode" or "mode2"
        QTest::newRow("none: default") << "null" << true << "mode";
        QTest::newRow("zero: default") << "0" << true << "mode";
        QTest::newRow("chosen stays") << "mode2" << true << "mode2";
        QTest::newRow("no default: none") << "null" << false << "null";
    }
    void openingKeepsAChosenMode()
    {
        QFETCH(QString, stored);
        QFETCH(bool, withDefault);
        QFETCH(QString, expected);
        Fixture f;
        QVERIFY2(f.ok, qPrintable(f.error()));
        Db &db = f.db();
        const QVariant storedMode = stored == QLatin1String("null") ? QVariant()
                                    : stored == QLatin1String("0") ? QVariant(0)
                                                                   : QVariant(f.mode2);
        QVERIFY(db.exec("UPDATE XFMaster SET B_XFAut_ID = ? WHERE Aut_ID = ?", {storedMode, f.bill}));

        QVERIFY(CheckoutService::MarkOpened(db, f.bill, kNow, QStringLiteral("收银员乙"), withDefault ? f.mode : 0).ok());

        const QVariant mode = f.head("B_XFAut_ID");
        if (expected == QLatin1String("null"))
            QVERIFY(mode.isNull());
        else
            QCOMPARE(mode.toLongLong(), expected == QLatin1String("mode") ? f.mode : f.mode2);
        QCOMPARE(f.head("disE_Name").toString(), QStringLiteral("收银员乙"));
    }

    // A typed member code puts a member on the bill only when exactly one member
    // has it; his plan replaces the bill's only when he has one.
    void memberByCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("name");   // C_Name of the bill afterwards
        QTest::addColumn<bool>("hisPlan");   // the member's plan, else the bill's own
        QTest::newRow("with a plan") << "M02" << int(Write::Written) << "李四" << true;
        QTest::newRow("without a plan") << "M03" << int(Write::Written) << "王五" << false;
        QTest::newRow("two members share it") << "M04" << int(Write::NotFound) << "张三" << false;
        QTest::newRow("unknown") << "M99" << int(Write::NotFound) << "张三" << false;
        QTest::newRow("empty, though a member has none") << "" << int(Write::NotFound) << "张三" << false;
    }
    void memberByCode()
    {
        QFETCH(QString, code);
        QFETCH(int, expected);
        QFETCH(QString, name);
        QFETCH(bool, hisPlan);
        Fixture f;
        QVERIFY2(f.ok, qPrintable(f.error()));
        Db &db = f.db();
        // Data from before client codes were unique may still hold a code twice.
        QVERIFY(db.execRaw("DROP INDEX UX_B_Client_C_ID"));
        QVERIFY(db.exec("INSERT INTO B_Client (C_ID, C_Name) VALUES ('M03', '王五'), ('M04', '赵六'), ('M04', '钱七'),"
                        " ('', '无号')"));

        const auto r = CheckoutService::AssignMember(db, f.bill, code);

        QCOMPARE(int(r.status), expected);
        QCOMPARE(f.head("C_Name").toString(), name);
        QCOMPARE(f.head("V_ID").toString(), r.ok() ? code : QStringLiteral("M01"));
        QCOMPARE(f.head("disFAAut_ID").toLongLong(), hisPlan ? f.plan2 : f.plan);
    }

    // A banquet holds several tables under one number: the bill's own table's
    // state counts, found whatever its case; without it, the first table's.
    void banquetState_data()
    {
        QTest::addColumn<QString>("billTable");
        QTest::addColumn<int>("expected");
        QTest::newRow("own table, not the first") << "A02" << 8;
        QTest::newRow("own table in another case") << "a02" << 8;
        QTest::newRow("own table not held: the first") << "A09" << 4;
    }
    void banquetState()
    {
        QFETCH(QString, billTable);
        QFETCH(int, expected);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(db.exec("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A01', '一号台', 4, 'B100'),"
                        " ('A02', '二号台', 8, 'B100'), ('A03', '三号台', 5, 'B100'), ('B01', '包间', 2, 'B300')"));
        QCOMPARE(CheckoutService::TableStateOfBill(db, QStringLiteral("B100"), billTable), expected);
        QCOMPARE(CheckoutService::TableStateOfBill(db, QStringLiteral("B999"), billTable), 0);
        const TableBill held = CheckoutService::BillOfTable(db, QStringLiteral("B01"));
        QCOMPARE(held.billNo, QStringLiteral("B300"));
        QCOMPARE(held.state, 2);
        QCOMPARE(CheckoutService::BillOfTable(db, QStringLiteral("Z99")).billNo, QString());
    }

    // A table without a bill has an empty number: it must not pick up a header
    // or log rows that happen to carry an empty number.
    void emptyNumberFindsNothing()
    {
        Fixture f;
        QVERIFY2(f.ok, qPrintable(f.error()));
        Db &db = f.db();
        QVERIFY(db.exec("INSERT INTO XFMaster (BNo, R_ID) VALUES ('', 'A05')"));
        QVERIFY(db.exec("INSERT INTO S_Log (Operator, sType, Log, BNo) VALUES ('甲', '折扣', '无单号', ''),"
                        " ('甲', '折扣', '修改折扣为: 会员价 操作', 'B100')"));

        const QString empty = QStringLiteral(""); // as a table without a bill gives it, not null
        const auto none = CheckoutService::Header(db, empty);
        QVERIFY(none);
        QVERIFY(none->isEmpty());
        const auto head = CheckoutService::Header(db, QStringLiteral("B100"));
        QVERIFY(head);
        QCOMPARE(head->value(QStringLiteral("Aut_ID")).toLongLong(), f.bill);
        QVERIFY(CheckoutService::Header(db, QStringLiteral("B999"))->isEmpty());

        QVERIFY(CheckoutService::Log(db, empty)->rows.isEmpty());
        const auto log = CheckoutService::Log(db, QStringLiteral("B100"));
        QVERIFY(log);
        QCOMPARE(log->rows.size(), 1);
        QCOMPARE(log->value(0, QStringLiteral("log")).toString(), QStringLiteral("修改折扣为: 会员价 操作"));
    }

    // With hideReturned the lines whose whole quantity went back (returned or
    // voided, quantities that may be missing) are left out, the others kept.
    void returnedLinesHidden()
    {
        Fixture f;
        QVERIFY2(f.ok, qPrintable(f.error()));
        Db &db = f.db();
        const QString sql = QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_Name, Amount, TuiAmount, FeiAmount)"
                                           " VALUES (?, ?, ?, ?, ?)");
        QVERIFY(insertId(db, sql, {f.bill, QStringLiteral("全退"), 2, 2, 0}));
        QVERIFY(insertId(db, sql, {f.bill, QStringLiteral("退一废一"), 3, 1, 1}));
        QVERIFY(insertId(db, sql, {f.bill, QStringLiteral("全废"), 1, QVariant(), 1}));

        const auto all = CheckoutService::Lines(db, f.bill, false);
        QVERIFY(all);
        QCOMPARE(all->rows.size(), 4);
        const auto kept = CheckoutService::Lines(db, f.bill, true);
        QVERIFY(kept);
        QStringList names;
        for (int r = 0; r < kept->rows.size(); ++r)
            names << kept->value(r, QStringLiteral("C_Name")).toString();
        QCOMPARE(names, (QStringList{QStringLiteral("宫保鸡丁"), QStringLiteral("退一废一")}));
    }
};

ZQ_TEST_MAIN(TestDbCheckoutService)
#include "tst_db_checkoutservice.moc"
