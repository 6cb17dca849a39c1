// The table map on a small restaurant: buttons and colours, popup commands by
// state, type and state filters, the refresh timer, the commands and their hooks.
#include "Clock.h"
#include "Db.h"
#include "Messenger.h"
#include "Modules.h"
#include "Options.h"
#include "RecordingMessenger.h"
#include "TableMap.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QAction>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "DataGrid.h"

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;

namespace {
// 13 tables: hall A01-A09 and rooms V01-V04, in every state.
bool fillRestaurant(Db &db, const QDateTime &now)
{
    // Each step is chained with ok &&, so the first failing statement skips the rest and the
    // function returns false. The types and consumption ways get fixed ids 1 and 2, which the
    // table rows below refer to.
    bool ok = db.exec("INSERT INTO B_CRoomType (Aut_ID, TypeID, TName) VALUES (1, '01', '大厅'), (2, '02', '包间')");
    ok = ok && db.exec("INSERT INTO B_XF (Aut_ID, X_ID, XWay, XType, ZDXF, FWL, PerMoney) VALUES "
                       "(1, '01', '大厅消费', '正常消费', 0, 0, 2), (2, '02', '包间消费', '包厢消费', 500, 10, 5)");
    struct T { const char *code; const char *name; int type; int state; const char *bill; };
    // The last field goes into BNo, and its meaning depends on the state: a bill number for an
    // occupied table, empty for an idle one, and for the reserved A03 the reservation id 7. State
    // 1 occurs four times (A01, A09, V02, V04); the legend and filter tests count on that.
    const T tables[] = {
        {"A01", "大厅1", 1, 1, ""}, {"A02", "大厅2", 1, 2, "XF002"}, {"A03", "大厅3", 1, 3, "7"},
        {"A04", "大厅4", 1, 4, "XF004"}, {"A05", "大厅5", 1, 5, "XF005"}, {"A06", "大厅6", 1, 6, "XF006"},
        {"A07", "大厅7", 1, 7, "XF002"}, {"A08", "大厅8", 1, 8, "XF008"}, {"A09", "大厅9", 1, 1, ""},
        {"V01", "牡丹厅", 2, 2, "XF101"}, {"V02", "芙蓉厅", 2, 1, ""}, {"V03", "兰花厅", 2, 4, "XF103"},
        {"V04", "桂花厅", 2, 1, ""}};
    // t.type is bound twice, as the room type and as the consumption way, so halls get way 1 and
    // rooms way 2. Changing the ids in the two inserts above breaks this pairing.
    for (const T &t : tables)
        ok = ok && db.exec("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, fAut_ID, iType, BNo, MNum) VALUES (?, ?, ?, ?, ?, ?, 8)",
                           {QString::fromUtf8(t.code), QString::fromUtf8(t.name), t.type, t.type, t.state,
                            QString::fromUtf8(t.bill)});
    // A07 already carries bill XF002 of A02; this adds the group link, so the clearing test can
    // see both tables freed together.
    ok = ok && db.exec("UPDATE B_CRoom SET isGroup = 1, GR_ID = 'A02' WHERE R_ID = 'A07'");
    const char *bills[] = {"XF002", "XF004", "XF005", "XF006", "XF008", "XF101", "XF103"};
    const char *tablesOf[] = {"A02", "A04", "A05", "A06", "A08", "V01", "V03"};
    // The index ties the parallel arrays together, so 7 must match their length. It also makes the
    // guest name: i = 1 gives XF004 at A04 with 客人1. Index 3, XF006, is the one finished bill. The
    // totals of 100 add up to the 700 expected in the bill footer.
    for (int i = 0; i < 7; ++i)
        ok = ok && db.exec("INSERT INTO XFMaster (BNo, X_Date, R_ID, R_Name, C_Name, MNum, X_ID, OpenUser, isFinish, YTotal, Total) "
                           "VALUES (?, ?, ?, '', ?, 4, ?, '001', ?, 100, 100)",
                           {QString::fromUtf8(bills[i]), now.addSecs(-3600), QString::fromUtf8(tablesOf[i]),
                            QStringLiteral("客人%1").arg(i), QStringLiteral("K%1").arg(i), i == 3 ? 1 : 0});
    // The line finds its bill through a SELECT because the bill's Aut_ID is not known here. If
    // XF004 did not exist, the statement would insert nothing and still succeed, so the bills must
    // come first.
    ok = ok && db.exec("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Unit, SPrice, Amount, isTaoCan, B_TaoCanAut_ID) "
                       "SELECT Aut_ID, 1, '0101', '白切鸡', '例', 48, 1, 0, NULL FROM XFMaster WHERE BNo = 'XF004'");
    ok = ok && db.exec("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Unit, SPrice, Amount, isTaoCan, B_TaoCanAut_ID) "
                       "SELECT Aut_ID, 2, '0102', '老火汤', '位', 18, 2, 1, 3 FROM XFMaster WHERE BNo = 'XF004'");
    // V01 is shared: a second bill sits at it.
    ok = ok && db.exec("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, iType, isFinish) VALUES "
                       "('V01', 'V01-A', 'XF101', 'XF101', 'K5', 2, 0), ('V01', 'V01-B', 'XF102', 'XF101', 'K9', 4, 0)");
    return ok;
}

// Everything a map window needs, built anew in each test. The window is given the database, clock
// and options of this object, so tests declare the fixture before the window and the window is
// destroyed first. The clock stands at noon on 6 May 2024, which fixes what "today" and the bill
// times are.
struct Fixture {
    zqtest::TestDb t;
    zqtest::TestAppDir dir;
    FixedClock clock{QDateTime(QDate(2024, 5, 6), QTime(12, 0))};
    Options opts;
    bool ok = false;
    Fixture(bool withTables = true)
    {
        opts.buttonWidth = 70;
        opts.buttonHeight = 60;
        // Filling is skipped when the database did not open, and ok is then false too. That is why
        // tests check ZQ_REQUIRE_DB before they look at ok.
        ok = t.ok() && (!withTables || fillRestaurant(t.db(), clock.now()));
    }
    // The options are passed when the window is constructed, so a test changes opts before this
    // call. Rights and Tag are set before show(), because the first showing already does the
    // opening work. The caller owns the window.
    std::unique_ptr<TFrmBaseRoomPos> open(int mask = 4093)
    {
        auto w = std::make_unique<TFrmBaseRoomPos>(t.db(), clock, opts);
        w->RightsMask = mask;
        w->Tag = 3102;
        w->resize(900, 700);
        w->show();
        return w;
    }
};

// Gives the position in the list as currently filtered, so a table hidden by a filter yields -1
// even though it exists in the database.
int indexOf(const TFrmBaseRoomPos &w, const QString &code)
{
    for (int i = 0; i < w.tables().size(); ++i)
        if (w.tables().at(i).code == code)
            return i;
    return -1;
}

// Selects a table by a real mouse click, so the window's own click handling runs. The grid needs
// at least one column, as the position is divided by the column count. A failed check leaves this
// helper but not the calling test, which goes on with its next statement.
void select(TFrmBaseRoomPos &w, const QString &code)
{
    const int i = indexOf(w, code);
    QVERIFY2(i >= 0, qPrintable(code));
    const int cols = w.StringGrid1->columnCount();
    // Tables fill the grid row by row: with 5 columns, index 7 is row 1, column 2. visualRect
    // gives viewport coordinates, so the click below is sent to the viewport and not to the grid
    // itself.
    const QRect r = w.StringGrid1->visualRect(w.StringGrid1->model()->index(i / cols, i % cols));
    QTest::mouseClick(w.StringGrid1->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(w.selectedIndex(), i);
}

// Reads the state from the database and not from the window's list, so a command is judged by what
// it stored.
int stateOf(Db &db, const QString &code)
{
    return db.scalar("SELECT iType FROM B_CRoom WHERE R_ID = ?", {code})->toInt();
}

// The hooks are static and outlive a test, while the lambdas put into them capture that test's
// local variables by reference. They must be cleared before the next test, or a command there
// could call into variables that are gone.
void resetHooks()
{
    TFrmBaseRoomPos::openTableOpening = nullptr;
    TFrmBaseRoomPos::openTableBill = nullptr;
    TFrmBaseRoomPos::openOrderEntry = nullptr;
    TFrmBaseRoomPos::openKitchenNotice = nullptr;
    TFrmBaseRoomPos::openFollowBill = nullptr;
    TFrmBaseRoomPos::openCheckout = nullptr;
    TFrmBaseRoomPos::sweepReservations = nullptr;
    TFrmBaseRoomPos::inputText = nullptr;
    TFrmBaseRoomPos::showNavPanel = nullptr;
    TFrmBaseRoomPos::restoreNavPanel = nullptr;
}
} // namespace

// Each test opens a map on a fresh fixture, drives it by clicks or direct calls, and compares the
// window, the database and the recorded calls. Messages arrive by two ways: rec takes those sent
// through Messenger, such as 1101 and 1132, and shown takes those of the module dispatcher, such
// as the missing right 1064.
class TestDbTableMap : public QObject {
    Q_OBJECT
    zqtest::RecordingMessenger rec;
    QStringList shown;   // numbered messages of the dispatcher (rights)

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        // Records the id instead of opening a dialog, which would block the test run. The answer
        // is always false.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            shown << id;
            return false;
        };
    }
    void cleanupTestCase() { Messenger::install(nullptr); }
    // Qt Test runs this before every test function and every data row, so the recorded messages
    // and hooks of one never reach the next.
    void init()
    {
        rec.reset();
        shown.clear();
        resetHooks();
    }

    void buttonsShowStateColours()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        QCOMPARE(w->tables().size(), 13);
        const int cols = w->StringGrid1->columnCount();
        QVERIFY(cols >= 1);
        // Rounds up to whole rows: 5 columns give 17 / 5 = 3 rows for 13 tables, the last one
        // partly blank.
        QCOMPARE(w->StringGrid1->rowCount(), (13 + cols - 1) / cols);
        for (int i = 0; i < 13; ++i) {
            const RoomStatus &t = w->tables().at(i);
            QTableWidgetItem *item = w->StringGrid1->item(i / cols, i % cols);
            QCOMPARE(item->text(), t.code);
            QCOMPARE(item->background().color(), tableStateLook(t.state).colour);
        }
        // Ordered by code; A07 is the banquet secondary of A02.
        QCOMPARE(w->tables().first().code, QStringLiteral("A01"));
        QCOMPARE(w->tables().at(6).group, QStringLiteral("A02"));
        QVERIFY(w->tables().at(6).isGroup);
        // Legend: 4 idle tables of 13.
        QVERIFY(w->legend[0]->text().endsWith(QStringLiteral("31%")));
        QVERIFY(w->legend[0]->text().startsWith(QStringLiteral("空台")));
        // The legend array counts from 0 and states from 1, so entry 7 belongs to state 8.
        QCOMPARE(w->legend[7]->palette().color(QPalette::Window), tableStateLook(8).colour);
        // Type tabs: "全部" then the types, right-aligned in ten characters.
        QCOMPARE(w->TabSet1->count(), 3);
        QCOMPARE(w->TabSet1->tabText(0), QStringLiteral("全部"));
        QCOMPARE(w->TabSet1->tabText(1), QStringLiteral("        大厅"));
    }

    void popupFollowsState()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        // The loop runs over a copy of the list, so its references stay valid even if selecting a
        // table makes the window reload its own.
        for (const RoomStatus &t : QList<RoomStatus>(w->tables())) {
            select(*w, t.code);
            QVERIFY(w->popupAttached());
            // The expected commands come from the state table itself. The test proves that the
            // menu follows that table, not that the table holds the right commands.
            const unsigned c = tableStateLook(t.state).commands;
            QCOMPARE(w->actOpenTable->isVisible(), bool(c & CmdOpenTable));
            QCOMPARE(w->actOrder->isVisible(), bool(c & CmdOrder));
            QCOMPARE(w->actOpenBill->isVisible(), bool(c & CmdOpenBill));
            QCOMPARE(w->actNotify->isVisible(), bool(c & CmdNotifyKitchen));
            QCOMPARE(w->actCheckout->isVisible(), bool(c & CmdCheckout));
            QCOMPARE(w->actClear->isVisible(), bool(c & CmdClear));
            QCOMPARE(w->actCancelReserve->isVisible(), bool(c & CmdCancelReserve));
        }
        // A blank cell beyond the tables removes the popup.
        const int cols = w->StringGrid1->columnCount();
        // A blank cell exists only if the last row is not full. With 5 columns, 13 % 5 = 3, and
        // the cell at row 2, column 4 is empty; with 13 columns there is none and the check is
        // skipped.
        if (13 % cols != 0) {
            w->selectCell(13 / cols, cols - 1);
            QVERIFY(!w->popupAttached());
            QCOMPARE(w->selectedIndex(), -1);
        }
    }

    void selectionShowsDetailsAndSeatings()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        // A04 is the table with bill lines: its way 1 gives 大厅消费, its bill XF004 has guest 客人1,
        // and the second of its two lines is marked as a set meal.
        select(*w, "A04");
        QCOMPARE(w->lblTZContent->text(), QStringLiteral("大厅4"));
        QCOMPARE(w->lblXWay->text(), QStringLiteral("大厅消费"));
        QCOMPARE(w->lblCName->text(), QStringLiteral("客人1"));
        QCOMPARE(w->DetailModel->rowCount(), 2);
        QCOMPARE(w->DetailModel->item(0, 2)->text(), QStringLiteral("白切鸡"));
        // Set-meal line: silver background and dark grey text.
        QCOMPARE(w->DetailModel->item(1, 2)->foreground().color(), QColor(91, 91, 91));
        QVERIFY(w->DetailModel->item(1, 2)->background().style() != Qt::NoBrush);
        QVERIFY(w->gbSeating->isHidden());

        select(*w, "V01");
        QVERIFY(w->gbSeating->isVisible());
        QCOMPARE(w->seatings().size(), 2);
        w->DTStringGrid1->setFocus();
        w->selectSeating(0, 1);
        QVERIFY(w->actDTNotify->isVisible());
        QVERIFY(!w->actDTClear->isVisible());   // state 4 seating
        w->selectSeating(0, 0);
        QVERIFY(w->actDTClear->isVisible());    // state 2 seating

        // Going from the shared room to an idle table must also take away what the earlier
        // selections showed, both the seating box and the lines.
        select(*w, "A01");
        QVERIFY(w->gbSeating->isHidden());
        QCOMPARE(w->DetailModel->rowCount(), 0);
    }

    void filters()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        w->typeTabClicked(2);   // 包间
        QCOMPARE(w->tables().size(), 4);
        for (const RoomStatus &t : w->tables())
            QVERIFY(t.code.startsWith('V'));
        // A legend click replaces the type filter.
        QTest::mouseClick(w->legend[2], Qt::LeftButton);
        QCOMPARE(w->tables().size(), 1);
        QCOMPARE(w->tables().first().code, QStringLiteral("A03"));
        QCOMPARE(w->filter().typeId, 0);
        // Unlike the legend array, this call takes the state number: 1 selects the four idle
        // tables, from halls and rooms alike.
        w->legendClicked(1);
        QCOMPARE(w->tables().size(), 4);
        // Legend percentages stay over all tables.
        QVERIFY(w->legend[0]->text().endsWith(QStringLiteral("31%")));
        // The first tab drops the state filter too; otherwise the list would stay at four tables.
        w->typeTabClicked(0);
        QCOMPARE(w->tables().size(), 13);
    }

    void refreshTimer()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        // The option is in seconds, the timer in milliseconds, hence 1000 below.
        f.opts.refreshTime = 1;
        int sweeps = 0;
        TFrmBaseRoomPos::sweepReservations = [&sweeps] { ++sweeps; };
        auto w = f.open();
        QCOMPARE(sweeps, 1);   // at opening
        QVERIFY(w->Timer1->isActive());
        QCOMPARE(w->Timer1->interval(), 1000);
        // The change goes straight to the database, past the window, as another station would make
        // it. The timer has to bring it in; the wait allows three seconds for the one-second
        // interval.
        QVERIFY(f.t.db().exec("UPDATE B_CRoom SET iType = 4, BNo = 'XF900' WHERE R_ID = 'A01'"));
        QTRY_COMPARE_WITH_TIMEOUT(w->tables().first().state, 4, 3000);
        QVERIFY(sweeps >= 2);
        QCOMPARE(w->StringGrid1->item(0, 0)->background().color(), tableStateLook(4).colour);
    }

    void noRefreshWithZero()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        QVERIFY(!w->Timer1->isActive());
    }

    void openIdleTableThenBill()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        QStringList calls;
        Db &db = f.t.db();
        // Stands in for the opening dialog: it marks the table as opened in the database and
        // returns the new bill number, which the map then hands on to openTableBill.
        TFrmBaseRoomPos::openTableOpening = [&](QWidget *, const QString &code, const QString &bill, bool shared,
                                                int state) {
            calls << QStringLiteral("open %1 [%2] %3 %4").arg(code, bill).arg(shared).arg(state);
            db.exec("UPDATE B_CRoom SET iType = 2, BNo = 'XF777' WHERE R_ID = ?", {code});
            return QStringLiteral("XF777");
        };
        TFrmBaseRoomPos::openTableBill = [&](QWidget *, const QString &code, const QString &bill, int noShare) {
            calls << QStringLiteral("bill %1 %2 %3").arg(code, bill).arg(noShare);
        };
        auto w = f.open();
        select(*w, "A01");
        QTest::mouseClick(w->btnOpen, Qt::LeftButton);
        // An idle table is passed to the opening with an empty bill and 0 as state, although its
        // stored state is 1. The bill call then carries the returned XF777, not the empty number
        // the map had loaded.
        QCOMPARE(calls, (QStringList{"open A01 [] 0 0", "bill A01 XF777 0"}));

        calls.clear();
        select(*w, "A03");   // reserved: the opening with the reservation id and state 3
        w->actOpenTable->trigger();
        // The same hook returns a bill number here as well, but no bill call follows: a
        // reservation ends with the opening.
        QCOMPARE(calls, QStringList{"open A03 [7] 0 3"});

        calls.clear();
        select(*w, "A08");   // bill requested: double click opens nothing
        const int i = indexOf(*w, "A08");
        const int cols = w->StringGrid1->columnCount();
        const QRect r = w->StringGrid1->visualRect(w->StringGrid1->model()->index(i / cols, i % cols));
        QTest::mouseDClick(w->StringGrid1->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(calls.isEmpty());
    }

    void commandsCheckStateAndRights()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        QStringList calls;
        TFrmBaseRoomPos::openCheckout = [&](QWidget *, const QString &c, const QString &b) { calls << "checkout " + c + " " + b; };
        TFrmBaseRoomPos::openFollowBill = [&](QWidget *, const QString &c, const QString &b) { calls << "follow " + c + " " + b; };
        TFrmBaseRoomPos::openKitchenNotice = [&](QWidget *, const QString &c, const QString &b) { calls << "notice " + c + " " + b; };
        // The id is generated by the database, so the record keeps just whether it is positive and
        // not its value.
        TFrmBaseRoomPos::openOrderEntry = [&](QWidget *, int id, const QString &c, const QString &b) {
            calls << QStringLiteral("order %1 %2 %3").arg(id > 0).arg(c, b);
        };
        auto w = f.open(ModuleDispatcher::Browse | ModuleDispatcher::Add);   // no checkout right
        select(*w, "A04");
        QTest::mouseClick(w->btnFollow, Qt::LeftButton);
        QTest::mouseClick(w->btnNotify, Qt::LeftButton);
        w->actOrder->trigger();
        QTest::mouseClick(w->btnCheckout, Qt::LeftButton);
        // Three calls from four commands: checkout was stopped for the missing right and reported
        // as 1064, before its hook was reached.
        QCOMPARE(calls, (QStringList{"follow A04 XF004", "notice A04 XF004", "order 1 A04 XF004"}));
        QCOMPARE(shown, QStringList{"1064"});

        calls.clear();
        select(*w, "A05");   // all served: no kitchen notice
        QTest::mouseClick(w->btnNotify, Qt::LeftButton);
        QTest::mouseClick(w->btnFollow, Qt::LeftButton);
        QCOMPARE(calls, QStringList{"follow A05 XF005"});

        calls.clear();
        // The rights are changed on the open window and take effect at the next command, without
        // reopening.
        w->RightsMask = 4093;
        select(*w, "A01");   // idle: checkout serves 4, 5, 6, 8 only
        QTest::mouseClick(w->btnCheckout, Qt::LeftButton);
        select(*w, "A08");
        QTest::mouseClick(w->btnCheckout, Qt::LeftButton);
        QCOMPARE(calls, QStringList{"checkout A08 XF008"});
    }

    void unsetHookSaysNotAvailable()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        // init() has cleared the hooks, so the follow command has nothing to call and must tell
        // the user through Messenger, naming the function.
        select(*w, "A04");
        QTest::mouseClick(w->btnFollow, Qt::LeftButton);
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(rec.messages.first().contains(QStringLiteral("跟单")));
    }

    void clearOpenedTable()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        Db &db = f.t.db();
        auto w = f.open();
        // Open seatings: refused with 1101.
        select(*w, "V01");
        w->actClear->trigger();
        // The refusal comes before any question. The confirmation list checked further down holds
        // a single 1100, the one for A02.
        QCOMPARE(rec.messages, QStringList{"1101"});
        QCOMPARE(stateOf(db, "V01"), 2);

        // A02 holds the empty banquet bill XF002 with secondary A07.
        rec.answer = false;
        select(*w, "A02");
        w->actClear->trigger();
        QCOMPARE(rec.confirmations, QStringList{"1100"});
        QCOMPARE(stateOf(db, "A02"), 2);
        rec.answer = true;
        w->actClear->trigger();
        QCOMPARE(stateOf(db, "A02"), 1);
        // Clearing the main table also frees its secondary and deletes the shared bill, so no
        // table is left pointing at a bill that is gone.
        QCOMPARE(stateOf(db, "A07"), 1);
        QCOMPARE(db.scalar("SELECT count(*) FROM XFMaster WHERE BNo = 'XF002'")->toInt(), 0);
        QCOMPARE(w->tables().at(indexOf(*w, "A02")).state, 1);
    }

    void clearKeepsBillWithLines()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        Db &db = f.t.db();
        // A table shown opened whose bill has lines: nothing is lost.
        QVERIFY(db.exec("INSERT INTO XFDetail (XFMasterAut_ID, C_Name, Amount) SELECT Aut_ID, 'x', 1 FROM XFMaster WHERE BNo = 'XF002'"));
        // The service is called directly, with the state and bill the caller believes the table
        // has. It compares them with the database before changing anything.
        TableMapService svc(db, f.clock);
        QCOMPARE(svc.clearTable("A02", 2, "XF002"), ClearResult::NotEmpty);
        QCOMPARE(stateOf(db, "A02"), 2);
        QCOMPARE(db.scalar("SELECT count(*) FROM XFMaster WHERE BNo = 'XF002'")->toInt(), 1);
        // A map that is out of date does not clear a table somebody has changed.
        QCOMPARE(svc.clearTable("A04", 6, "XF004"), ClearResult::Stale);
        QCOMPARE(stateOf(db, "A04"), 4);
    }

    void clearCheckedOutAndCancelReservation()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        Db &db = f.t.db();
        auto w = f.open();
        select(*w, "A06");
        w->actClear->trigger();
        QCOMPARE(stateOf(db, "A06"), 1);
        // Freeing a table in state 6 asks no question. This is checked before the reservation is
        // cancelled, so it says nothing about that command.
        QVERIFY(rec.confirmations.isEmpty());
        select(*w, "A03");
        w->actCancelReserve->trigger();
        QCOMPARE(stateOf(db, "A03"), 1);
    }

    void noTables()
    {
        Fixture f(false);
        ZQ_REQUIRE_DB(f.t);
        auto w = f.open();
        // The opening reports the empty restaurant and takes the map page out of the page control,
        // not merely greys it.
        QCOMPARE(rec.messages, QStringList{"1132"});
        QVERIFY(w->pnlLeft->isHidden());
        QCOMPARE(w->PageControl1->indexOf(w->TabSheet1), -1);
        // Commands need a table: nothing happens.
        w->openCommand();
        w->clearCommand();
        QCOMPARE(rec.messages.size(), 1);
        // With no tables there is no total to divide by, and the shares must still read as 0%.
        for (QLabel *p : w->legend)
            QVERIFY(p->text().endsWith(QStringLiteral("0%")));
    }

    void narrowGridDrawsNothing()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        // A button wider than the 900 pixel window leaves room for no column at all, so any
        // division by the column count has to be guarded.
        f.opts.buttonWidth = 2000;
        auto w = f.open();
        QCOMPARE(w->StringGrid1->columnCount(), 0);
        QCOMPARE(w->StringGrid1->rowCount(), 0);
        w->openCommand();   // nothing selected
        QVERIFY(rec.messages.isEmpty());
    }

    // Opening the map shows today's bills at once (no "刷新过滤" needed) and gives
    // both data grids the grid look of the options.
    void openingLoadsTodaysBillsAndGridLook()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        QVERIFY(f.t.db().exec("INSERT INTO XFMaster (BNo, X_Date, R_ID, isFinish, Total) VALUES ('OLD1', ?, 'A01', 1, 50)",
                              {f.clock.now().addDays(-1)}));
        // Set before open(), as the grids take their look when the window is built and shown. The
        // colours are read as red, green, blue: 0xEEF4FF is EE, F4, FF.
        f.opts.RowHeight = 28;
        f.opts.DoubleColor = 0xEEF4FF;
        f.opts.FixColor = 0x336699;
        f.opts.FooterColor = 0xFFEECC;
        auto w = f.open();
        QCOMPARE(w->FDate->date(), QDate(2024, 5, 6));
        QCOMPARE(w->BillModel->rowCount(), 7);   // yesterday's bill is not among them
        // Seven bills of 100. Yesterday's bill of 50 would make it 750.
        QCOMPARE(w->GridUnit->footerText(9), QStringLiteral("700"));
        for (zq::widgets::DataGrid *g : {w->GridUnit, w->GridDetail}) {
            QCOMPARE(g->verticalHeader()->defaultSectionSize(), 28);
            QCOMPARE(g->palette().color(QPalette::AlternateBase), QColor(0xEE, 0xF4, 0xFF));
            QVERIFY(g->horizontalHeader()->styleSheet().contains(QStringLiteral("#336699")));
            QVERIFY(g->footerView()->styleSheet().contains(QStringLiteral("#ffeecc")));
        }
    }

    void billPage()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        QStringList calls;
        TFrmBaseRoomPos::openCheckout = [&](QWidget *, const QString &c, const QString &b) { calls << c + " " + b; };
        // Answers the prompt for the customer name with 客人4 and any other prompt with an empty
        // text, so the locating below searches by that name alone.
        TFrmBaseRoomPos::inputText = [](QWidget *, const QString &prompt) {
            return prompt == QStringLiteral("客户名称") ? QStringLiteral("客人4") : QString();
        };
        auto w = f.open();
        w->PageControl1->setCurrentWidget(w->TabSheet2);
        QTest::mouseClick(w->btnRefreshBills, Qt::LeftButton);
        QCOMPARE(w->BillModel->rowCount(), 7);
        QCOMPARE(w->GridUnit->footerText(9), QStringLiteral("700"));
        QTest::mouseClick(w->rbFinished, Qt::LeftButton);
        QCOMPARE(w->BillModel->rowCount(), 1);
        QCOMPARE(w->BillModel->item(0, 0)->text(), QStringLiteral("XF006"));
        QTest::mouseClick(w->rbOpen, Qt::LeftButton);
        QCOMPARE(w->BillModel->rowCount(), 6);
        QTest::mouseClick(w->rbAll, Qt::LeftButton);
        QCOMPARE(w->BillModel->item(0, 4)->text(), QStringLiteral("05-06 11:00"));
        // Lunch ends at 13:00, breakfast misses the 11:00 bills.
        w->setMeal(0);
        // setMeal() sets the filter and the list is loaded by a separate call, so both are needed
        // each time.
        w->loadBills();
        QCOMPARE(w->BillModel->rowCount(), 0);
        w->setMeal(1);
        w->loadBills();
        QCOMPARE(w->BillModel->rowCount(), 7);
        QTest::mouseClick(w->btnYesterday, Qt::LeftButton);
        QCOMPARE(w->FDate->date(), QDate(2024, 5, 5));
        // Goes back to today before locating: the wanted bill is dated 6 May and would not be in
        // yesterday's list.
        QTest::mouseClick(w->btnToday, Qt::LeftButton);

        QTest::mouseClick(w->btnLocate, Qt::LeftButton);
        QCOMPARE(w->BillModel->item(w->GridUnit->currentIndex().row(), 0)->text(), QStringLiteral("XF008"));
        // The Return key acts on the row that locating made current. 客人4 belongs to XF008 at A08,
        // and those are the values the checkout receives.
        QTest::keyClick(w->GridUnit, Qt::Key_Return);
        QCOMPARE(calls, QStringList{"A08 XF008"});
    }

    void refreshIfOpen()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        {
            // The inner block destroys the window at its end, so the checks after it see that
            // current() no longer points to the closed map.
            auto w = f.open();
            QCOMPARE(TFrmBaseRoomPos::current(), w.get());
            QVERIFY(f.t.db().exec("UPDATE B_CRoom SET iType = 8 WHERE R_ID = 'A01'"));
            TFrmBaseRoomPos::refreshIfOpen();
            QCOMPARE(w->tables().first().state, 8);
        }
        QCOMPARE(TFrmBaseRoomPos::current(), nullptr);
        TFrmBaseRoomPos::refreshIfOpen();   // no map: nothing
    }

    // Another station moved, merged or cleared the selected table: the refresh
    // shows the table as it now is, not the bill it had.
    void sidePanelFollowsTheTable_data()
    {
        // A row gives the table to select, the SQL run behind the window's back, and then the
        // guest, number of lines and seating box expected after the refresh.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("guest");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("seatings");
        QTest::newRow("cleared") << "A04" << "UPDATE B_CRoom SET iType = 1, BNo = '' WHERE R_ID = 'A04'"
                                 << "" << 0 << false;
        QTest::newRow("bill moved here") << "A01" << "UPDATE B_CRoom SET iType = 4, BNo = 'XF004' WHERE R_ID = 'A01'"
                                         << "客人1" << 2 << false;
        // The seating has its own bill XF004 with two lines, but the panel must stay with the
        // table's bill XF103: guest 客人6 and no lines.
        QTest::newRow("merged with a seating")
            << "V03" << "INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, iType, isFinish) "
                        "VALUES ('V03', 'V03-A', 'XF004', 'XF103', 'K1', 4, 0)"
            << "客人6" << 0 << true;
    }
    void sidePanelFollowsTheTable()
    {
        QFETCH(QString, code);
        QFETCH(QString, change);
        QFETCH(QString, guest);
        QFETCH(int, lines);
        QFETCH(bool, seatings);
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        select(*w, code);
        // isVisibleTo() asks whether the box would show within the window, whatever the state of
        // the window itself on the screen.
        QVERIFY(!w->gbSeating->isVisibleTo(w.get()));
        QVERIFY(f.t.db().exec(change));
        TFrmBaseRoomPos::refreshIfOpen();
        QCOMPARE(w->tables().at(w->selectedIndex()).code, code);
        QCOMPARE(w->lblRID->text(), code);
        QCOMPARE(w->lblCName->text(), guest);
        QCOMPARE(w->DetailModel->rowCount(), lines);
        QCOMPARE(w->gbSeating->isVisibleTo(w.get()), seatings);
        QCOMPARE(w->seatings().isEmpty(), !seatings);
    }

    // In the main window's work area a refresh behind another window (the timer,
    // another station's change) leaves that window in front and its keyboard focus
    // where it is; in front, the map's grid takes the focus.
    void refreshBehindAnotherWindowKeepsFocus()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        f.opts.refreshTime = 0;
        QMdiArea area;
        area.resize(1000, 800);
        // Built with new instead of open(), because the work area takes ownership. The area is
        // declared after the fixture, so the map is destroyed while its database still exists.
        auto *map = new TFrmBaseRoomPos(f.t.db(), f.clock, f.opts);
        map->RightsMask = 4093;
        QMdiSubWindow *mapSub = area.addSubWindow(map);
        auto *other = new QLineEdit;
        QMdiSubWindow *otherSub = area.addSubWindow(other);
        area.show();
        mapSub->show();
        otherSub->show();
        area.activateWindow();
        // Keyboard focus exists only in an active window, so the test must wait for activation
        // before it can check who has the focus.
        QVERIFY(QTest::qWaitForWindowActive(&area));
        area.setActiveSubWindow(otherSub);
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // The automatic refresh is off, so both paths, the direct refresh and the timer's, are run
        // by hand at a known moment.
        map->RefreshTables();
        map->timerTick();
        QCOMPARE(area.activeSubWindow(), otherSub);
        QVERIFY(other->hasFocus());
        area.setActiveSubWindow(mapSub);
        map->RefreshTables();
        QVERIFY(map->StringGrid1->hasFocus());
    }

    // The navigation panel goes while the map is shown and comes back on closing;
    // showing the map again (restored from minimised) is no second opening.
    void navigationPanelAndShowingAgain()
    {
        // The empty restaurant is used on purpose: opening it gives message 1132, so a second
        // opening would show as a second message.
        Fixture f(false);
        ZQ_REQUIRE_DB(f.t);
        QList<bool> panel;
        int restored = 0;
        TFrmBaseRoomPos::showNavPanel = [&panel](bool show) { panel << show; };
        TFrmBaseRoomPos::restoreNavPanel = [&restored] { ++restored; };
        auto w = f.open();
        QCOMPARE(panel, QList<bool>{false});
        QCOMPARE(restored, 0);
        w->hide();
        w->show();
        QCOMPARE(rec.messages, QStringList{"1132"});
        // The panel is hidden again at each showing, while the opening message stays single.
        QCOMPARE(panel, (QList<bool>{false, false}));
        w->close();
        // One restore in total: closing brings the panel back, and the hide() before it did not.
        QCOMPARE(restored, 1);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included here, after the class.
ZQ_TEST_MAIN(TestDbTableMap)
#include "tst_db_tablemap.moc"
