// The takings summary over a day of bills closed by the real checkout: change,
// tip, write-off, card and charged bills, a walk-out, voided and merge-voided
// bills, a reopened bill, deposits with a refund, bills at the edges of the day.
// Each figure, the payment ways and the bill list are checked per period and
// cashier; the ways must add up to the takings less the deposits (the drawer
// check).
#include "BillAudit.h"
#include "CheckoutClose.h"
#include "Clock.h"
#include "Db.h"
#include "DbValues.h"
#include "Takings.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>

#include <memory>

using namespace zq;
using namespace zq::dinein;
using zqtest::insertId;

namespace {

constexpr auto M = &zqtest::money;
const QDate kDay(2026, 5, 4);

QDateTime at(int h, int m, int s = 0, int dayOffset = 0)
{
    return QDateTime(kDay.addDays(dayOffset), QTime(h, m, s));
}

// One day of a restaurant. 张三 is operator 1, 李四 operator 2. Ways: 01 现金,
// 02 银行卡.
struct Day {
    qint64 plan = 0, mode = 0;
    FixedClock clock{at(8, 0)};
    QString error;

    qint64 bill(Db &db, const QString &no, const QDateTime &opened, const char *total)
    {
        return insertId(db,
                        "INSERT INTO XFMaster (BNo, X_Date, R_ID, R_Name, B_XFAut_ID, disFAAut_ID, Total, XFTotal)"
                        " VALUES (?, ?, 'A01', '一号台', ?, ?, ?, ?)",
                        {no, opened, mode, plan, M(total).toDb(), M(total).toDb()});
    }

    // Closes through checkout at `when`: cash and card amounts, change mode.
    bool close(Db &db, qint64 id, const QDateTime &when, const char *cash, const char *card, int changeMode,
               const QString &uid, const QString &name)
    {
        clock.set(when);
        const auto rows = CheckoutClose::EnsurePaymentRows(db, id, &error);
        if (!rows || rows->size() != 2)
            return false;
        CheckoutClose::CloseRequest r;
        r.billId = id;
        r.payments = *rows;
        CheckoutClose::EnterAmount(r.payments[0], QString::fromLatin1(cash));
        CheckoutClose::EnterAmount(r.payments[1], QString::fromLatin1(card));
        r.changeMode = changeMode;
        r.gathRemark = changeMode == 1 ? QStringLiteral("熟客") : QString();
        r.operatorId = uid;
        r.operatorName = name;
        const auto c = CheckoutClose::Close(db, clock, r);
        if (!c.ok())
            error = QStringLiteral("close %1: %2 %3 %4").arg(id).arg(int(c.status)).arg(c.messageId, c.error);
        return c.ok();
    }

    bool build(Db &db)
    {
        plan = insertId(db, "INSERT INTO disFA (disName, discount) VALUES ('无折扣', 1)");
        mode = insertId(db, "INSERT INTO B_XF (XWay) VALUES ('大厅')");
        if (!plan || !mode || !db.exec("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1), ('02', '银行卡', 1)")
            || !db.exec("INSERT INTO B_CRoom (R_ID, TZContent, iType) VALUES ('A01', '一号台', 4)"))
            return false;
        const qint64 change = bill(db, "C1", at(11, 0), "98");
        const qint64 tip = bill(db, "T1", at(11, 30), "98");
        const qint64 card = bill(db, "K1", at(12, 0), "150");
        const qint64 writeOff = bill(db, "W1", at(12, 30), "98.5");
        const qint64 late = bill(db, "L1", at(23, 0), "10");
        const qint64 past = bill(db, "Y1", at(20, 0, 0, -1), "50");      // opened yesterday
        const qint64 tomorrow = bill(db, "N1", at(23, 30), "7");         // paid just after the day
        const qint64 reopened = bill(db, "R1", at(13, 0), "30");
        const qint64 byName = bill(db, "G1", at(14, 0), "20");
        bool ok = change && tip && card && writeOff && late && past && tomorrow && reopened && byName
            && close(db, change, at(12, 0), "100", "0", 0, "1", "张三")
            && close(db, tip, at(12, 5), "100", "0", 2, "1", "张三")
            && close(db, card, at(13, 0), "0", "150", 0, "2", "李四")
            && close(db, writeOff, at(13, 10), "98", "0", 1, "1", "张三")
            && close(db, late, at(23, 59, 59), "10", "0", 0, "1", "张三")
            && close(db, past, at(9, 0), "50", "0", 0, "1", "张三")
            && close(db, tomorrow, at(0, 0, 0, 1), "7", "0", 0, "1", "张三")
            && close(db, reopened, at(14, 0), "30", "0", 0, "2", "李四")
            // Closed by the name alone (no operator id), and by the id under an older name.
            && close(db, byName, at(15, 0), "20", "0", 0, "", "张三");
        const qint64 byId = bill(db, "G2", at(15, 0), "5");
        ok = ok && byId && close(db, byId, at(15, 30), "5", "0", 0, "1", "张三丰");
        clock.set(at(16, 0));
        ok = ok && BillAudit::Apply(db, clock, {reopened, BillAudit::Action::Reopen, "结错", "李四", false}).ok();
        // Charged to a client: closed, nothing received, the time checkout was opened.
        ok = ok && bill(db, "D1", at(17, 0), "120")
            && db.exec("UPDATE XFMaster SET isFinish = 1, isGD = 1, GathDate = ? WHERE BNo = 'D1'", {at(17, 30)});
        // Open bills: one of the day, one of yesterday (counts nowhere).
        ok = ok && bill(db, "O1", at(19, 0), "40") && bill(db, "O0", at(19, 0, 0, -1), "66");
        // A walk-out, a bill voided by the audit after its checkout was opened, a
        // source bill voided by a merge; and a void without a payment time.
        ok = ok && bill(db, "P1", at(18, 0), "80")
            && db.exec("UPDATE XFMaster SET isFinish = 1, KType = 2, GathDate = ? WHERE BNo = 'P1'", {at(18, 30)})
            && bill(db, "V1", at(18, 0), "60")
            && db.exec("UPDATE XFMaster SET isFinish = 1, KType = 1, isZF = 1, GathDate = ? WHERE BNo = 'V1'", {at(18, 40)})
            && bill(db, "V2", at(18, 0), "0")
            && db.exec("UPDATE XFMaster SET isFinish = 1, KType = 1, GathTotal = 0, GathDate = ? WHERE BNo = 'V2'",
                       {at(18, 50)})
            && bill(db, "V3", at(18, 0), "45")
            && db.exec("UPDATE XFMaster SET isFinish = 1, KType = 1, isZF = 1 WHERE BNo = 'V3'");
        // Deposits: 300 taken by 张三; 200 taken by 李四 and refunded by him; one of yesterday.
        ok = ok
            && db.exec("INSERT INTO C_Order (CNo, CName, ODate, DPay, GathUID, GathName, IOType) VALUES"
                       " ('D-1', '王', ?, 300, 1, '张三', NULL), ('D-2', '赵', ?, 200, 2, '李四', NULL),"
                       " ('D-3', '赵', ?, 200, 2, '李四', -1), ('D-4', '钱', ?, 999, 1, '张三', NULL)",
                       {at(10, 0), at(10, 30), at(16, 0), at(10, 0, 0, -1)});
        if (!ok && error.isEmpty())
            error = db.lastError();
        return ok;
    }
};

QStringList billNos(const QList<TakingsBill> &bills)
{
    QStringList out;
    for (const TakingsBill &b : bills)
        out << b.billNo;
    out.sort();
    return out;
}

QString ways(const TakingsSummary &s)
{
    QStringList out;
    for (const TakingsPayment &p : s.payments)
        out << p.name + "=" + p.pTotal.toPlainString() + "/" + p.yTotal.toPlainString();
    return out.join(' ');
}

} // namespace

class TestDbTakings : public QObject {
    Q_OBJECT
    // The summary only reads: one day serves every case.
    std::unique_ptr<zqtest::TestDb> m_t;
    Day m_day;

private slots:
    void initTestCase()
    {
        m_t = std::make_unique<zqtest::TestDb>();
        ZQ_REQUIRE_DB(*m_t);
        QVERIFY2(m_day.build(m_t->db()), qPrintable(m_day.error));
    }

    // Every figure per period and cashier. Columns: all, closed, open, deposits,
    // closed total, open total, charged, tips, given up, voided, takings.
    void figures_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<qlonglong>("cashierId"); // 0: none
        QTest::addColumn<QString>("cashierName");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QString>("ways");
        QTest::addColumn<QStringList>("bills");

        // Closed: C1 T1 K1 W1 L1 Y1 G1 G2 D1 (98+98+150+98.5+10+50+20+5+120);
        // received 98+98+150+98+10+50+20+5+0, tip 2, written off 0.5, void 60
        // (V1; the merge-voided V2 is 0; V3 has no payment time); open O1 and the
        // reopened R1; deposits 300 + 200 - 200. Cash 100+100+98+10+50+20+5
        // less the change of C1 (2); the tip stays in the drawer.
        QTest::newRow("whole day") << at(0, 0) << at(23, 59, 59) << 0LL << ""
                                   << QList<int>{11, 9, 2}
                                   << QStringList{"300", "649.5", "70", "120", "2", "0.5", "60", "831"}
                                   << "现金=381/381 银行卡=150/150"
                                   << QStringList{"C1", "D1", "G1", "G2", "K1", "L1", "O1", "P1", "R1", "T1", "V1", "V2",
                                                  "V3", "W1", "Y1"};
        // The second shown as the end counts; the next one does not.
        QTest::newRow("end one second early") << at(0, 0) << at(23, 59, 58) << 0LL << ""
                                              << QList<int>{10, 8, 2}
                                              << QStringList{"300", "639.5", "70", "120", "2", "0.5", "60", "821"}
                                              << "现金=371/371 银行卡=150/150"
                                              << QStringList{"C1", "D1", "G1", "G2", "K1", "O1", "P1", "R1", "T1", "V1",
                                                             "V2", "V3", "W1", "Y1"};
        QTest::newRow("next day") << at(0, 0, 0, 1) << at(23, 59, 59, 1) << 0LL << "" << QList<int>{1, 1, 0}
                                  << QStringList{"0", "7", "0", "0", "0", "0", "0", "7"} << "现金=7/7"
                                  << QStringList{"N1"};
        // By id or by name; deposits by who took them; open bills by who last
        // held them (R1 was closed by 李四 before it was reopened).
        QTest::newRow("cashier 张三") << at(0, 0) << at(23, 59, 59) << 1LL << "张三" << QList<int>{7, 7, 0}
                                      << QStringList{"300", "379.5", "0", "0", "2", "0.5", "0", "681"}
                                      << "现金=381/381"
                                      << QStringList{"C1", "G1", "G2", "L1", "T1", "W1", "Y1"};
        QTest::newRow("cashier 李四") << at(0, 0) << at(23, 59, 59) << 2LL << "李四" << QList<int>{2, 1, 1}
                                      << QStringList{"0", "150", "30", "0", "0", "0", "0", "150"}
                                      << "银行卡=150/150" << QStringList{"K1", "R1"};
        QTest::newRow("a name with a quote") << at(0, 0) << at(23, 59, 59) << 9LL << "O'Hara; --"
                                             << QList<int>{0, 0, 0}
                                             << QStringList{"0", "0", "0", "0", "0", "0", "0", "0"} << ""
                                             << QStringList{};
        // Opened before the period, paid in it: closed. Paid after it: not there.
        // The refund of the afternoon is outside.
        QTest::newRow("morning") << at(0, 0) << at(12, 2) << 0LL << "" << QList<int>{2, 2, 0}
                                 << QStringList{"500", "148", "0", "0", "0", "0", "0", "648"} << "现金=148/148"
                                 << QStringList{"C1", "Y1"};
    }

    void figures()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(qlonglong, cashierId);
        QFETCH(QString, cashierName);
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, amounts);
        QFETCH(QString, ways);
        QFETCH(QStringList, bills);

        Db &db = m_t->db();

        TakingsQuery q{from, to, std::nullopt};
        if (cashierId)
            q.cashier = TakingsCashier{cashierId, cashierName};
        QString error;
        const auto s = Takings::Run(db, q, &error);
        QVERIFY2(s, qPrintable(error));
        const TakingsFigures &f = s->figures;
        QCOMPARE((QList<int>{f.allBills, f.closedBills, f.openBills}), counts);
        const QStringList got{f.deposits.toPlainString(), f.closedTotal.toPlainString(), f.openTotal.toPlainString(),
                              f.chargedTotal.toPlainString(), f.tips.toPlainString(), f.givenUp.toPlainString(),
                              f.voided.toPlainString(), f.takings.toPlainString()};
        QCOMPARE(got, amounts);
        QCOMPARE(::ways(*s), ways);
        QCOMPARE(billNos(s->bills), bills);

        // The drawer check: the ways hold the takings less the deposits.
        Money paid;
        for (const TakingsPayment &p : s->payments)
            paid = paid + p.pTotal;
        QCOMPARE(paid, f.takings - f.deposits);
        // The print variables are the figures.
        const QVariantMap vars = f.reportVariables();
        QCOMPARE(vars.value("label1").toInt(), counts.at(0));
        QCOMPARE(vars.value("label11").toString(), amounts.last());
        QCOMPARE(vars.value("label10").toString(), amounts.at(6));
    }

    // The choice over the bill list.
    void billFilter_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("bills");
        using F = Takings::BillFilter;
        const QStringList all{"C1", "D1", "G1", "G2", "K1", "L1", "O1", "P1", "R1", "T1", "V1", "V2", "V3", "W1", "Y1"};
        QTest::newRow("全部") << int(F::All) << all;
        QTest::newRow("结账") << int(F::Closed)
                            << QStringList{"C1", "D1", "G1", "G2", "K1", "L1", "P1", "T1", "V1", "V2", "V3", "W1", "Y1"};
        QTest::newRow("未结") << int(F::Open) << QStringList{"O1", "R1"};
        QTest::newRow("挂账") << int(F::Charged) << QStringList{"D1"};
        QTest::newRow("跑单") << int(F::Voided) << QStringList{"V1", "V2", "V3"};
        QTest::newRow("小费") << int(F::Tip) << QStringList{"T1"};
        QStringList change = all;
        change.removeAll("T1");
        QTest::newRow("找赎") << int(F::Change) << change;
    }

    void billFilter()
    {
        QFETCH(int, filter);
        QFETCH(QStringList, bills);
        Db &db = m_t->db();
        const auto s = Takings::Run(db, {at(0, 0), at(23, 59, 59), std::nullopt});
        QVERIFY(s);
        QCOMPARE(billNos(Takings::Filter(s->bills, Takings::BillFilter(filter))), bills);
    }

    // The bill list carries what the close wrote, for the columns and their sums.
    void billColumns()
    {
        Db &db = m_t->db();
        const auto s = Takings::Run(db, {at(0, 0), at(23, 59, 59), std::nullopt});
        QVERIFY(s);
        const TakingsBill *c1 = nullptr;
        for (const TakingsBill &b : s->bills)
            if (b.billNo == "C1")
                c1 = &b;
        QVERIFY(c1);
        QVERIFY(c1->finished);
        QCOMPARE(c1->total, M("98"));
        QCOMPARE(c1->gathTotal, M("100"));
        QCOMPARE(c1->change, M("2"));
        QCOMPARE(c1->paidAt, at(12, 0));
        QCOMPARE(c1->opened, at(11, 0));
        QCOMPARE(c1->tableCode, QStringLiteral("A01"));
    }

    // Business shifts: the times to the minute, and whether the end is on the next day.
    void shifts()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const QDate base(1899, 12, 30);
        QVERIFY(db.exec("INSERT INTO B_BC (B_Name, BeginDate, EndDate, B_Type) VALUES ('午市', ?, ?, '当天'),"
                        " ('夜宵', ?, ?, '次日')",
                        {QDateTime(base, QTime(10, 30, 45)), QDateTime(base, QTime(14, 0)), QDateTime(base, QTime(22, 0)),
                         QDateTime(base, QTime(2, 15))}));
        const auto shifts = Takings::Shifts(db);
        QVERIFY(shifts);
        QCOMPARE(shifts->size(), 2);
        QCOMPARE(shifts->at(0).name, QStringLiteral("午市"));
        QCOMPARE(shifts->at(0).begin, QTime(10, 30));
        QCOMPARE(shifts->at(0).end, QTime(14, 0));
        QVERIFY(!shifts->at(0).nextDay);
        QCOMPARE(shifts->at(1).end, QTime(2, 15));
        QVERIFY(shifts->at(1).nextDay);
    }

    void heading()
    {
        TakingsQuery q{at(10, 30), at(2, 15, 0, 1), std::nullopt};
        QCOMPARE(Takings::Heading(q), QStringLiteral("日期:[2026-05-04]到[2026-05-05] 时间:10:30:00--02:15:00 "));
        q.cashier = TakingsCashier{1, QStringLiteral("张三")};
        QCOMPARE(Takings::Heading(q), QStringLiteral("日期:[2026-05-04]到[2026-05-05] 时间:10:30:00--02:15:00 收银员:张三"));
    }
};

ZQ_TEST_MAIN(TestDbTakings)
#include "tst_db_takings.moc"
