// "单据核查" driven as the staff would: the period and colours of the list, the
// content filter, the shift menu, the checkout hook, and walk-out, void and
// reopening through the confirmation and the note dialog, including their
// refusals and a bill changed by another station meanwhile.
#include "BillAudit.h"
#include "Clock.h"
#include "DataGrid.h"
#include "Db.h"
#include "DbValues.h"
#include "FrmBillAudit.h"
#include "Messages.h"
#include "Messenger.h"
#include "Options.h"
#include "RecordingMessenger.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimeEdit>

#include <memory>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using zqtest::intOf;
using zqtest::textOf;

namespace {

// Noon of a fixed day. The fixture's bills of that day lie between 06:00 and 10:00, so the outcome
// does not depend on when the test runs.
const QDateTime kNow(QDate(2026, 5, 4), QTime(12, 0));

// Expected texts go through the same lookup by message id, so rewording a message does not break a
// comparison.
QString text(const QString &id)
{
    return Messages::getLanguageText(QStringLiteral("china"), id);
}

// One restaurant for one test: database, fixed clock, recorder and the window's static hooks. The
// hooks write into this object, so a test reads checkouts and tableRefreshes here instead of
// opening a checkout or a table map.
struct Fixture {
    zqtest::TestDb t;
    zqtest::TestAppDir dir;
    FixedClock clock{kNow};
    Options opts;
    zqtest::RecordingMessenger rec;
    int tableRefreshes = 0;
    QStringList checkouts;
    bool ok = false;

    Fixture()
    {
        dir.copyFromBuild(QStringLiteral("language.ini"));
        Messenger::install(&rec);
        TFrmBaseOpenBillCollect::refreshTableMap = [this] { ++tableRefreshes; };
        TFrmBaseOpenBillCollect::openCheckout = [this](QWidget *, const QString &billNo, const QString &room) {
            checkouts << billNo + "@" + room;
        };
        TFrmBaseOpenBillCollect::showNavPanel = nullptr;
        Db &db = t.db();
        // The && chain stops at the first failed insert and leaves ok false. A01 starts as type 4
        // holding B1, A02 as type 1 with no bill; the table checks in walkOut and reopen are
        // measured against these values. The shift is stored with the date 1899-12-30, of which
        // only the time of day matters.
        ok = t.ok()
            && db.exec("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A01', '一号台', 4, 'B1'), ('A02', '二号台', 1, '')")
            && db.exec("INSERT INTO B_BC (B_Name, BeginDate, EndDate) VALUES ('午市', ?, ?)",
                       {QDateTime(QDate(1899, 12, 30), QTime(10, 30)), QDateTime(QDate(1899, 12, 30), QTime(14, 0))});
        struct B { const char *no, *table, *customer; int hour, finished, kType, zf, gd; };
        // One bill for each state: B1 open, B2 settled, B3 closed with KType 2 (walk-out), B4
        // closed with KType 1 and isZF (void), G5 charged. The hours fall from 10 to 6, so a list
        // in time order runs in reverse: G5, B4, B3, B2, B1.
        const B bills[] = {{"B1", "A01", "王先生", 10, 0, 0, 0, 0}, {"B2", "A02", "李_小姐", 9, 1, 0, 0, 0},
                           {"B3", "A02", "", 8, 1, 2, 0, 0},         {"B4", "A02", "", 7, 1, 1, 1, 0},
                           {"G5", "A02", "公司", 6, 1, 0, 0, 1}};
        for (const B &b : bills)
            ok = ok && zqtest::insertId(db, "INSERT INTO XFMaster (BNo, R_ID, C_Name, X_Date, isFinish, KType, isZF, isGD, Total)"
                                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 88)",
                                        {QString::fromUtf8(b.no), QString::fromUtf8(b.table), QString::fromUtf8(b.customer),
                                         QDateTime(kNow.date(), QTime(b.hour, 0)), b.finished, b.kType, b.zf, b.gd});
        // Noon of the day before. It must not turn up in any list, which shows that the period
        // limits the date and not just the time.
        ok = ok && zqtest::insertId(db, "INSERT INTO XFMaster (BNo, R_ID, X_Date) VALUES ('Y1', 'A02', ?)",
                                    {kNow.addDays(-1)});
    }
    // The destructor body runs before the members are destroyed, so Messenger lets go of rec while
    // it still exists.
    ~Fixture() { Messenger::install(nullptr); }

    // 4095 is 0xFFF, twelve rights bits all set; a test that wants a refusal passes a mask with
    // one bit cleared. The window refers to the fixture's database, clock and options, so it must
    // be declared after the Fixture and go first.
    std::unique_ptr<TFrmBaseOpenBillCollect> open(int mask = 4095)
    {
        auto w = std::make_unique<TFrmBaseOpenBillCollect>(t.db(), clock, opts);
        w->RightsMask = mask;
        // This name is expected in front of the action in S_Log after a walk-out.
        w->OperatorName = QStringLiteral("李四");
        w->resize(1000, 600);
        w->show();
        return w;
    }
};

QStringList shown(const TFrmBaseOpenBillCollect &w)
{
    QStringList out;
    for (const AuditBill &b : w.shownBills())
        out << b.billNo;
    return out;
}

// Answers the note dialog: first tries "确定" with nothing typed when emptyFirst.
void answerNote(const QString &note, bool emptyFirst, QString *caption, bool *stayedOpen)
{
    // Must be armed before the click that opens the dialog, because that click does not return
    // until the dialog is closed. The pointers are copied into the lambda, so the caller's caption
    // and stayedOpen have to live until then.
    zqtest::whenModal<TFrmBaseSelPDMemo>([=](TFrmBaseSelPDMemo *d) {
        *caption = d->windowTitle();
        // stayedOpen is written only on this path; without emptyFirst it keeps the caller's value.
        if (emptyFirst) {
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
            *stayedOpen = d->isVisible();
        }
        // An empty note stands for leaving through the close button, not for confirming without
        // text.
        if (note.isEmpty()) {
            QTest::mouseClick(d->btnClose, Qt::LeftButton);
            return;
        }
        d->Memo1->insertPlainText(note); // typed text (keyClicks takes ASCII only)
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
}

} // namespace

// Every slot starts from fresh data, so their order does not matter. All but sampleBills use
// Fixture; that one builds its own database with the sample bills.
class TestDbBillAuditWindow : public QObject {
    Q_OBJECT

private slots:
    // Today's bills from 00:00:00 to 23:59, coloured by state; the filter.
    void listAndFilter()
    {
        Fixture f;
        // Comes before the check of f.ok, which is also false when the database itself is not
        // available.
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        QCOMPARE(w->Date1->date(), kNow.date());
        QCOMPARE(w->Time1->time(), QTime(0, 0));
        QCOMPARE(w->Time2->time(), QTime(23, 59));
        QCOMPARE(w->lblLegend->text(), QString("说明：黑色已结账，红色未结账，棕色跑单,蓝色作废"));
        // Every bill of the period, charged ones too, until the content filter runs.
        QCOMPARE(shown(*w), (QStringList{"G5", "B4", "B3", "B2", "B1"}));
        QStringList colours;
        for (int r = 0; r < w->BillModel->rowCount(); ++r)
            colours << w->BillModel->item(r, 0)->foreground().color().name();
        // Row by row: G5 charged is black like a settled bill, B4 void is blue, B3 walk-out is
        // maroon, B2 settled is black and B1 open is red.
        QCOMPARE(colours, (QStringList{"#000000", "#0000ff", "#800000", "#000000", "#ff0000"}));

        // The underscore is a wildcard for one character in SQL LIKE. Taken literally it finds
        // only 李_小姐 of B2; as a wildcard it would also match the other customers' names.
        QTest::keyClicks(w->edtCName, "_");
        QTest::mouseClick(w->btnFilter, Qt::LeftButton);
        QCOMPARE(shown(*w), QStringList{"B2"});
        w->edtCName->clear();
        w->cbState->setCurrentIndex(1); // 结账
        QTest::mouseClick(w->btnFilter, Qt::LeftButton);
        // Walk-out and void bills count as closed too. G5 is closed as well but missing, because
        // the filter leaves charged bills out while chkGD is not ticked.
        QCOMPARE(shown(*w), (QStringList{"B4", "B3", "B2"}));
        w->chkGD->setChecked(true);
        QTest::mouseClick(w->btnFilter, Qt::LeftButton);
        // Ticked, the box does not add charged bills to the others but shows them alone. State 1
        // is still selected and G5 passes it, having isFinish 1.
        QCOMPARE(shown(*w), QStringList{"G5"});

        // Refreshing drops the filter; the period's end covers its minute.
        w->Time1->setTime(QTime(8, 0));
        w->Time2->setTime(QTime(9, 0));
        QTest::mouseClick(w->btnRefresh, Qt::LeftButton);
        // B3 at 08:00 and B2 at 09:00 lie exactly on the two limits, so both ends are inclusive.
        // chkGD is still ticked, yet neither bill is charged: the filter really is off.
        QCOMPARE(shown(*w), (QStringList{"B3", "B2"}));
    }

    // A shift of the menu sets the two times; the dates stay.
    void shiftMenu()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        const auto actions = w->mnuShift->actions();
        // One menu entry for the single row of B_BC.
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first()->text(), QString("午市"));
        actions.first()->trigger();
        QCOMPARE(w->Time1->time(), QTime(10, 30));
        QCOMPARE(w->Time2->time(), QTime(14, 0));
        QCOMPARE(w->Date1->date(), kNow.date());
    }

    // "单据明细", a double click and Enter open checkout of the current bill.
    void detail()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        QVERIFY(w->selectBill("B1"));
        QTest::mouseClick(w->btnDetail, Qt::LeftButton);
        QVERIFY(w->selectBill("B3"));
        // The Enter key is sent to the grid itself, so the grid has to have the focus.
        w->GridBills->setFocus();
        QTest::keyClick(w->GridBills, Qt::Key_Return);
        // Each entry is bill number and table, as openCheckout received them: the button gave B1
        // on A01, Enter gave B3 on A02.
        QCOMPARE(f.checkouts, (QStringList{"B1@A01", "B3@A02"}));
    }

    // Each refusal says why and changes nothing.
    void refusals_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("answer");  // to the confirmation
        QTest::addColumn<QString>("note"); // empty: the note dialog is closed
        QTest::addColumn<QString>("shows"); // numbered id or plain text; empty: nothing
        // Minus binds tighter than <<, so the mask is 4087: all rights but the bit with value 8.
        QTest::newRow("no save right") << 4095 - 8 << "B1" << "btnWalkOut" << true << "x" << "1064";
        QTest::newRow("closed, walk-out") << 4095 << "B2" << "btnWalkOut" << true << "x" << "1420";
        QTest::newRow("closed, void") << 4095 << "B3" << "btnVoid" << true << "x" << "1420";
        QTest::newRow("open, reopen") << 4095 << "B1" << "btnReopen" << true << "x" << "1421";
        QTest::newRow("charged, reopen") << 4095 << "G5" << "btnReopen" << true << "x" << "挂账单不可以补救！";
        // These last two rows are the user backing out, at the confirmation and at the note.
        // Neither shows a message.
        QTest::newRow("answered no") << 4095 << "B1" << "btnVoid" << false << "x" << "";
        QTest::newRow("note dialog closed") << 4095 << "B1" << "btnWalkOut" << true << "" << "";
    }

    void refusals()
    {
        QFETCH(int, mask);
        QFETCH(QString, bill);
        QFETCH(QString, button);
        QFETCH(bool, answer);
        QFETCH(QString, note);
        QFETCH(QString, shows);
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open(mask);
        w->chkGD->setChecked(bill == "G5");
        QVERIFY(w->selectBill(bill));
        f.rec.answer = answer;
        QString caption;
        bool stayed = false;
        // True only for the row "note dialog closed". The other rows end before the note, either
        // with a message or because the confirmation is answered no, so no answer is armed for
        // them.
        const bool reachesNote = shows.isEmpty() && answer;
        if (reachesNote)
            answerNote(note, false, &caption, &stayed);
        QTest::mouseClick(w->findChild<QPushButton *>(button), Qt::LeftButton);
        // The caption is filled in only by answerNote, so a text here proves that the note dialog
        // did come up.
        QCOMPARE(!caption.isEmpty(), reachesNote);
        // Message ids begin with 1 and are looked up; the plain text of the charged bill and the
        // empty string are compared as they are.
        const QString expected = shows.startsWith('1') ? text(shows) : shows;
        // Joining an empty list gives an empty string, so the silent rows pass only if nothing at
        // all was shown.
        QCOMPARE(f.rec.messages.join('|'), expected);
        QCOMPARE(intOf(f.t.db(), "SELECT COUNT(*) FROM S_Log"), 0);
        // B1 starts with isFinish 0 and KType 0, so any closing of it makes the sum greater than
        // 0. It is checked for every row, also those that select another bill.
        QCOMPARE(intOf(f.t.db(), "SELECT isFinish + KType FROM XFMaster WHERE BNo = 'B1'"), 0);
        QCOMPARE(f.tableRefreshes, 0);
    }

    // Walk-out: confirmation, a note is required, then the bill is closed, the
    // table checked out, the map refreshed and the list reloaded.
    void walkOut()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        QVERIFY(w->selectBill("B1"));
        QString caption;
        bool stayed = false;
        answerNote("客人未付款离开", true, &caption, &stayed);
        QTest::mouseClick(w->btnWalkOut, Qt::LeftButton);
        QCOMPARE(caption, QString("跑单说明"));
        QVERIFY(stayed);
        QCOMPARE(f.rec.confirmations, QStringList{text("1109")});
        // The only message is the one for the empty note; the walk-out that then succeeds adds
        // none.
        QCOMPARE(f.rec.messages, QStringList{text("1110")});
        // isFinish 1, KType 2, then the typed note. The CAST turns the first number into text so
        // that || joins the values.
        QCOMPARE(textOf(f.t.db(), "SELECT CAST(isFinish AS VARCHAR(2)) || KType || '|' || GathRemark FROM XFMaster WHERE BNo = 'B1'"),
                 QString("12|客人未付款离开"));
        QCOMPARE(intOf(f.t.db(), "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), 6);
        QCOMPARE(textOf(f.t.db(), "SELECT Operator || sType FROM S_Log"), QString("李四跑单处理"));
        QCOMPARE(f.tableRefreshes, 1);
        // The reload keeps the current bill, so the row read in the next check is B1's.
        QCOMPARE(w->currentBill()->billNo, QString("B1"));
        QCOMPARE(w->BillModel->item(w->GridBills->currentIndex().row(), 0)->foreground().color(), QColor(128, 0, 0));
    }

    // Reopening a voided bill: its own caption and empty-note message; the idle
    // table goes back to ordered.
    void reopen()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        QVERIFY(w->selectBill("B4"));
        QString caption;
        bool stayed = false;
        answerNote("作废错了", true, &caption, &stayed);
        QTest::mouseClick(w->btnReopen, Qt::LeftButton);
        QCOMPARE(caption, QString("补救说明"));
        QVERIFY(stayed);
        QCOMPARE(f.rec.confirmations, QStringList{text("1116")});
        QCOMPARE(f.rec.messages, QStringList{text("1117")});
        // isFinish and KType go back to 0 while isZF keeps its 1. The bill is nevertheless drawn
        // in the red of an open one, as checked below.
        QCOMPARE(textOf(f.t.db(), "SELECT CAST(isFinish AS VARCHAR(2)) || KType || isZF FROM XFMaster WHERE BNo = 'B4'"),
                 QString("001"));
        // A02 was type 1 without a bill; it now has type 4 and holds B4.
        QCOMPARE(textOf(f.t.db(), "SELECT CAST(iType AS VARCHAR(2)) || BNo FROM B_CRoom WHERE R_ID = 'A02'"), QString("4B4"));
        QCOMPARE(w->BillModel->item(w->GridBills->currentIndex().row(), 0)->foreground().color(), QColor(Qt::red));
    }

    // Another station closed the bill after the list was loaded: the window
    // says so, writes nothing and shows the bill as it is now.
    void lostRace()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open();
        QVERIFY(w->selectBill("B1"));
        auto other = f.t.openAnother();
        const qint64 id = w->currentBill()->id;
        // Applied through a second connection, so the window still has B1 as open. That is why its
        // walk-out gets past the confirmation and the note and is refused only when it is written.
        QVERIFY(BillAudit::Apply(*other, f.clock, {id, BillAudit::Action::Void, "另一站", "王五", false}).ok());
        QString caption;
        bool stayed = false;
        answerNote("跑单", false, &caption, &stayed);
        QTest::mouseClick(w->btnWalkOut, Qt::LeftButton);
        QCOMPARE(f.rec.messages, QStringList{text("1404")});
        // KType 1 and the other station's note remain; a walk-out that had been written would show
        // 2 and 跑单.
        QCOMPARE(textOf(f.t.db(), "SELECT CAST(KType AS VARCHAR(2)) || GathRemark FROM XFMaster WHERE BNo = 'B1'"),
                 QString("1另一站"));
        // The one entry belongs to the void of the other station.
        QCOMPARE(intOf(f.t.db(), "SELECT COUNT(*) FROM S_Log"), 1);
        QCOMPARE(w->currentBill()->kType, 1);
    }

    // The learning set's bills of the day: open bills hold their ordered
    // tables, the card bill agrees with the ledger, and the audit lists all six
    // with their colours; reopening the card bill gives the card back.
    void sampleBills()
    {
        zqtest::TestDb t(zqtest::TestDb::Schema::WithSampleBills);
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        Db &db = t.db();
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFMaster M JOIN B_CRoom R ON R.R_ID = M.R_ID"
                           " WHERE M.isFinish = 0 AND R.iType = 4 AND R.BNo = M.BNo"), 3);
        // Together with the count above: the three tables of the open bills are the only ones not
        // idle.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_CRoom WHERE iType <> 1"), 3);
        // At least one dish is partly served, with more than nothing but less than the ordered
        // amount brought out.
        QVERIFY(intOf(db, "SELECT COUNT(*) FROM XFDetail WHERE ChuPinAmount > 0 AND ChuPinAmount < Amount") > 0);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFMaster WHERE Total <= 0"), 0);
        QCOMPARE(textOf(db, "SELECT CAST(KType AS VARCHAR(2)) || isZF FROM XFMaster WHERE BNo = 'LX0005'"), QString("20"));
        QCOMPARE(textOf(db, "SELECT CAST(KType AS VARCHAR(2)) || isZF FROM XFMaster WHERE BNo = 'LX0006'"), QString("11"));
        const Money total = zqtest::moneyOf(db, "SELECT Total FROM XFMaster WHERE BNo = 'LX0004'");
        // The ledger books spending as a negative amount, hence the minus.
        QCOMPARE(zqtest::moneyOf(db, "SELECT CMoney FROM P_VIPMoney WHERE XFID = 'LX0004' AND CZTT = '消费'"), -total);
        QCOMPARE(zqtest::moneyOf(db, "SELECT PTotal FROM XFPayList P JOIN XFMaster M ON M.Aut_ID = P.XFMasterAut_ID"
                                     " WHERE M.BNo = 'LX0004' AND P.Remark = '80000002'"), total);
        // The card held 300 before the bill; the reopening below must bring it back to exactly
        // that.
        QCOMPARE(zqtest::moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = '80000002'"),
                 Money::fromInt(300) - total);

        SystemClock clock;
        Options opts;
        zqtest::RecordingMessenger rec;
        Messenger::install(&rec);
        TFrmBaseOpenBillCollect w(db, clock, opts);
        w.RightsMask = 4095;
        w.show();
        QStringList states;
        for (const AuditBill &b : w.shownBills())
            states << b.billNo + ":" + QString::number(int(b.colour()));
        // The number after the colon is the colour: 0 open, 1 settled, 2 walk-out, 3 void. This
        // agrees with the KType values read above for LX0005 and LX0006.
        QCOMPARE(states.join(' '), QString("LX0004:1 LX0005:2 LX0006:3 LX0001:0 LX0002:0 LX0003:0"));
        QVERIFY(w.selectBill("LX0004"));
        // Goes straight to BillAudit::Apply with the id from the window, so no confirmation or
        // note dialog needs answering.
        const auto r = BillAudit::Apply(db, clock, {w.currentBill()->id, BillAudit::Action::Reopen, "演示", "周敏", false});
        Messenger::install(nullptr);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(zqtest::moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = '80000002'"), Money::fromInt(300));
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A09'"), 4);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the moc output has to be included at the end,
// after the class.
ZQ_TEST_MAIN(TestDbBillAuditWindow)
#include "tst_db_billauditwindow.moc"
