// A cashier's whole shift on Snaptill, driven through the real windows on the
// learning set: the login and a shift started with a float of 200, a call from
// a known number on the simulated telephone box, two dishes sent out through
// the address form, dispatched and settled in cash, a cash sale with change, a
// second sale voided under a manager's password, and the hand-over whose slip
// must show what the stored bills add up to.
#include "BillModel.h"
#include "BillScreenCore.h"
#include "ButtonPanel.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "Db.h"
#include "DbValues.h"
#include "DeliveryForms.h"
#include "FrmBaseDLG.h"
#include "FrmBaseKeyBoard.h"
#include "FrmBaseLogin.h"
#include "FrmBaseMemo.h"
#include "FrmBasePosBill.h"
#include "FrmBasePosClass.h"
#include "FrmBaseZuoFeiBill.h"
#include "FrmMainKC.h"
#include "LoginService.h"
#include "Messages.h"
#include "Messenger.h"
#include "Passwords.h"
#include "PrintHelpers.h"
#include "RecordingMessenger.h"
#include "Registry.h"
#include "Report.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TillDM.h"
#include "TillScreens.h"
#include "TillShiftScreens.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <thread>

using namespace zq;
using namespace zq::pos;
using zqtest::buttonNamed;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::textOf;
using zqtest::whenModal;

namespace {

// Handed out as the till's identity through stationIdentity, and expected back on the slip after
// 当班机器.
const QString kStation = QStringLiteral("10.1.1.23");
// One number ties three places together: the earlier delivery seeded in Road, the event sent to
// the telephone box, and the Tel column checked after the sale.
const QString kCaller = QStringLiteral("13900000003");

// Every printed or previewed report becomes a PDF, kept with its title.
struct PdfOutput : zq::core::PrintOutput {
    QString folder;
    QList<QPair<QString, QString>> files;   // title, file
    // The file number is the count of reports kept so far plus one, so the first is out1.pdf. A
    // failed export adds nothing to the list and returns an empty name, which print turns into
    // false.
    QString write(zq::printing::Report &r, const QString &title)
    {
        const QString f = folder + QStringLiteral("/out%1.pdf").arg(files.size() + 1);
        if (!r.exportPdf(f))
            return QString();
        files.append({title, f});
        return f;
    }
    // No window opens, so a preview cannot hold up the test; the report lands in the same list as
    // the printed ones.
    void preview(zq::printing::Report &r, const QString &title, QWidget *) override { write(r, title); }
    bool print(zq::printing::Report &r, const QString &title) override { return !write(r, title).isEmpty(); }
    // Exact title match, in the order written. The list is empty when nothing matched, so check
    // its size before taking the first.
    QStringList titled(const QString &title) const
    {
        QStringList out;
        for (const auto &f : files)
            if (f.first == title)
                out << f.second;
        return out;
    }
};

// The "-" makes pdftotext write to standard output. If the tool fails or gives nothing within 20
// seconds the result is empty text, which then fails the slip comparison.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The lines as they read without blanks (the PDF's layout spaces them freely).
QString squeezed(const QStringList &lines)
{
    // Joined with no separator, so line breaks vanish too and only the order of the characters
    // counts: "班 次 号:7" becomes "班次号:7". Both sides of a comparison have to pass through here.
    QString s = lines.join(QString());
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// The telephone box: events written to its local socket from another thread.
void sendLines(const QString &socket, const QList<QByteArray> &lines)
{
    // The thread may capture by reference because join comes before the return. The caller's event
    // loop stands still meanwhile, so a listener living in that thread handles the events only
    // once the loop turns again. A failed connection is silent here and shows up as a timeout in
    // the caller's wait.
    std::thread writer([&] {
        QLocalSocket s;
        s.connectToServer(socket);
        if (!s.waitForConnected(5000))
            return;
        for (const QByteArray &l : lines)
            s.write(l);
        s.flush();
        s.waitForBytesWritten(5000);
        s.disconnectFromServer();
    });
    writer.join();
}

// Keys go straight to each field, so the typing does not depend on where the focus is. The second
// Return submits the login; no button is clicked.
void typeLogin(TFrmBaseLogin *l, const QString &number, const QString &password)
{
    QTest::keyClicks(l->Edit1, number);
    QTest::keyClick(l->Edit1, Qt::Key_Return);
    QTest::keyClicks(l->Edit2, password);
    QTest::keyClick(l->Edit2, Qt::Key_Return);
}

// Arms the answer only. Call it before the click that opens the login, since that click blocks in
// the modal window. The strings are captured by value because the handler runs after this function
// has returned.
void loginNext(const QString &number, const QString &password)
{
    whenModal<TFrmBaseLogin>([number, password](TFrmBaseLogin *l) { typeLogin(l, number, password); });
}

bool clickCaption(const QList<QPushButton *> &buttons, const QString &caption)
{
    QPushButton *b = buttonNamed(buttons, caption);
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

// A cell without an item counts as no match. The result -1 is also used as proof that a bill has
// left a grid.
int rowOf(QTableWidget *grid, int column, const QString &text)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, column) && grid->item(r, column)->text() == text)
            return r;
    return -1;
}

// The recorded infos carry the prefix "提示: " before the message text; confirmations are recorded
// without it and are compared with the plain text.
QString language(const char *id)
{
    return QStringLiteral("提示: ") + zq::core::Messages::getLanguageText(QStringLiteral("china"), QString::fromLatin1(id));
}

// Owns all that the program's global hooks point to while the test runs. Declare it before any
// window that uses those hooks, so that it is destroyed after them.
struct Road {
    zqtest::TestAppDir dir;
    zqtest::TestDb t{zqtest::TestDb::Schema::WithSample};
    TDM dm;
    zqtest::RecordingMessenger rec;
    FixedClock clock{QDateTime(QDate::currentDate(), QTime(12, 0))};
    PdfOutput pdf;
    QString socket;
    QStringList told;   // what the bill screen told the cashier
    // Gathers the database, the copied files and the seeding into one result, since a constructor
    // returns none. wholeShift checks it before it opens a window.
    bool ok = false;

    Road()
    {
        // The process id keeps test runs going on at the same time on separate sockets. The same
        // name goes into devices.ini, where the program finds it, and to sendLines.
        socket = QStringLiteral("zq-tillroad-%1").arg(QCoreApplication::applicationPid());
        ok = t.ok() && dir.copyFromBuild("language.ini") && dir.copyFromBuild("PosSet.ini")
            && dir.copyFromBuild("skins") && dir.copyFromBuild("rep") && dir.copyFromBuild("PosClass.rmf")
            && dir.copyFromBuild("PosYYCollect.rmf");
        dir.writeFile("devices.ini", ("[CallerId]\nSocket=" + socket + "\n").toUtf8());
        zq::core::DM = &dm;
        zq::pos::DM = &dm;
        zq::core::Messenger::install(&rec);
        zq::core::LoginThrottle::instance().clear();
        pdf.folder = dir.path();
        zq::core::PrintOutput::install(&pdf);
        // The bill screen is the real one; only its way of telling the user something is replaced.
        // Texts collect in told instead of opening a message window that nobody would close, and
        // an empty told shows that nothing was refused.
        TillScreens::billScreen() = [this](TCanYinPublic &pub, QWidget *parent) -> QDialog * {
            auto *f = new TFrmBasePosBill(pub, parent);
            f->core().tellUser = [this](const QString &text, QWidget *) { told << text; };
            return f;
        };
        installShiftScreens();
        TFrmBasePosClass::stationIdentity = [] { return kStation; };
        if (!ok)
            return;
        // The user is deleted first so that the insert works even if the sample already has a 030.
        // Passwords are stored hashed, while the test types the plain "pw" and "m1". The earlier
        // delivery has bill id 0, so the later lookup by the new bill's id cannot pick it up.
        Db &db = t.db();
        // A cashier; the learning set's manager with a password; a customer
        // who had a delivery before (settled long ago).
        ok = db.exec("UPDATE S_Option SET GathClass = 1, MangerMIMA = 1, TCReadCard = 0")
            && db.exec("DELETE FROM B_User WHERE UserID = '030'")
            && db.exec("INSERT INTO B_User (UserID, UName, RType, P_WD, PosRight) VALUES ('030', '收银甲', 3, ?, 3)",
                       {passwords::hash(QStringLiteral("pw"))})
            && db.exec("UPDATE B_Employee SET PWD = ? WHERE E_Name = '王经理'", {passwords::hash(QStringLiteral("m1"))})
            && db.exec("INSERT INTO XFSongCan (XFMasterAut_ID, BNo, CName, Tel, Address, SName, isFinish, isGath)"
                       " VALUES (0, 'SC0001', '周先生', ?, '滨江花园5栋1102', '送餐员小吴', 1, 1)",
                       {kCaller});
    }
    ~Road()
    {
        // The factories, the messenger and the print output refer to members of this object, so
        // they are unhooked here, before those members are destroyed.
        TillScreens::billScreen() = nullptr;
        TillScreens::shiftForm() = nullptr;
        TillScreens::voidForm() = nullptr;
        TillScreens::summaryForm() = nullptr;
        TFrmBasePosClass::stationIdentity = nullptr;
        zq::core::PrintOutput::install(nullptr);
        zq::core::Messenger::install(nullptr);
        zq::core::DM = nullptr;
        zq::pos::DM = nullptr;
    }
    Db &db() { return t.db(); }
};

} // namespace

class TestTillRoad : public QObject {
    Q_OBJECT

    Road *m_road = nullptr;
    // Taken from the frame once the shift has started; later every stored bill, sum and slip line
    // is looked up by it.
    int m_shift = 0;
    QString m_delivery, m_kept, m_voided;   // bill numbers

    // Dishes are found by code, which the button carries in its "hint" property, not by caption.
    // Null when no shown button has the code, so sell checks both codes before its first click.
    QPushButton *dish(TFrmBasePosBill *f, const QString &code)
    {
        for (QPushButton *b : f->dishButtons())
            if (b->property("hint").toString() == code)
                return b;
        return nullptr;
    }

    // 开始当班 with a float typed on the form's pad.
    void startShift(TFrmBasePosClass *w)
    {
        // The first tab is visible only when a shift can be started, so this also shows that none
        // is open yet.
        QVERIFY(w->bsSkinPageControl1->isTabVisible(0));
        w->ComClass->setCurrentIndex(0);
        for (const char *d : {"2", "0", "0"})
            QVERIFY(clickCaption(w->digitButtons, QString::fromLatin1(d)));
        QCOMPARE(w->edtMoney->text(), QStringLiteral("200"));
        QTest::mouseClick(w->bsSkinSpeedButton1, Qt::LeftButton);
    }

    // The call, the delivery order, its dispatch and settlement, a cash sale
    // with change, and a second sale voided.
    void sell(TFrmBasePosBill *f)
    {
        // A failed check leaves only this method. The caller still closes the bill screen, and
        // wholeShift then stops on currentTestFailed.
        Road &r = *m_road;
        // The telephone box reports the known number: the name of its last delivery shows.
        sendLines(r.socket, {"7\t11\t0\t0\t0\t0\n", "7\t21\t" + kCaller.toUtf8() + "\tA\tB\t0\n"});
        // Keeps the event loop turning until the call has been read from the socket. The name can
        // be compared straight afterwards because it is filled in along with the number.
        QTRY_COMPARE(f->bsSkinEdit1->text(), kCaller);
        QCOMPARE(f->bsSkinStatusPanel4->text(), QStringLiteral("周先生"));

        // Two dishes, "送餐" through the address form.
        QVERIFY(dish(f, "0602") && dish(f, "0607"));
        QTest::mouseClick(dish(f, "0602"), Qt::LeftButton);   // 劲脆鸡排堡 19
        QTest::mouseClick(dish(f, "0607"), Qt::LeftButton);   // 薯条 11
        QCOMPARE(f->lblTotal1->text(), QStringLiteral("30"));
        // Read while the order is still on the screen; sending it out empties the bill, and all
        // later lookups need this number.
        m_delivery = f->core().model().bill().head.BNo;
        // The handler only copies what the form shows. A failing check inside it would return
        // before btnOk is clicked and leave the modal form open, so the comparisons wait until the
        // form is gone.
        QString shownPhone, shownAddress, shownName;
        whenModal<TFrmBaseSongCan>([&](TFrmBaseSongCan *a) {
            shownPhone = a->Edit1->text();
            shownAddress = a->Edit2->text();
            shownName = a->Edit3->text();
            // The customer moved: a common address replaces the old one.
            a->Edit2->clear();
            for (QPushButton *b : a->SPJGWay->buttons())
                if (b->text() == QStringLiteral("新华书店"))
                    QTest::mouseClick(b, Qt::LeftButton);
            QTest::mouseClick(a->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(f->sbtSongCan, Qt::LeftButton);
        QCOMPARE(shownPhone, kCaller);
        QCOMPARE(shownAddress, QStringLiteral("滨江花园5栋1102"));
        QCOMPARE(shownName, QStringLiteral("周先生"));
        QVERIFY2(r.told.isEmpty(), qPrintable(r.told.join('|')));
        QCOMPARE(f->DBCtrlGrid1->count(), 0);
        QCOMPARE(f->bsSkinEdit1->text(), QString());
        QCOMPARE(textOf(r.db(), "SELECT Address FROM XFSongCan WHERE BNo = ?", {m_delivery}), QStringLiteral("新华书店"));

        // Dispatch to 送餐员小周, then settle the delivery in cash.
        bool dispatched = false, confirmed = false;
        whenModal<TFrmBaseSongCanJS>([&](TFrmBaseSongCanJS *d) {
            // QVERIFY and QCOMPARE return from the enclosing function. The inner lambda takes that
            // return, so the click on btnExit below runs in any case and the window cannot stay
            // open.
            [&] {
                QVERIFY(clickCaption(d->pnlEmployees->buttons(), QStringLiteral("送餐员小周")));
                const int row = rowOf(d->DBGrid1, 0, m_delivery);
                QVERIFY(row >= 0);
                d->DBGrid1->setCurrentCell(row, 0);
                QTest::mouseClick(d->btnChoose, Qt::LeftButton);
                QTest::mouseClick(d->btnSend, Qt::LeftButton);
                // Sending moves the bill out of the first grid, so its absence there is the sign
                // of dispatch. The settlement page must then list it with the chosen driver in
                // column 2.
                dispatched = rowOf(d->DBGrid1, 0, m_delivery) < 0;
                d->Pages->setCurrentIndex(1);
                QTest::mouseClick(d->btnAll, Qt::LeftButton);
                const int srow = rowOf(d->DBGrid2, 0, m_delivery);
                QVERIFY(srow >= 0);
                QCOMPARE(d->DBGrid2->item(srow, 2)->text(), QStringLiteral("送餐员小周"));
                d->DBGrid2->setCurrentCell(srow, 0);
                // Armed before 现金 is clicked, because that click opens the confirmation and
                // returns only when it closes. The bill number and the total of 30.00 are noted
                // before it is accepted.
                whenModal<TFrmBaseSongCanJSGath>([&](TFrmBaseSongCanJSGath *g) {
                    confirmed = g->lblBNo->text() == m_delivery && g->lblTotal->text() == QStringLiteral("30.00");
                    QTest::mouseClick(g->btnOk, Qt::LeftButton);
                });
                QVERIFY(clickCaption(d->pnlPayWays->buttons(), QStringLiteral("现金")));
                QCOMPARE(rowOf(d->DBGrid2, 0, m_delivery), -1);
            }();
            QTest::mouseClick(d->btnExit, Qt::LeftButton);
        });
        // The same button that opened the address form while dishes were on the bill opens the
        // dispatch window now that the bill is empty.
        QTest::mouseClick(f->sbtSongCan, Qt::LeftButton);
        // Both flags start false, so a handler that stopped early or never ran fails here.
        QVERIFY(dispatched);
        QVERIFY(confirmed);

        // A cash sale paid with 50, 20 back.
        QTest::mouseClick(dish(f, "0602"), Qt::LeftButton);
        QTest::mouseClick(dish(f, "0607"), Qt::LeftButton);
        m_kept = f->core().model().bill().head.BNo;
        QTest::mouseClick(f->sbtSave, Qt::LeftButton);
        // Saving does not store the sale yet; it turns to the payment page. There the 50 key
        // against a total of 30 leaves 20 change, and the next button completes the bill.
        QCOMPARE(f->bsSkinPageControl2->currentIndex(), 2);
        QTest::mouseClick(f->findChild<QPushButton *>("payKey_50"), Qt::LeftButton);
        QTest::mouseClick(f->bsSkinSpeedButton30, Qt::LeftButton);
        QCOMPARE(f->lastBillNumber(), m_kept);

        // Another sale, paid exactly, then voided with the manager's password.
        QTest::mouseClick(dish(f, "0607"), Qt::LeftButton);
        m_voided = f->core().model().bill().head.BNo;
        QTest::mouseClick(f->sbtSave, Qt::LeftButton);
        // Two presses of 1 type 11, the price of the single 薯条, so this bill has no change to
        // return.
        QTest::mouseClick(f->findChild<QPushButton *>("payKey_1"), Qt::LeftButton);
        QTest::mouseClick(f->findChild<QPushButton *>("payKey_1"), Qt::LeftButton);
        QTest::mouseClick(f->bsSkinSpeedButton30, Qt::LeftButton);
        QCOMPARE(f->lastBillNumber(), m_voided);
        QVERIFY2(r.told.isEmpty(), qPrintable(r.told.join('|')));

        QString done;
        bool listed = false;
        // Four windows follow one click on sbtZuoFei: the bill list, the choice of manager, the
        // password keyboard and the closing message. Each handler is armed before the click that
        // opens its window, so the nesting follows the order in which they appear.
        whenModal<TFrmBaseZuoFeiBill>([&](TFrmBaseZuoFeiBill *z) {
            for (int i = 0; i < z->lvBills->count(); ++i)
                if (z->lvBills->item(i)->text() == m_voided) {
                    z->lvBills->setCurrentRow(i);
                    listed = true;
                }
            whenModal<TFrmBaseMemo>([](TFrmBaseMemo *m) {
                whenModal<TFrmBaseKeyBoard>([](TFrmBaseKeyBoard *k) {
                    QTest::keyClicks(k->Edit1, QStringLiteral("m1"));
                    QTest::mouseClick(k->btnOk, Qt::LeftButton);
                });
                for (QPushButton *b : m->pnlList->buttons())
                    if (b->text() == QStringLiteral("王经理")) {
                        QTest::mouseClick(b, Qt::LeftButton);
                        break;
                    }
                // Still visible means the manager was not found or the password not accepted.
                // Closing it lets the outer windows unwind, and the empty message text then fails
                // the check at the end.
                if (m->isVisible())
                    m->btnExit->click();
            });
            whenModal<TFrmBaseDLG>([&done](TFrmBaseDLG *d) {
                done = d->lblMsg->text();
                d->sbtClose->click();
            });
            // Without the wanted bill in the list nothing is clicked, so no other bill is voided
            // by mistake.
            if (listed)
                QTest::mouseClick(z->btnVoid, Qt::LeftButton);
            if (z->isVisible())
                z->btnExit->click();
        });
        QTest::mouseClick(f->sbtZuoFei, Qt::LeftButton);
        QVERIFY(listed);
        QCOMPARE(done, m_voided + QStringLiteral(" 单已经作废！"));
    }

private slots:
    void wholeShift()
    {
        // Tested before Road is built, so a machine without the tool skips without setting up a
        // database.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        Road r;
        // Comes before the check of r.ok, which is false without a database too; this way a
        // missing database is told apart from a failed setup.
        ZQ_REQUIRE_DB(r.t);
        QVERIFY(r.ok);
        m_road = &r;
        Db &db = r.db();

        TFrmMainKC frame(r.dm, r.clock);
        // Both hooks are replaced before the frame is shown: leaving the program does nothing, and
        // the database opened is the test's own whatever settings the frame passes in.
        frame.endProgram = [] {};
        frame.openDatabase = [&r](Db &d, const QString &, QString *) { return d.open(r.t.params()); };
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(frame.FormShow());
        // The modal windows below keep the event loop turning, so a running timer could fire in
        // the middle of a step.
        frame.Timer2->stop();
        QVERIFY(frame.sbtClass->isVisible());

        // 当班交班: the cashier starts a shift with 200.
        loginNext("030", "pw");
        whenModal<TFrmBasePosClass>([this](TFrmBasePosClass *w) {
            startShift(w);
            // If startShift stopped at a failed check the form is still open; rejecting it lets
            // the click below return.
            if (w->isVisible())
                w->reject();
        });
        QTest::mouseClick(frame.sbtClass, Qt::LeftButton);
        m_shift = frame.pub().ShiftId;
        QVERIFY(m_shift > 0);
        QCOMPARE(r.rec.infos, QStringList{language("1154")});
        // The number of the open shift is kept in the registry as well; after the hand-over it
        // must read 0, like the frame's own ShiftId.
        QCOMPARE(Registry::read(QStringLiteral("HDClass")), QString::number(m_shift));

        // 登陆点菜: the takeaway's and the counter's work on the bill screen.
        loginNext("030", "pw");
        whenModal<TFrmBasePosBill>([this](TFrmBasePosBill *f) {
            sell(f);
            f->accept();
        });
        QTest::mouseClick(frame.bsSkinSpeedButton1, Qt::LeftButton);
        if (QTest::currentTestFailed())
            return;

        // What the shift stored.
        const auto delivery = db.firstRow("SELECT Aut_ID, isFinish, Total, GathTotal, ClassID, X_ID FROM XFMaster"
                                          " WHERE BNo = ?", {m_delivery});
        QVERIFY(delivery && !delivery->isEmpty());
        QCOMPARE(delivery->value(1).toInt(), 1);
        QCOMPARE(Money::fromDb(delivery->value(2)), Money::fromInt(30));
        QCOMPARE(Money::fromDb(delivery->value(3)), Money::fromInt(30));
        QCOMPARE(delivery->value(4).toInt(), m_shift);
        QCOMPARE(delivery->value(5).toString(), QStringLiteral("送餐"));
        const qint64 deliveryId = delivery->value(0).toLongLong();
        QCOMPARE(moneyOf(db, "SELECT YTotal FROM XFPayList WHERE XFMasterAut_ID = ? AND PName = '现金'", {deliveryId}),
                 Money::fromInt(30));
        const auto row = db.firstRow("SELECT CName, Tel, SName, isFinish, isGath FROM XFSongCan WHERE XFMasterAut_ID = ?",
                                     {deliveryId});
        QVERIFY(row && !row->isEmpty());
        QCOMPARE(row->value(0).toString(), QStringLiteral("周先生"));
        QCOMPARE(row->value(1).toString(), kCaller);
        QCOMPARE(row->value(2).toString(), QStringLiteral("送餐员小周"));
        QCOMPARE(row->value(3).toInt(), 1);
        QCOMPARE(row->value(4).toInt(), 1);
        // KType 1 marks the voided bill. It keeps its ClassID, so the count of the shift's bills
        // below is still 3.
        QCOMPARE(intOf(db, "SELECT KType FROM XFMaster WHERE BNo = ?", {m_voided}), 1);
        QVERIFY(textOf(db, "SELECT GathRemark FROM XFMaster WHERE BNo = ?", {m_voided}).startsWith(QStringLiteral("王经理")));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFMaster WHERE ClassID = ?", {m_shift}), 3);

        // 当班交班 again: the hand-over with its slip.
        r.rec.reset();
        QString memo, due;
        loginNext("030", "pw");
        whenModal<TFrmBasePosClass>([&](TFrmBasePosClass *w) {
            // Copied before the click, because a confirmed hand-over closes the form. The caption
            // is tested first since the same button also starts a shift.
            memo = w->Memo1->toPlainText();
            due = w->lblMoney->text();
            if (w->bsSkinSpeedButton1->text() == QStringLiteral("交班确认"))
                QTest::mouseClick(w->bsSkinSpeedButton1, Qt::LeftButton);
            if (w->isVisible())
                w->reject();
        });
        QTest::mouseClick(frame.sbtClass, Qt::LeftButton);
        QCOMPARE(r.rec.confirmations,
                 QStringList{zq::core::Messages::getLanguageText(QStringLiteral("china"), QStringLiteral("1161"))});
        QCOMPARE(r.rec.infos, QStringList{language("1158")});
        QCOMPARE(frame.pub().ShiftId, 0);
        QCOMPARE(Registry::read(QStringLiteral("HDClass")), QStringLiteral("0"));

        // The figures as the stored rows give them, independently of the form:
        // three bills (the voided one at 0), 50 - 20 + 30 taken, all in cash.
        const int bills = intOf(db, "SELECT COUNT(*) FROM XFMaster WHERE ClassID = ?", {m_shift});
        // GathTotal holds the money handed over, so the change is taken off per bill: 30 for the
        // delivery, 50 - 20 for the cash sale and 0 for the voided one make 60.
        const Money takings = moneyOf(db, "SELECT SUM(GathTotal - Return) FROM XFMaster WHERE ClassID = ?", {m_shift});
        const Money change = moneyOf(db, "SELECT SUM(Return) FROM XFMaster WHERE ClassID = ?", {m_shift});
        // The payment rows also hold what was handed over: 30 + 50 = 80, less the 20 change, gives
        // 60. Voided bills need the KType filter here, because their payment rows are counted
        // separately from the bill's own totals.
        const Money cash = moneyOf(db, "SELECT SUM(P.YTotal) FROM XFPayList P JOIN XFMaster M ON M.Aut_ID = P.XFMasterAut_ID"
                                       " WHERE M.ClassID = ? AND M.KType = 0 AND P.PName = '现金'", {m_shift})
                           - change;
        QCOMPARE(bills, 3);
        QCOMPARE(takings, Money::fromInt(60));
        QCOMPARE(cash, Money::fromInt(60));
        // With cash as the only way of payment, the summary below has exactly one line under its
        // details.
        QCOMPARE(intOf(db, "SELECT COUNT(DISTINCT P.PName) FROM XFPayList P JOIN XFMaster M ON M.Aut_ID = P.XFMasterAut_ID"
                           " WHERE M.ClassID = ? AND M.KType = 0 AND P.YTotal IS NOT NULL", {m_shift}),
                 1);
        const QStringList summary = {QStringLiteral("收单总数:  %1").arg(bills),
                                     QStringLiteral("收单总额:  ") + takings.toPlainString(), QStringLiteral(" "),
                                     QStringLiteral("------收款明细------"),
                                     QStringLiteral("现金:    ") + cash.toPlainString()};
        QCOMPARE(memo, summary.join('\n'));
        // The cashier hands in the float too, 200 + 60 = 260, while the shift's stored GathTotal
        // is the takings alone, 60.
        QCOMPARE(due, (Money::fromInt(200) + takings).toPlainString());
        QCOMPARE(intOf(db, "SELECT isFinish FROM S_PosClass WHERE Aut_ID = ?", {m_shift}), 1);
        QCOMPARE(moneyOf(db, "SELECT GathTotal FROM S_PosClass WHERE Aut_ID = ?", {m_shift}), takings);

        const QStringList slips = r.pdf.titled(QStringLiteral("交班小票"));
        QCOMPARE(slips.size(), 1);
        const QString text = pdfText(slips.first());
        qDebug().noquote() << "SLIP" << text << r.told << r.pdf.files.size();
        // The slip prints the internal U_ID in brackets, not the number 030 typed at the login.
        const QString uid = textOf(db, "SELECT U_ID FROM B_User WHERE UserID = '030'");
        const QString expected = squeezed(
            QStringList{QStringLiteral("班 次 号:%1").arg(m_shift), QStringLiteral("收 银 员:[%1]收银甲").arg(uid),
                        QStringLiteral("当班机器:") + kStation}
            + QStringList{QStringLiteral("当班金额:200"),
                          QStringLiteral("应交金额:") + (Money::fromInt(200) + takings).toPlainString(),
                          QStringLiteral("-------------------")}
            + summary);
        // Checked alone first, so an unreadable or empty slip fails here and not as a wrong figure
        // below.
        QVERIFY2(squeezed({text}).contains(squeezed(QStringList{QStringLiteral("班 次 号:%1").arg(m_shift)})),
                 qPrintable(text));
        // The slip's lines in order, the timestamps left out.
        QString body = squeezed({text});
        // Squeezing has run date and time together, hence two character classes with nothing
        // between. The match ends at the first character that is no digit, hyphen or colon, so the
        // label after it survives. With both times gone the remaining lines form one unbroken run
        // that expected can match.
        body.remove(QRegularExpression(QStringLiteral("当班时间:[0-9-]+[0-9:]+")));
        body.remove(QRegularExpression(QStringLiteral("交班时间:[0-9-]+[0-9:]+")));
        QVERIFY2(body.contains(expected), qPrintable(expected + "\n" + text));
    }
};

ZQ_TEST_MAIN(TestTillRoad)
#include "tst_db_tillroad.moc"
