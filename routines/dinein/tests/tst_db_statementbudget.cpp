// What each front-desk action sends to the database, counted on a fixed
// restaurant: a 20-line bill opened, ordered, recalculated, paid by cash and a
// member's card, closed and reopened, and the reservation sweep. Every statement
// is a round trip to a server, so a loop that grows them per line or per row
// shows here long before anyone times it. The counts are the connection's own
// (Db::counters()), independent of timing and of the statement cache.
#include "BillAudit.h"
#include "BillRecalc.h"
#include "CheckoutCalc.h"
#include "CheckoutClose.h"
#include "Clock.h"
#include "Db.h"
#include "DbValues.h"
#include "OpenTable.h"
#include "Options.h"
#include "OrderEntry.h"
#include "ReservationFixture.h"
#include "ReservationSweep.h"
#include "StoredValue.h"
#include "TableStates.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>

#include <functional>

using namespace zq;
using namespace zq::dinein;
using zqtest::insertId;
using zqtest::intOf;

namespace {

const QDateTime kNow(QDate(2026, 5, 4), QTime(19, 30, 0));
constexpr int kLines = 20;
const QString kMember = QStringLiteral("VIP01");

// The statements one call sends, with their texts for the failure message.
struct Counted {
    qint64 statements = 0;
    QStringList texts;
};

Counted count(Db &db, const std::function<void()> &action)
{
    Counted c;
    db.setStatementObserver([&c](const QString &sql, const QVariantList &) { c.texts << sql.left(110); });
    const qint64 before = db.counters().statements;
    action();
    c.statements = db.counters().statements - before;
    db.setStatementObserver({});
    return c;
}

QByteArray over(const QString &action, const Counted &c, qint64 budget)
{
    return QStringLiteral("%1: %2 statements, budget %3; prepared ones:\n  %4")
        .arg(action)
        .arg(c.statements)
        .arg(budget)
        .arg(c.texts.join(QStringLiteral("\n  ")))
        .toUtf8();
}

#define WITHIN_BUDGET(action, counted, budget) \
    QVERIFY2((counted).statements <= (budget), over(action, counted, budget).constData())

// A consumption mode with tea money and a service charge, a discount plan
// with a factor for one of the two categories, 20 dishes, idle table T01, cash and the
// stored-value card, one member with a ledger, another member's entries.
bool seed(Db &db, qint64 *plan)
{
    const qint64 mode = insertId(db, "INSERT INTO B_XF (XWay, PerMoney, FWL, ZDXF) VALUES ('大厅', 2, 10, 0)");
    *plan = insertId(db, "INSERT INTO disFA (disName, discount) VALUES ('会员价', 1)");
    bool ok = mode && *plan && db.exec("INSERT INTO B_ChuPinType (ID, TName) VALUES ('01', '热菜')")
        && db.exec("INSERT INTO B_CRoom (R_ID, TZContent, iType, fAut_ID) VALUES ('T01', '一号台', 1, ?)", {mode})
        && db.exec("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1), ('05', '储值卡', 1)")
        && db.exec("INSERT INTO B_Client (C_ID, C_Name, iType, CCIP, YMoney) VALUES (?, '会员甲', 3, ?, 100000)",
                   {kMember, kMember})
        && db.exec("INSERT INTO P_VIPMoney (VIP, CCIP, M_ID, CZTT, CMoney, MDate) VALUES (?, ?, '', '充值', 100000, ?)",
                   {kMember, kMember, kNow.addDays(-3)})
        && db.exec("UPDATE B_ClientRecordRule SET Total = 10, Record = 1");
    // A busy day on the cards: the entry numbers of the coming seconds are taken
    // already, as when entries come faster than one a second.
    for (int s = 0; ok && s < 40; ++s)
        ok = db.exec("INSERT INTO P_VIPMoney (VIP, CCIP, M_ID, CZTT, CMoney, MDate) VALUES ('OTHER', 'OTHER', ?, '消费', -1, ?)",
                     {StoredValue::entryNumber(kNow.addSecs(s), 1), kNow});
    for (int i = 0; ok && i < kLines; ++i) {
        ok = insertId(db,
                      "INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, Unit1, UPrice1) VALUES (?, ?, ?, '份', ?)",
                      {QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("菜%1").arg(i), 1 + i % 2,
                       10 + i});
    }
    return ok;
}

} // namespace

class TestDbStatementBudget : public QObject {
    Q_OBJECT
    FixedClock clock{kNow};

private slots:
    // Opening, ordering, the recalculation, checkout and close, reopening.
    void billLife()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        qint64 plan = 0;
        QVERIFY2(seed(db, &plan), qPrintable(db.lastError()));
        core::Options options;
        options.MoLinMode = core::RoundingMode::RoundToTenth;
        const OpenTableOperator who{QStringLiteral("001"), QStringLiteral("张三")};

        OpenTableResult opened;
        const Counted open = count(db, [&] {
            OpenTableRequest req;
            req.tableCode = QStringLiteral("T01");
            req.seenState = core::TableIdle;
            req.guests = 4;
            req.discountPlanId = int(plan);
            opened = OpenTable::openTable(db, clock, options, who, req);
        });
        QVERIFY2(opened.ok(), qPrintable(opened.error + opened.messageId()));
        WITHIN_BUDGET("open a table", open, 12);

        OrderList order;
        order.billAutId = opened.billId;
        order.operatorName = who.id;
        order.now = [this] { return clock.now(); };
        for (int i = 0; i < kLines; ++i) {
            const auto dish = OrderEntry::findDish(db, QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(dish);
            order.addDish(*dish, dish->Unit1, dish->UPrice1, dish->UPrice1);
        }
        SaveResult saved;
        const Counted save = count(db, [&] {
            saved = OrderEntry::saveOrder(db, clock, options, who.id, {opened.billId, opened.billNo}, order.lines, true);
        });
        QVERIFY2(saved.ok, qPrintable(saved.error + saved.message));
        QCOMPARE(saved.lineIds.size(), kLines);
        WITHIN_BUDGET("save a 20-line order", save, 20);

        core::BillRecalc recalc(db, clock, options, who.id);
        core::BillRecalc::Result recalculated;
        const Counted recalcCount = count(db, [&] { recalculated = recalc.RecalcBill(opened.billNo); });
        QVERIFY2(recalculated.written, qPrintable(recalculated.error));
        QCOMPARE(recalculated.lineCount, kLines);
        WITHIN_BUDGET("RecalcBill", recalcCount, 6);

        // Checkout as the window runs it: its recalculation, the payment rows,
        // half by card and the rest in cash, the close releasing the table.
        CheckoutClose::CloseResult closed;
        const Counted checkout = count(db, [&] {
            const auto calc = CheckoutCalc::Recalculate(db, clock, CheckoutOptions::from(options), opened.billNo);
            QVERIFY2(calc.ok, qPrintable(calc.error));
            QString error;
            auto rows = CheckoutClose::EnsurePaymentRows(db, opened.billId, &error);
            QVERIFY2(rows && rows->size() == 2, qPrintable(error));
            const int card = rows->at(0).isCard() ? 0 : 1;
            const Money byCard = CheckoutClose::CardAmount(Money::fromInt(50), calc.totals.Total);
            CheckoutClose::EnterAmount((*rows)[card], byCard.toPlainString(), kMember);
            CheckoutClose::EnterAmount((*rows)[1 - card], (calc.totals.Total - byCard).toPlainString());
            CheckoutClose::CloseRequest req;
            req.billId = opened.billId;
            req.payments = *rows;
            req.operatorId = who.id;
            req.operatorName = who.name;
            req.shiftId = 1;
            req.isClearRoom = true;
            closed = CheckoutClose::Close(db, clock, req);
        });
        QVERIFY2(closed.ok(), qPrintable(closed.messageId + closed.message + closed.error));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney WHERE CZTT = '消费' AND VIP = ?", {kMember}), 1);
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'T01'"), int(core::TableIdle));
        WITHIN_BUDGET("checkout and close", checkout, 40);

        BillAudit::Result reopened;
        const Counted reopen = count(db, [&] {
            BillAudit::Request req;
            req.billId = opened.billId;
            req.action = BillAudit::Action::Reopen;
            req.note = QStringLiteral("收错了");
            req.operatorName = who.name;
            reopened = BillAudit::Apply(db, clock, req);
        });
        QVERIFY2(reopened.ok(), qPrintable(reopened.messageId + reopened.message + reopened.error));
        QCOMPARE(intOf(db, "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {opened.billId}), 0);
        WITHIN_BUDGET("reopen a card-paid bill", reopen, 30);
    }

    // A sweep costs a few statements, and a few more for each reservation whose
    // tables it takes or frees; those it finds unchanged cost nothing more.
    void sweep_data()
    {
        QTest::addColumn<int>("newlyDue");
        QTest::addColumn<int>("late");
        QTest::addColumn<int>("alreadyHeld");

        QTest::newRow("nothing to do") << 0 << 0 << 0;
        QTest::newRow("held ones only") << 0 << 0 << 3;
        QTest::newRow("one newly due") << 1 << 0 << 3;
        QTest::newRow("a day's first sweep") << 6 << 0 << 0;
        QTest::newRow("two lapse, two due") << 2 << 2 << 2;
    }

    void sweep()
    {
        QFETCH(int, newlyDue);
        QFETCH(int, late);
        QFETCH(int, alreadyHeld);

        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        // Each reservation has two tables of its own.
        int n = 0;
        auto reserve = [&](const QDateTime &arrival, int status) {
            const QStringList tables{QStringLiteral("R%1a").arg(n), QStringLiteral("R%1b").arg(n)};
            ++n;
            for (const QString &code : tables)
                if (!resvfix::addTable(db, code))
                    return qint64(0);
            return resvfix::addReservation(db, resvfix::booking(arrival, tables, status));
        };
        for (int i = 0; i < newlyDue; ++i)
            QVERIFY(reserve(kNow.addSecs(1800), 0));
        for (int i = 0; i < late; ++i) {
            const qint64 id = reserve(kNow.addSecs(-3600), 1);
            QVERIFY(id);
            QVERIFY(db.exec("UPDATE B_CRoom SET iType = 3, BNo = ? WHERE R_ID IN (?, ?)",
                            {QString::number(id), QStringLiteral("R%1a").arg(n - 1), QStringLiteral("R%1b").arg(n - 1)}));
        }
        for (int i = 0; i < alreadyHeld; ++i) {
            const qint64 id = reserve(kNow.addSecs(3600), 1);
            QVERIFY(id);
            QVERIFY(db.exec("UPDATE B_CRoom SET iType = 3, BNo = ? WHERE R_ID IN (?, ?)",
                            {QString::number(id), QStringLiteral("R%1a").arg(n - 1), QStringLiteral("R%1b").arg(n - 1)}));
        }

        core::SweepResult r;
        const Counted c = count(db, [&] { r = core::SweepReservations(db, clock, Money::fromInt(2), Money::fromInt(30)); });
        QVERIFY2(r.ran && r.ok, qPrintable(r.error));
        QCOMPARE(r.tablesTaken, 2 * newlyDue);
        QCOMPARE(r.tablesFreed, 2 * late);
        QCOMPARE(r.reservationsClosed, late);
        const int changed = newlyDue + late;
        WITHIN_BUDGET("sweep", c, 5 + 6 * changed);
    }
};

ZQ_TEST_MAIN(TestDbStatementBudget)
#include "tst_db_statementbudget.moc"
