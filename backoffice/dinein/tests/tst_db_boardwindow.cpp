// The reservation board driven as a user drives it: the cells of a window of
// time and the type tabs, the selected table's reservation, the list and its
// filters, cancelling, opening a reservation, the commands' rights, the legend
// colour kept across openings, the refresh after table changes elsewhere, and
// the grid layouts.
#include "BoardFixture.h"
#include "Clock.h"
#include "DataGrid.h"
#include "Db.h"
#include "FrmBaseRoom.h"
#include "Messenger.h"
#include "Modules.h"
#include "Money.h"
#include "Options.h"
#include "RecordingMessenger.h"
#include "TableMap.h"
#include "TableMapLook.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QAction>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using namespace zqtest;

namespace {

constexpr int kAllRights = 4095;

struct Fixture {
    TestDb t;
    TestAppDir dir;
    FixedClock clock{boardAt(18, 0)};
    Options opts;
    bool ok = false;
    explicit Fixture(bool withRestaurant = true)
    {
        opts.buttonWidth = 70;
        opts.buttonHeight = 60;
        // The board sweeps when it shows: guests may be two hours late, and A02
        // is taken by walk-in guests, so C002 cannot have it and shows as expired.
        opts.orderOverMinuter = Money::fromInt(120);
        dir.copyFromBuild(QStringLiteral("language.ini"));
        ok = t.ok()
            && (!withRestaurant
                || (fillBoardRestaurant(t.db())
                    && t.db().exec("UPDATE B_CRoom SET iType = 4, BNo = 'XF09' WHERE R_ID = 'A02'")));
    }
    std::unique_ptr<TFrmBaseRoom> open(int mask = kAllRights)
    {
        auto w = std::make_unique<TFrmBaseRoom>(t.db(), clock, opts);
        w->RightsMask = mask;
        w->Tag = TFrmBaseRoom::ModuleTag;
        w->resize(1000, 700);
        w->show();
        return w;
    }
    qint64 idOf(const QString &cno) { return t.db().scalar("SELECT Aut_ID FROM C_Order WHERE CNo = ?", {cno})->toLongLong(); }
};

QString cellCodes(const TFrmBaseRoom &w)
{
    QStringList out;
    for (const BoardCell &c : w.cells())
        out << QStringLiteral("%1=%2").arg(c.code).arg(c.state);
    return out.join(QLatin1Char(' '));
}

int cellOf(const TFrmBaseRoom &w, const QString &code, int state = 0)
{
    for (int i = 0; i < w.cells().size(); ++i)
        if ((code.isEmpty() || w.cells().at(i).code == code) && (state == 0 || w.cells().at(i).state == state))
            return i;
    return -1;
}

QRect cellRect(const TFrmBaseRoom &w, int i)
{
    const int cols = w.StringGrid1->columnCount();
    return w.StringGrid1->visualRect(w.StringGrid1->model()->index(i / cols, i % cols));
}

// A press before the double click, as a real mouse sends it: the view acts
// only on a double click over the cell it saw pressed.
void doubleClick(QWidget *w, const QPoint &at)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
}

void clickTab(TFrmBaseRoom &w, const QString &text)
{
    for (int i = 0; i < w.TabSet1->count(); ++i)
        if (w.TabSet1->tabText(i).trimmed() == text) {
            QTest::mouseClick(w.TabSet1, Qt::LeftButton, {}, w.TabSet1->tabRect(i).center());
            return;
        }
    QFAIL(qPrintable(text));
}

QString listed(const TFrmBaseRoom &w)
{
    QStringList out;
    for (int r = 0; r < w.QueryOrder->rowCount(); ++r)
        out << w.QueryOrder->item(r, 0)->text();
    return out.join(QLatin1Char(' '));
}

bool selectReservation(TFrmBaseRoom &w, const QString &cno)
{
    for (int r = 0; r < w.QueryOrder->rowCount(); ++r)
        if (w.QueryOrder->item(r, 0)->text() == cno) {
            w.GridOrder->setCurrentIndex(w.QueryOrder->index(r, 0));
            return true;
        }
    return false;
}

void resetHooks()
{
    TFrmBaseRoom::openReservation = nullptr;
    TFrmBaseRoom::cancelReservation = nullptr;
    TFrmBaseRoom::openDepositRefunds = nullptr;
    TFrmBaseRoom::openPrintDesigner = nullptr;
    TFrmBaseRoom::printWithDefaultTemplate = nullptr;
    TFrmBaseRoom::inputText = nullptr;
    TFrmBaseRoom::chooseColour = nullptr;
    TFrmBaseRoom::showAnomalies = nullptr;
    TFrmBaseRoom::showNavPanel = nullptr;
    TFrmBaseRoom::restoreNavPanel = nullptr;
}

} // namespace

class TestDbBoardWindow : public QObject {
    Q_OBJECT
    RecordingMessenger rec;
    QStringList refused;   // numbered messages of the dispatcher (rights)

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            refused << id;
            return false;
        };
        // The program's wiring: the board follows the table map's refreshes.
        registerReservationBoard();
    }
    void cleanupTestCase() { Messenger::install(nullptr); }
    void init()
    {
        rec.reset();
        refused.clear();
        resetHooks();
    }

    // The whole day at first; the meal menu and the day buttons change the window
    // only, "刷新过滤" shows it; the type tabs narrow the cells.
    void windowAndTabs()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        QCOMPARE(cellCodes(*w), QStringLiteral("A01=3 A02=5 A02=6 A03=4 A04=6 A05=3 A05=4 B01=2 B02=2 V01=7 V02=1"));
        QCOMPARE(w->TabSet1->tabText(2), QStringLiteral("        包间"));
        // Legend: the tables' current states (2 idle of 9), P5 is the expired panel.
        QCOMPARE(w->legend[0]->text(), QStringLiteral("空台\n22%"));
        QVERIFY(w->legend[4]->text().startsWith(QStringLiteral("已过期")));

        // "晚餐" 17:00-19:00: nothing changes until refreshed.
        QAction *dinner = w->mnuMeal->actions().at(2);
        QCOMPARE(dinner->text(), QStringLiteral("晚餐"));
        dinner->trigger();
        QCOMPARE(w->tmFrom->time(), QTime(17, 0));
        QCOMPARE(w->tmTo->time(), QTime(19, 0));
        QCOMPARE(int(w->cells().size()), 11);
        QTest::mouseClick(w->btnRefresh, Qt::LeftButton);
        QCOMPARE(cellCodes(*w), QStringLiteral("A01=1 A02=5 A02=6 A03=4 A04=6 A05=1 B01=2 B02=2 V01=1 V02=1"));
        QCOMPARE(listed(*w), QStringLiteral("C003 C002 C008 C004"));

        clickTab(*w, QStringLiteral("包间"));
        QCOMPARE(cellCodes(*w), QStringLiteral("B01=2 B02=2 V01=1 V02=1"));
        clickTab(*w, QStringLiteral("全部"));
        QCOMPARE(int(w->cells().size()), 10);

        // Tomorrow, whole day: only tomorrow's reservation.
        w->mnuMeal->actions().at(4)->trigger();
        QTest::mouseClick(w->rbTomorrow, Qt::LeftButton);
        QCOMPARE(w->dtDate->date(), kBoardDay.addDays(1));
        QTest::mouseClick(w->btnRefresh, Qt::LeftButton);
        QCOMPARE(cellCodes(*w), QStringLiteral("A01=3 A02=1 A03=1 A04=1 A05=1 B01=1 B02=1 V01=1 V02=1"));
        QCOMPARE(listed(*w), QStringLiteral("C009"));
    }

    // A cell shows its table and, for a reservation of the list, who comes;
    // an open bill's cell shows no reservation. Cells are drawn in their state's colour.
    void selectingCells()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        const int a05 = cellOf(*w, "A05", 4);
        QVERIFY(a05 >= 0);
        QTest::mouseClick(w->StringGrid1->viewport(), Qt::RightButton, {}, cellRect(*w, a05).center());
        QCOMPARE(w->selectedIndex(), a05);
        QCOMPARE(w->lblRID->text(), QStringLiteral("A05"));
        QVERIFY(w->gbOrder->isVisibleTo(w.get()));
        QCOMPARE(w->lblCName->text(), QStringLiteral("Li Lei"));
        QCOMPARE(w->lblDDate->text(), QStringLiteral("2024-05-06 21:00"));

        QTest::mouseClick(w->StringGrid1->viewport(), Qt::LeftButton, {}, cellRect(*w, cellOf(*w, "B01")).center());
        QCOMPARE(w->lblRID->text(), QStringLiteral("B01"));
        QVERIFY(!w->gbOrder->isVisibleTo(w.get()));

        // The fill of an unselected cell, away from its texts.
        const QImage shot = w->StringGrid1->viewport()->grab().toImage();
        for (int state : {1, 2, 3, 4, 5, 6, 7}) {
            const int i = cellOf(*w, state == 1 ? "V02" : "", state);
            QVERIFY(i >= 0);
            const QRect r = cellRect(*w, i);
            QCOMPARE(QColor(shot.pixel(r.left() + 20, r.top() + 50)), w->stateColour(state));
        }
    }

    // Double click opens the cell's reservation; bills, finished and free cells open nothing.
    void doubleClickOpensReservation_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("opened");
        QTest::newRow("not arranged") << "A01" << 3 << "C001";
        QTest::newRow("expired") << "A02" << 5 << "C002";
        QTest::newRow("cancelled") << "A02" << 6 << "C008";
        QTest::newRow("arranged, second occupation") << "A05" << 4 << "C007";
        QTest::newRow("open bill") << "B01" << 2 << "";
        QTest::newRow("finished") << "V01" << 7 << "";
        QTest::newRow("free") << "V02" << 1 << "";
    }
    void doubleClickOpensReservation()
    {
        QFETCH(QString, code);
        QFETCH(int, state);
        QFETCH(QString, opened);
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        QStringList calls;
        TFrmBaseRoom::openReservation = [&](QWidget *, const QString &cno, int mask) {
            calls << QStringLiteral("%1/%2").arg(cno).arg(mask);
        };
        auto w = f.open();
        const int i = cellOf(*w, code, state);
        QVERIFY(i >= 0);
        doubleClick(w->StringGrid1->viewport(), cellRect(*w, i).center());
        QCOMPARE(calls, opened.isEmpty() ? QStringList() : QStringList{opened + QStringLiteral("/4095")});
    }

    // Every command that needs a right is refused without it ("1064") and runs with it.
    void commandRights_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("right");
        QTest::newRow("预订定台") << "new" << 2;
        QTest::newRow("预览") << "preview" << 32;
        QTest::newRow("打印") << "print" << 32;
        QTest::newRow("取消预定") << "cancel" << 8;
        QTest::newRow("cell double click") << "cell" << 2048;
        QTest::newRow("Enter on the list") << "enter" << 2048;
        QTest::newRow("Enter on the dishes") << "enterDishes" << 2048;
    }
    void commandRights()
    {
        QFETCH(QString, command);
        QFETCH(int, right);
        for (const bool granted : {false, true}) {
            Fixture f;
            ZQ_REQUIRE_DB(f.t);
            QVERIFY(f.ok);
            refused.clear();
            QStringList calls;
            TFrmBaseRoom::openReservation = [&](QWidget *, const QString &cno, int) { calls << QStringLiteral("open ") + cno; };
            TFrmBaseRoom::openPrintDesigner = [&](QWidget *, int tag) { calls << QStringLiteral("design %1").arg(tag); };
            TFrmBaseRoom::printWithDefaultTemplate = [&](QWidget *, int tag) { calls << QStringLiteral("print %1").arg(tag); };
            TFrmBaseRoom::cancelReservation = [&](QWidget *, qint64 id) {
                calls << QStringLiteral("cancel %1").arg(id);
                return true;
            };
            auto w = f.open(granted ? kAllRights : (kAllRights & ~right));
            QVERIFY(selectReservation(*w, "C001"));
            if (command == "new") {
                QTest::mouseClick(w->btnNew, Qt::LeftButton);
            } else if (command == "preview") {
                w->actPreviewOrders->trigger();
            } else if (command == "print") {
                w->actPrintMenu->trigger();
            } else if (command == "cancel") {
                w->PageControl1->setCurrentWidget(w->TabOrders);
                QTest::mouseClick(w->btnCancel, Qt::LeftButton);
            } else if (command == "cell") {
                doubleClick(w->StringGrid1->viewport(), cellRect(*w, cellOf(*w, "A01")).center());
            } else {
                QWidget *grid = command == "enter" ? static_cast<QWidget *>(w->GridOrder) : w->GridMenu;
                QTest::keyClick(grid, Qt::Key_Return);
            }
            const QStringList expected{
                command == "new"       ? QStringLiteral("open ")
                : command == "preview" ? QStringLiteral("design 3101")
                : command == "print"   ? QStringLiteral("print 3101")
                : command == "cancel"  ? QStringLiteral("cancel %1").arg(f.idOf("C001"))
                                       : QStringLiteral("open C001")};
            QCOMPARE(calls, granted ? expected : QStringList());
            QCOMPARE(refused, granted ? QStringList() : QStringList{QStringLiteral("1064")});
        }
    }

    // "取消预定" asks "1114" and cancels only a reservation still waiting for its
    // tables; any other is left alone without a word.
    void cancelReservation_data()
    {
        QTest::addColumn<QString>("cno");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("not arranged, yes") << "C001" << true << true << true;
        QTest::newRow("not arranged, no") << "C001" << false << true << false;
        QTest::newRow("arranged") << "C003" << true << false << false;
        QTest::newRow("void") << "C004" << true << false << false;
        QTest::newRow("finished") << "C005" << true << false << false;
    }
    void cancelReservation()
    {
        QFETCH(QString, cno);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, cancelled);
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        Db &db = f.t.db();
        QList<qint64> calls;
        TFrmBaseRoom::cancelReservation = [&](QWidget *, qint64 id) {
            calls << id;
            return db.exec("UPDATE C_Order SET Status = 3 WHERE Aut_ID = ? AND Status = 0", {id});
        };
        auto w = f.open();
        w->PageControl1->setCurrentWidget(w->TabOrders);
        QVERIFY(selectReservation(*w, cno));
        rec.answer = answer;
        QTest::mouseClick(w->btnCancel, Qt::LeftButton);
        QCOMPARE(rec.confirmations.size(), asked ? 1 : 0);
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(calls, cancelled ? QList<qint64>{f.idOf(cno)} : QList<qint64>());
        if (cancelled) {
            // Shown at once: the list row turns void and the cell cancelled, still current.
            QCOMPARE(w->currentReservation()->cno, cno);
            QCOMPARE(w->currentReservation()->status, 3);
            QCOMPARE(w->cells().at(cellOf(*w, "A01")).state, 6);
        }
    }

    // Status filters, row colours and "定位客人".
    void listFiltersAndLocate()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        w->PageControl1->setCurrentWidget(w->TabOrders);
        QCOMPARE(listed(*w), QStringLiteral("C005 C003 C002 C008 C004 C001 C006 C007"));
        const auto colourOf = [&](const QString &cno) {
            for (int r = 0; r < w->QueryOrder->rowCount(); ++r)
                if (w->QueryOrder->item(r, 0)->text() == cno)
                    return w->QueryOrder->item(r, 2)->foreground().color();
            return QColor();
        };
        QCOMPARE(colourOf("C001"), QColor(Qt::red));
        QCOMPARE(colourOf("C003"), QColor(Qt::blue));
        QCOMPARE(colourOf("C004"), QColor(Qt::darkGreen));
        QCOMPARE(colourOf("C005"), QColor(Qt::black));   // finished, though void

        struct Case { QRadioButton *rb; const char *shown; };
        const Case cases[] = {{w->rbArranged, "C003 C007"}, {w->rbUnarranged, "C002 C001 C006"},
                              {w->rbVoid, "C005 C008 C004"}, {w->rbAll, "C005 C003 C002 C008 C004 C001 C006 C007"}};
        for (const Case &c : cases) {
            QTest::mouseClick(c.rb, Qt::LeftButton);
            QCOMPARE(listed(*w), QString::fromUtf8(c.shown));
        }

        QString prompt;
        TFrmBaseRoom::inputText = [&](QWidget *, const QString &p) {
            prompt = p;
            return QStringLiteral("LI LEI");
        };
        QTest::mouseClick(w->btnLocate, Qt::LeftButton);
        QCOMPARE(prompt, QStringLiteral("客户名称"));
        QCOMPARE(w->currentReservation()->cno, QStringLiteral("C007"));
    }

    // A colour chosen on a panel is drawn at once and kept for the next opening.
    void legendColourPersists()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        const QColor chosen(10, 120, 200);
        TFrmBaseRoom::chooseColour = [&](QWidget *, const QColor &) { return chosen; };
        {
            auto w = f.open();
            QLabel *p3 = w->findChild<QLabel *>("P3");
            QVERIFY(p3);
            QTest::mouseDClick(p3, Qt::LeftButton);
            QCOMPARE(w->stateColour(3), chosen);
            QCOMPARE(p3->palette().color(QPalette::Window), chosen);
            const QImage shot = w->StringGrid1->viewport()->grab().toImage();
            const QRect r = cellRect(*w, cellOf(*w, "A01"));
            QCOMPARE(QColor(shot.pixel(r.left() + 20, r.top() + 50)), chosen);
        }
        QCOMPARE(f.t.db().scalar("SELECT UColor FROM RoomColor WHERE PName = 'P3'")->toLongLong(), colourToStored(chosen));
        TFrmBaseRoom::chooseColour = [](QWidget *, const QColor &) { return QColor(); };   // cancelled
        auto again = f.open();
        QCOMPARE(again->stateColour(3), chosen);
        QTest::mouseDClick(again->findChild<QLabel *>("P4"), Qt::LeftButton);
        QCOMPARE(f.t.db().scalar("SELECT count(*) FROM RoomColor WHERE UColor <> 0")->toInt(), 1);
    }

    // Showing the board sweeps first: due reservations hold their tables, lapsed
    // ones close, and a reservation whose table is taken brings up the anomalies.
    void sweepsAtShow()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        f.opts.orderHour = Money::fromInt(2);
        f.opts.orderOverMinuter = Money::fromInt(30);
        QList<int> pages;
        TFrmBaseRoom::showAnomalies = [&](QWidget *, int page) { pages << page; };
        auto w = f.open();
        // C001 (19:30) arranged; C003 (17:00) lapsed and its table freed; C002
        // finds A02 taken and C006 (20:00) A05 held by C007: both wait.
        QCOMPARE(cellCodes(*w), QStringLiteral("A01=4 A02=5 A02=6 A03=6 A04=6 A05=3 A05=4 B01=2 B02=2 V01=7 V02=1"));
        QCOMPARE(pages, QList<int>{1});
        Db &db = f.t.db();
        QCOMPARE(db.scalar("SELECT iType FROM B_CRoom WHERE R_ID = 'A01'")->toInt(), 3);
        QCOMPARE(db.scalar("SELECT iType FROM B_CRoom WHERE R_ID = 'A03'")->toInt(), 1);
        QCOMPARE(db.scalar("SELECT iType FROM B_CRoom WHERE R_ID = 'A05'")->toInt(), 3);
    }

    // Table changes made elsewhere reach the open board through the map's refresh.
    void refreshedWithTheMap()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        QCOMPARE(w->cells().at(cellOf(*w, "A01")).state, 3);
        QVERIFY(f.t.db().exec("UPDATE C_Order SET Status = 1 WHERE CNo = 'C001'"));
        TFrmBaseRoomPos::refreshIfOpen();
        QCOMPARE(w->cells().at(cellOf(*w, "A01")).state, 4);
        w->close();
        w.reset();
        TFrmBaseRoomPos::refreshIfOpen();   // no board: nothing
        QVERIFY(!TFrmBaseRoom::current());
    }

    // Column widths of both lists are kept under the window's keys when it closes.
    void gridLayoutsKept()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        {
            auto w = f.open();
            w->LayoutDb = &f.t.db();
            QTest::mouseClick(w->btnRefresh, Qt::LeftButton);
            w->GridOrder->setColumnWidth(2, 171);
            w->GridMenu->setColumnWidth(1, 143);
            w->close();
        }
        QCOMPARE(f.t.db().scalar("SELECT iWidth FROM dit_Grid WHERE TableName = 'FrmBaseRoom' AND Fileld = 'CName'")->toInt(), 171);
        QCOMPARE(f.t.db().scalar("SELECT iWidth FROM dit_Grid WHERE TableName = 'FrmBaseRoomMenuList' AND Fileld = 'C_Name'")->toInt(), 143);
        auto w = f.open();
        w->LayoutDb = &f.t.db();
        QTest::mouseClick(w->btnRefresh, Qt::LeftButton);
        QCOMPARE(w->GridOrder->columnWidth(2), 171);
    }

    // Without tables: "1132", no table page and no table details.
    void noTables()
    {
        Fixture f(false);
        ZQ_REQUIRE_DB(f.t);
        auto w = f.open();
        QCOMPARE(rec.infos.size(), 1);
        QVERIFY(!w->gbRoom->isVisibleTo(w.get()));
        QCOMPARE(w->PageControl1->indexOf(w->TabNav), -1);
        QCOMPARE(w->PageControl1->count(), 2);
    }
};

ZQ_TEST_MAIN(TestDbBoardWindow)
#include "tst_db_boardwindow.moc"
