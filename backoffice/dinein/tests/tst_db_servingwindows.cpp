// The serving tracker, its detail and the output list, driven as the runner and
// the cook use them.
#include "DbValues.h"
#include "FrmBaseSelCS.h"
#include "FrmServing.h"
#include "InputDialogs.h"
#include "Messages.h"
#include "Messenger.h"
#include "Options.h"
#include "RecordingMessenger.h"
#include "Serving.h"
#include "Stations.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace zq;
using namespace zq::dinein;
using zqtest::intOf;
using zqtest::money;
using zqtest::moneyOf;
using zqtest::textOf;

namespace {

// Drives the serving windows over a small seeded restaurant and checks both what they show and
// what reaches the database. Every test builds its own Floor, which opens the station, installs
// the recording messenger and writes two bills; the windows then work on its connection. A window
// that opens modally from a click is handled by a callback registered before that click, because
// the click returns only after the window has closed. A second connection plays another station
// that changes a bill or dish behind an open window. The fixed time here serves as the clock of
// the station.
const QDateTime kNow(QDate(2026, 3, 2), QTime(19, 30));

// A station with one ordered table: fish (2), soup (1) and a set meal whose
// head line is no dish; a second bill served in full.
struct Floor : zqtest::BackofficeStation {
    // The installed messenger points at this member, so it must be uninstalled before the member
    // goes.
    zqtest::RecordingMessenger messages;
    core::Options options;
    qint64 bill = 0, fish = 0, soup = 0;
    // Stays false when the station or language file is not available or a checked insert fails;
    // tests look at it before opening a window.
    bool seeded = false;

    // The messenger is installed ahead of the early return, so it is in place even when seeding is
    // skipped.
    Floor() : BackofficeStation(kNow)
    {
        core::Messenger::install(&messages);
        if (!ok || !dir.copyFromBuild(QStringLiteral("language.ini")))
            return;
        Db &d = db();
        seeded = d.exec("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A1', '一号台', 4, 'B1'), ('A2', '二号台', 4, 'B2')");
        bill = zqtest::insertId(d, "INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID) VALUES ('B1', 'A1', '一号台', 'K1')");
        const qint64 other = zqtest::insertId(d, "INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID) VALUES ('B2', 'A2', '二号台', 'K2')");
        fish = line(bill, 1, "鱼", "2", 0);
        soup = line(bill, 2, "汤", "1", 0);
        // Number 0 and the head flag mark the set meal. Its amount of 1 stays out of the totals:
        // fish 2 and soup 1 make the 3 in "0/3".
        line(bill, 0, "商务套餐", "1", 1);
        line(other, 1, "茶", "1", 0);
        // With its whole amount served and isChuPin set, the tea keeps the second bill off the
        // unfinished list.
        seeded = seeded && bill && other && fish && soup
            && d.exec("UPDATE XFDetail SET ChuPinAmount = Amount, isChuPin = 1 WHERE XFMasterAut_ID = ?", {other});
    }
    // Both are global and would outlive the test. The keypad hook captures a local list by
    // reference, so it must not be called afterwards.
    ~Floor()
    {
        core::Messenger::install(nullptr);
        InputDialogs::softKeypad = nullptr;
    }

    qint64 line(qint64 b, int no, const char *name, const char *amount, int head)
    {
        return zqtest::insertId(db(),
                                "INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Unit, Amount, isTaoCan, JGWay)"
                                " VALUES (?, ?, ?, ?, '份', ?, ?, '清蒸')",
                                {b, no, QStringLiteral("D%1").arg(no), QString::fromUtf8(name), amount, head});
    }
    // Read from the database and not from a window, so it proves that the serving was stored.
    Money served(qint64 l) { return moneyOf(db(), "SELECT ChuPinAmount FROM XFDetail WHERE Aut_ID = ?", {l}); }
    int tableState() { return intOf(db(), "SELECT iType FROM B_CRoom WHERE R_ID = 'A1'"); }
    // Fills in the dish name only when one is given, because a text without a placeholder has
    // nothing for arg to replace.
    static QString text(const char *id, const QString &name = QString())
    {
        QString t = core::Messages::getLanguageText(QStringLiteral("china"), QString::fromLatin1(id));
        return name.isEmpty() ? t : t.arg(name);
    }
};

// QTableWidget gives null for a cell without an item; the empty text then fails the comparison
// instead of crashing the test.
QString cell(QTableWidget *g, int row, int column)
{
    const QTableWidgetItem *item = g->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

// There are no init or cleanup slots: the constructor and destructor of Floor do that work, so a
// new test should create its Floor before any window.
class TestServingWindows : public QObject {
    Q_OBJECT

private slots:
    // The tracker lists the bill, the detail picks and confirms, and once nothing
    // is left the table goes to "菜上齐" and the bill leaves "未完成".
    void trackerServesABill()
    {
        Floor f;
        QVERIFY2(f.seeded, qPrintable(f.db().lastError()));
        TFrmBaseDLChuanCai tracker(f.db(), f.clock, f.options);
        tracker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tracker));
        QCOMPARE(tracker.bills().size(), 1);
        QVERIFY(tracker.Panels.at(0)->Text->text().contains(QStringLiteral("房台号：A1")));
        QVERIFY(tracker.Panels.at(0)->Text->text().contains(QStringLiteral("上/点：0/3")));
        QVERIFY(tracker.Panels.at(0)->isChosen());
        // With a single bill only the first panel is usable; it is chosen from the start, so the
        // serve button works without a click on it.
        QVERIFY(!tracker.Panels.at(1)->isEnabled());

        // First trip: the fish (one of two, after a quantity too large) and the soup.
        QStringList keypad{QStringLiteral("5"), QStringLiteral("一"), QStringLiteral("1")};
        // Stands in for the on-screen keypad and hands out the entries in order: 5 is more than
        // the 2 left, the second is no number, 1 is accepted. The list must hold one entry for
        // each press of the quantity button.
        InputDialogs::softKeypad = [&keypad](QWidget *, const QString &) -> std::optional<QString> {
            return keypad.takeFirst();
        };
        // A failed check inside the callback leaves only the callback, so this flag shows that its
        // checks were reached and passed.
        bool checked = false;
        zqtest::whenModal<TFrmBaseDLChuanCaiMX>([&](TFrmBaseDLChuanCaiMX *d) {
            QCOMPARE(d->Label1->text(), QStringLiteral("台号:A1"));
            QCOMPARE(d->DBGrid1->rowCount(), 2);   // no set-meal head
            QCOMPARE(cell(d->DBGrid1, 0, 2), QStringLiteral("鱼"));
            QTest::mouseClick(d->btnAdd, Qt::LeftButton);
            QCOMPARE(d->DBGrid1->rowCount(), 1);
            // Column 6 is the quantity to serve now, column 7 what stays open after it. Picking
            // proposes 2 and 0; entering 1 turns that into 1 and 1.
            QCOMPARE(cell(d->DBGrid2, 0, 6), QStringLiteral("2"));   // all that is left
            QCOMPARE(cell(d->DBGrid2, 0, 7), QStringLiteral("0"));
            QTest::mouseClick(d->btnQuantity, Qt::LeftButton);
            // Messages pile up in order, so the second refusal is found at index 1. For a missing
            // entry value() gives an empty text, which fails the comparison.
            QCOMPARE(f.messages.infos.value(0), QStringLiteral("地哩传菜: ") + Floor::text("1410", QStringLiteral("鱼")));
            QTest::mouseClick(d->btnQuantity, Qt::LeftButton);
            QCOMPARE(f.messages.infos.value(1), QStringLiteral("地哩传菜: ") + Floor::text("1412"));
            QTest::mouseClick(d->btnQuantity, Qt::LeftButton);
            QCOMPARE(cell(d->DBGrid2, 0, 6), QStringLiteral("1"));
            QCOMPARE(cell(d->DBGrid2, 0, 7), QStringLiteral("1"));
            // Enter on the left list picks the soup.
            d->DBGrid1->setFocus();
            QTest::keyClick(d->DBGrid1, Qt::Key_Return);
            QCOMPARE(d->DBGrid2->rowCount(), 2);
            QCOMPARE(d->DBGrid1->rowCount(), 0);
            checked = true;
            QTest::mouseClick(d->btnConfirm, Qt::LeftButton);
        });
        QTest::mouseClick(tracker.btnServe, Qt::LeftButton);
        QVERIFY(checked);
        QCOMPARE(f.served(f.fish), money("1"));
        QCOMPARE(f.served(f.soup), money("1"));
        // One fish is still open, so the table keeps state 4.
        QCOMPARE(f.tableState(), 4);
        QVERIFY(tracker.Panels.at(0)->Text->text().contains(QStringLiteral("上/点：2/3")));

        // Second trip: "直接上菜" serves the rest of the fish; the table is all served.
        checked = false;
        zqtest::whenModal<TFrmBaseDLChuanCaiMX>([&](TFrmBaseDLChuanCaiMX *d) {
            QCOMPARE(d->DBGrid1->rowCount(), 1);
            // Only the rest is offered: 2 ordered less 1 served.
            QCOMPARE(cell(d->DBGrid1, 0, 6), QStringLiteral("1"));
            checked = true;
            QTest::mouseClick(d->btnDirect, Qt::LeftButton);
        });
        QTest::mouseClick(tracker.btnServe, Qt::LeftButton);
        QVERIFY(checked);
        QCOMPARE(f.served(f.fish), money("2"));
        // State 5 comes once fish and soup are served in full; the set-meal head, never served
        // itself, does not hold it back.
        QCOMPARE(f.tableState(), 5);
        QVERIFY(tracker.bills().isEmpty());
        QVERIFY(!tracker.Panels.at(0)->isEnabled());

        // "全部" lists both open bills; "已完成" those with a dish served in full.
        QTest::mouseClick(tracker.btnAll, Qt::LeftButton);
        QCOMPARE(tracker.bills().size(), 2);
        // Both bills are now served in full, so whichever one is chosen has nothing left to pick.
        zqtest::whenModal<TFrmBaseDLChuanCaiMX>([](TFrmBaseDLChuanCaiMX *d) {
            QCOMPARE(d->DBGrid1->rowCount(), 0);
            QTest::mouseClick(d->btnExit, Qt::LeftButton);
        });
        QTest::mouseClick(tracker.btnServe, Qt::LeftButton);
        // Closing the detail keeps the chosen list; only the refresh below changes it.
        QCOMPARE(tracker.currentList(), Serving::BillList::AllOpen);
        QVERIFY(tracker.btnAll->isChecked());
        tracker.RefreshBills();   // a tick goes back to "未完成"
        QVERIFY(tracker.btnUnfinished->isChecked());
        // The next check compares the whole list of messages, so earlier ones must go first.
        f.messages.reset();
        QTest::mouseClick(tracker.btnServe, Qt::LeftButton);
        QCOMPARE(f.messages.infos, QStringList(QStringLiteral("地哩传菜: 没有需要上菜的账单！")));
    }

    // A bill closed at the till while the detail was open: nothing is served, the runner is told.
    void detailRefusesAClosedBill()
    {
        Floor f;
        QVERIFY2(f.seeded, qPrintable(f.db().lastError()));
        // Opened directly with show(), not through the tracker, so the test can act between the
        // pick and the confirmation.
        TFrmBaseDLChuanCaiMX d(f.db(), f.clock);
        // The tag carries the key of the bill and is set before the window is shown.
        d.Tag = int(f.bill);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(d.btnAdd, Qt::LeftButton);
        auto till = f.t.openAnother();
        QVERIFY(till->exec("UPDATE XFMaster SET isFinish = 1 WHERE Aut_ID = ?", {f.bill}));
        QTest::mouseClick(d.btnConfirm, Qt::LeftButton);
        // The refusal leaves the window open and Served false, and the fish picked above remains
        // unserved in the database.
        QVERIFY(d.isVisible());
        QVERIFY(!d.Served);
        QCOMPARE(f.messages.infos, QStringList(QStringLiteral("地哩传菜: ") + Floor::text("1404")));
        QCOMPARE(f.served(f.fish), money("0"));
    }

    // The cook confirms a dish with his name; a dish confirmed elsewhere meanwhile is refused.
    void outputListConfirmsWithACook()
    {
        Floor f;
        QVERIFY2(f.seeded, qPrintable(f.db().lastError()));
        // Only the first has isCS set, so the picker below offers one button for two employees.
        QVERIFY(f.db().exec("INSERT INTO B_Employee (E_ID, E_Name, isCS) VALUES ('01', '张师傅', 1), ('02', '小王', 0)"));
        TFrmBaseCBChuPin list(f.db(), f.options);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.shown().size(), 2);   // fish and soup; neither the set-meal head nor the produced tea
        QVERIFY(list.Panels.at(0)->Text->text().startsWith(QStringLiteral("房号：A1\n鱼\n2 份\n清蒸")));

        zqtest::whenModal<TFrmBaseSelCS>([](TFrmBaseSelCS *picker) {
            QCOMPARE(picker->chefButtons().size(), 1);
            QTest::mouseClick(picker->chefButtons().first(), Qt::LeftButton);
        });
        // The first panel, the fish, is confirmed without being clicked. Its line gets isChuPin
        // and the name of the cook, and leaves the unfinished list.
        QTest::mouseClick(list.btnFinish, Qt::LeftButton);
        QCOMPARE(intOf(f.db(), "SELECT isChuPin FROM XFDetail WHERE Aut_ID = ?", {f.fish}), 1);
        QCOMPARE(textOf(f.db(), "SELECT CPCS FROM XFDetail WHERE Aut_ID = ?", {f.fish}), QStringLiteral("张师傅"));
        QCOMPARE(list.shown().size(), 1);
        QCOMPARE(list.shown().first().name, QStringLiteral("汤"));

        QTest::mouseClick(list.btnProduced, Qt::LeftButton);
        QCOMPARE(list.shown().size(), 1);
        QVERIFY(list.Panels.at(0)->Text->text().endsWith(QStringLiteral("张师傅")));
        f.messages.reset();
        QTest::mouseClick(list.btnFinish, Qt::LeftButton);   // already produced: no picker
        QCOMPARE(f.messages.infos, QStringList(QStringLiteral("吧厨出品: 该出品已经完成出品！")));

        // The soup, confirmed at another station after this list was loaded.
        QTest::mouseClick(list.btnUnfinished, Qt::LeftButton);
        auto kitchen = f.t.openAnother();
        // Written over a second connection, so the open list still shows the soup as unfinished.
        QVERIFY(Serving::CompleteDish(*kitchen, f.soup, QStringLiteral("李师傅")).ok());
        f.messages.reset();
        // The picker still opens, because the list does not know of the change; the refusal comes
        // only after a cook is chosen.
        zqtest::whenModal<TFrmBaseSelCS>([](TFrmBaseSelCS *picker) {
            QTest::mouseClick(picker->chefButtons().first(), Qt::LeftButton);
        });
        QTest::mouseClick(list.btnFinish, Qt::LeftButton);
        QCOMPARE(f.messages.infos, QStringList(QStringLiteral("吧厨出品: ") + Floor::text("1414")));
        // The cook stored first is kept, and the refused attempt also takes the soup off the list.
        QCOMPARE(textOf(f.db(), "SELECT CPCS FROM XFDetail WHERE Aut_ID = ?", {f.soup}), QStringLiteral("李师傅"));
        QVERIFY(list.shown().isEmpty());
    }

    // The refresh timers follow their options; 0 seconds: no automatic refresh.
    void refreshTimers_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::newRow("off") << 0;
        QTest::newRow("every 7 s") << 7;
    }
    void refreshTimers()
    {
        QFETCH(int, seconds);
        Floor f;
        QVERIFY2(f.seeded, qPrintable(f.db().lastError()));
        // Set before the windows are built, since they receive the options in their constructors.
        f.options.DLRefreshTime = seconds;
        f.options.CBRefreshTime = seconds;
        TFrmBaseDLChuanCai tracker(f.db(), f.clock, f.options);
        TFrmBaseCBChuPin list(f.db(), f.options);
        tracker.show();
        list.show();
        for (QTimer *t : {tracker.Timer1, list.Timer1}) {
            // Zero must leave the timer stopped, as a QTimer with interval 0 would fire
            // continuously. The options are in seconds and the timer in milliseconds, so 7 becomes
            // 7000.
            QCOMPARE(t->isActive(), seconds > 0);
            if (seconds > 0)
                QCOMPARE(t->interval(), seconds * 1000);
        }
    }
};

ZQ_TEST_MAIN(TestServingWindows)
#include "tst_db_servingwindows.moc"
