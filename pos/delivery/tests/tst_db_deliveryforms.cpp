// The delivery forms driven as a cashier would: the address form fills from
// the caller's last delivery or the phone book, dispatch writes what was
// chosen, and a settlement cancelled at its third bill leaves all three open.
#include "ButtonPanel.h"
#include "Clock.h"
#include "DbValues.h"
#include "DeliveryForms.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace zq;
using namespace zq::pos;
using zqtest::intOf;
using zqtest::money;
using zqtest::textOf;

namespace {

// The whole run sees this one moment, 19:00 on 20 May 2026, so results that depend on the time do
// not change with the day the tests run.
const QDateTime kNow(QDate(2026, 5, 20), QTime(19, 0, 0));

// One shop per test: its own application folder, its own test database object and a clock that
// stands still. told collects the messages a form would have put on screen, so a test can check
// them without a dialog waiting for a click.
struct Shop {
    zqtest::TestAppDir dir;
    zqtest::TestDb t;
    FixedClock clock{kNow};
    QStringList told;
    Db &db() { return t.db(); }
    PosDialogEnv env()
    {
        PosDialogEnv e;
        // The lambda keeps a pointer to this Shop, so the Shop must outlive each form given this
        // env. The tests declare it before the form, which destroys the form first.
        e.showDialogText = [this](QWidget *, const QString &text) { told << text; };
        return e;
    }
    // Saves a bill of one line for 15.00 and returns its billAutId, which QVERIFY takes as success
    // when it is not zero. The order here is phone, name, address, while SaveDeliveryOrder takes
    // name, address, phone, so swapped arguments would still compile.
    qint64 delivery(const QString &number, const QString &phone, const QString &name, const QString &address)
    {
        PosBill b;
        b.hasHead = true;
        b.head.BNo = number;
        PosBillLine l;
        l.No = 1;
        l.C_ID = QStringLiteral("D1");
        l.C_Name = QStringLiteral("盒饭");
        l.SPrice = l.YPrice = l.DYPrice = money("15");
        l.Total = l.YTotal = money("15");
        b.lines << l;
        b.head.Total = b.head.YTotal = money("15");
        DeliveryContext c;
        c.appPath = dir.path();
        return DeliveryOrders::SaveDeliveryOrder(db(), clock, b, c, name, address, phone).billAutId;
    }
};

// Gives null when no button has the caption; one test relies on that to show that a payment way is
// not offered.
QPushButton *panelButton(ButtonPanel *panel, const QString &caption)
{
    return zqtest::buttonNamed(panel->buttons(), caption);
}

} // namespace

class TestDeliveryForms : public QObject {
    Q_OBJECT

private slots:
    // What the address form shows for the caller's number, and what typing
    // the number by hand fills in.
    void addressForm_data()
    {
        QTest::addColumn<QString>("caller");   // given by the bill screen
        QTest::addColumn<QString>("typed");    // typed into the phone box instead
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        // In each row just one of caller and typed is filled. This number has two saved
        // deliveries, and the later one, KC0002, must win with both its address and its name.
        QTest::newRow("known caller: the newest delivery") << "13800000001" << "" << "阳光花园2栋" << "王先生";
        // The phone book row holds an address but no name, so the name box is expected to stay
        // empty.
        QTest::newRow("typed, phone book only") << "" << "13900000009" << "科技大厦1205" << "";
        QTest::newRow("typed, known") << "" << "13800000001" << "阳光花园2栋" << "王先生";
        QTest::newRow("new caller") << "13700000000" << "" << "" << "";
    }
    void addressForm()
    {
        QFETCH(QString, caller);
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QFETCH(QString, name);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        // Both deliveries are saved with the same standing clock, so its time cannot tell which
        // one is newer. Swapping these two calls would change the expected address and name.
        QVERIFY(s.delivery("KC0001", "13800000001", "李女士", "幸福小区3栋"));
        QVERIFY(s.delivery("KC0002", "13800000001", "王先生", "阳光花园2栋"));
        QVERIFY(s.db().exec("INSERT INTO B_AddressTel (CTel, CAddress) VALUES ('13900000009', '科技大厦1205')"));
        QVERIFY(s.db().exec("INSERT INTO B_Address (CAddress) VALUES ('幸福小区'), ('阳光花园')"));

        TFrmBaseSongCan f(s.db(), s.env());
        f.Phone = caller;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.Pages->currentIndex(), 1);   // the keyboard first
        if (!typed.isEmpty()) {
            f.Edit1->setFocus();
            QTest::keyClicks(f.Edit1, typed);
            f.Edit3->setFocus();   // leaving the phone box looks it up
            // The wait cannot pass too early on the untouched empty box, because both rows that
            // type a number expect an address.
            QTRY_COMPARE(f.Edit2->text(), address);
        }
        QCOMPARE(f.Edit1->text(), caller.isEmpty() ? typed : caller);
        QCOMPARE(f.Edit2->text(), address);
        QCOMPARE(f.Edit3->text(), name);

        // An address button appends to the address; a key to the box in focus.
        QPushButton *b = panelButton(f.SPJGWay, "阳光花园");
        QVERIFY(b);
        b->click();
        QCOMPARE(f.Pages->currentIndex(), 0);
        // The text is appended to what the look-up filled in: 阳光花园2栋 becomes 阳光花园2栋阳光花园. For the
        // new caller it is just 阳光花园.
        QCOMPARE(f.Edit2->text(), address + "阳光花园");
        // The on-screen keys act on the name box because it had the focus last. 王先生 becomes 王先生A,
        // then 王先生 again, then 王先生7.
        f.Edit3->setFocus();
        f.findChild<QPushButton *>("key_A")->click();
        f.btnBack->click();
        f.findChild<QPushButton *>("key_7")->click();
        QCOMPARE(f.Edit3->text(), name + "7");
        // Replacing the picker keeps a modal dialog from blocking the test. The picked name
        // replaces the contents of the box, so 王先生7 is gone afterwards.
        f.pickName = [](QWidget *) { return QStringLiteral("林女士"); };
        f.btnSName->click();
        QCOMPARE(f.Edit3->text(), QString("林女士"));
        f.btnOk->click();
        QVERIFY(f.Accepted);
    }

    // The surname picker: initials filter in memory, the title comes with the button.
    void surnamePicker()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        TFrmBaseSelSName f(s.db(), s.env());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(f.shownSurnames().size() > 20);
        QCOMPARE(f.shownSurnames().first(), QString("王"));
        f.Edit1->setText("Z");
        QVERIFY(f.shownSurnames().contains("张"));
        QVERIFY(!f.shownSurnames().contains("王"));
        // A quote matches no initials, so the expected result is an empty list and no error.
        f.Edit1->setText("'");
        QCOMPARE(f.shownSurnames(), QStringList());
        // No tile is clicked after this filter, yet 王 must be the surname taken when the title
        // button is pressed.
        f.Edit1->setText("W");
        f.btnMs->click();
        QVERIFY(f.Accepted);
        QCOMPARE(f.Surname + f.Title, QString("王女士"));
    }

    // Dispatch through the buttons, then a settlement cancelled at its third
    // confirmation: all three bills stay open and every mark is gone.
    void dispatchThenCancelledSettlement()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.db().exec("INSERT INTO B_Employee (E_ID, E_Name) VALUES ('S01', '小周'), ('S02', '小吴')"));
        QVERIFY(s.db().exec("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1), ('02', '储值卡', 1)"));
        QVERIFY(s.delivery("KC0101", "1", "a", "幸福小区3栋12单元201室"));
        QVERIFY(s.delivery("KC0102", "2", "b", "科技大厦"));
        QVERIFY(s.delivery("KC0103", "3", "c", "幸福小区5栋"));

        // The last value of the settler, 5, is the shift that must turn up as ClassID on the
        // settled bill at the end.
        TFrmBaseSongCanJS f(s.db(), s.clock, {"9", "收银乙", 5}, s.env());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.DBGrid1->rowCount(), 3);
        // No stored-value way without a card.
        QVERIFY(!panelButton(f.pnlPayWays, "储值卡"));

        // Choosing a row before an employee gives only the message; the same button works once 小周
        // is selected.
        f.btnChoose->click();
        QCOMPARE(s.told, QStringList{"请先选择送餐员工！"});
        panelButton(f.pnlEmployees, "小周")->click();
        QCOMPARE(f.Panel1->text(), QString("小周"));
        f.DBGrid1->setCurrentCell(0, 0);
        f.btnChoose->click();
        // The filter box receives the first eight characters of the chosen address, cutting
        // 幸福小区3栋12单元201室 after the 12.
        QCOMPARE(f.Edit1->text(), QString("幸福小区3栋12"));
        f.btnFilter->click();
        // The chosen row and the similar address stay; 科技大厦 goes.
        QCOMPARE(f.DBGrid1->rowCount(), 1);
        // Filtering starts again from the full list, so a shorter text brings rows back: one row
        // grows to KC0101 and KC0103.
        f.Edit1->setText("幸福小区");
        f.btnFilter->click();
        QCOMPARE(f.DBGrid1->rowCount(), 2);
        f.btnSend->click();
        QCOMPARE(textOf(s.db(), "SELECT SName FROM XFSongCan WHERE BNo = 'KC0101'"), QString("小周"));
        // In XFSongCan isFinish marks a dispatched delivery; in XFMaster, checked below, the
        // column of that name marks a settled bill.
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFSongCan WHERE isFinish = 1"), 1);
        // The two rows are KC0102 and KC0103. 科技大厦 does not match 幸福小区, so sending has also lifted
        // the filter.
        QCOMPARE(f.DBGrid1->rowCount(), 2);   // dispatched rows leave the list

        f.Pages->setCurrentIndex(1);
        QVERIFY(!f.btnSend->isVisible());
        f.btnAll->click();
        // All three are listed although only KC0101 was dispatched.
        QCOMPARE(f.DBGrid2->rowCount(), 3);
        // Two rows are marked by double click and the third is only the current row. Paying must
        // take all three.
        f.settlementDoubleClicked(0);
        f.settlementDoubleClicked(1);
        f.DBGrid2->setCurrentCell(2, 0);

        int asked = 0;
        QStringList shown;
        auto *timer = new QTimer(&f);
        // The click on the payment way returns only after the modal confirmations are over, so the
        // timer has to answer them from inside their event loop. A tick that finds no visible
        // confirmation does nothing and leaves asked unchanged.
        connect(timer, &QTimer::timeout, [&] {
            auto *g = qobject_cast<TFrmBaseSongCanJSGath *>(QApplication::activeModalWidget());
            if (!g || !g->isVisible())
                return;
            ++asked;
            shown << g->lblBNo->text() + "=" + g->lblTotal->text();
            (asked == 3 ? g->btnExit : g->btnOk)->click();
        });
        timer->start(10);
        panelButton(f.pnlPayWays, "现金")->click();
        timer->stop();
        QCOMPARE(shown, (QStringList{"KC0101=15.00", "KC0102=15.00", "KC0103=15.00"}));
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFMaster WHERE isFinish = 0 AND GathTotal = 0"), 3);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFPayList"), 0);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFSongCan WHERE isGath = 1"), 0);
        for (const DeliveryRow &r : f.settlementRows())
            QVERIFY(!r.isGath);

        // Confirmed throughout: settled under the settling cashier's shift.
        asked = 0;
        // The first handler is still connected and runs before this one. With asked back at 0 and
        // a single bill it presses OK as well, since it cancels only at the third question.
        connect(timer, &QTimer::timeout, [&] {
            if (auto *g = qobject_cast<TFrmBaseSongCanJSGath *>(QApplication::activeModalWidget()); g && g->isVisible())
                g->btnOk->click();
        });
        // The cancelled run left no marks, so only the current row, KC0102, is settled and the
        // list drops from three rows to two.
        f.DBGrid2->setCurrentCell(1, 0);
        timer->start(10);
        panelButton(f.pnlPayWays, "现金")->click();
        timer->stop();
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1 AND ClassID = 5"), 1);
        QCOMPARE(textOf(s.db(), "SELECT BNo FROM XFSongCan WHERE isGath = 1"), QString("KC0102"));
        QCOMPARE(f.DBGrid2->rowCount(), 2);
    }
};

ZQ_TEST_MAIN(TestDeliveryForms)
#include "tst_db_deliveryforms.moc"
