// The till's windows are readable in every skin a station can choose: each
// text the cashier reads (set-meal choice, payment rows, surname picker, the
// business shifts when a shift starts, the amount due at hand-over, the station
// settings, the void list) stands out from its ground by at least 4.5:1.
#include "BillScreenFixture.h"
#include "Contrast.h"
#include "FrmBasePosClass.h"
#include "FrmBasePosSet.h"
#include "FrmBaseTaoCanBOM.h"
#include "FrmBaseZuoFeiBill.h"
#include "DeliveryForms.h"
#include "Skins.h"
#include "ZqTest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>

using billtest::Screen;
using billtest::Station;
using namespace zq::pos;

namespace {

// What a place gives to look at: each root is walked as it is on the screen.
using Look = std::function<void(const QString &what, QWidget *root)>;
using Place = std::function<void(Station &, const Look &)>;

// Waits until the window is really on screen, since the samples are taken from it as displayed.
void shown(QWidget &w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

// Two members share one zone and a third has its own, so the dialog has both a group with
// alternatives and a second group to draw.
void setMeal(Station &s, const Look &look)
{
    zq::Db &db = s.t.db();
    QVERIFY(db.exec("INSERT INTO B_TaoCan (T_ID, TName, TPrice, CPAmount) VALUES ('LK', '看套餐', 30, 2)"));
    const qint64 id = s.scalarInt("SELECT Aut_ID FROM B_TaoCan WHERE T_ID = 'LK'");
    for (const char *zone : {"主食", "主食", "饮料"})
        QVERIFY(db.exec("INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, C_ID, C_Name, TName, Unit, Amount, isSel) "
                        "VALUES (?, 'D1', '米饭', ?, '份', 0, 0)",
                        {id, QString::fromUtf8(zone)}));
    TFrmBaseTaoCanBOM f(db, PosDialogEnv());
    // The meal is set before the window is shown, so that it opens with its members.
    f.T_ID = QStringLiteral("LK");
    shown(f);
    look(QStringLiteral("set-meal choice"), &f);
}

void paymentRows(Station &s, const Look &look)
{
    Screen sc(s);
    QVERIFY(!sc.form.dishButtons().isEmpty());
    QTest::mouseClick(sc.form.dishButtons().first(), Qt::LeftButton);
    QTest::mouseClick(sc.form.sbtSave, Qt::LeftButton);
    QVERIFY(!sc.form.payWayButtons().isEmpty());
    QTest::mouseClick(sc.form.payWayButtons().first(), Qt::LeftButton);
    QVERIFY(sc.form.DBGridPay->rowCount() > 0);
    QWidget *page = sc.form.DBGridPay;
    // Climbs from the payment grid to the widget directly inside the stacked widget, which is the
    // whole payment page. Only that page is examined, not the hidden ones beside it.
    while (page->parentWidget() && !qobject_cast<QStackedWidget *>(page->parentWidget()))
        page = page->parentWidget();
    look(QStringLiteral("payment page"), page);
}

void surnames(Station &s, const Look &look)
{
    TFrmBaseSelSName f(s.t.db(), PosDialogEnv());
    shown(f);
    look(QStringLiteral("surnames"), &f);
}

void shiftStart(Station &s, const Look &look)
{
    TFrmBasePosClass w(*s.pub);
    shown(w);
    QVERIFY(w.ComClass->count() > 0);
    w.ComClass->setCurrentIndex(0);
    look(QStringLiteral("shift start"), &w);
    // The opened list is a window of its own, outside the form's normal area, so it is shown and
    // examined separately.
    w.ComClass->showPopup();
    QVERIFY(w.ComClass->view()->isVisible());
    look(QStringLiteral("business shifts"), w.ComClass->view());
    w.ComClass->hidePopup();
}

// The first window starts a shift with 100 in the drawer and closes with its block. The second
// then finds that shift open and offers the hand-over; an empty amount means no shift was started.
void handover(Station &s, const Look &look)
{
    {
        TFrmBasePosClass start(*s.pub);
        shown(start);
        start.ComClass->setCurrentIndex(0);
        start.edtMoney->setText(QStringLiteral("100"));
        QTest::mouseClick(start.bsSkinSpeedButton1, Qt::LeftButton);
    }
    TFrmBasePosClass w(*s.pub);
    shown(w);
    QVERIFY2(!w.lblMoney->text().isEmpty(), "no open shift to hand over");
    look(QStringLiteral("hand-over"), &w);
}

void stationSettings(Station &, const Look &look)
{
    TFrmBasePosSet f;
    shown(f);
    for (int i = 0; i < f.PageControl1->count(); ++i) {
        // A tab widget hides every page but the current one, so each is brought forward before it
        // is examined.
        f.PageControl1->setCurrentIndex(i);
        look(QStringLiteral("settings page ") + f.PageControl1->tabText(i), f.PageControl1->currentWidget());
    }
}

void voidList(Station &s, const Look &look)
{
    // The newest is the current row, drawn in the selection's colours.
    for (const char *no : {"KC9001", "KC9002", "KC9003"})
        QVERIFY(s.t.db().exec("INSERT INTO XFMaster (BNo, X_Date, isFinish, KType, GathTotal) "
                              "VALUES (?, '2026-05-20 12:00:00', 1, 0, 10)",
                              {QString::fromLatin1(no)}));
    TFrmBaseZuoFeiBill w(*s.pub);
    shown(w);
    QVERIFY(w.lvBills->count() > 0);
    look(QStringLiteral("void list"), &w);
}

} // namespace

// Lets a function of this type travel through the test's data table as a QVariant.
Q_DECLARE_METATYPE(Place)

class TestTillLook : public QObject {
    Q_OBJECT

private slots:
    // The style sheet belongs to the whole application and would otherwise carry over into the
    // next data row; Qt Test calls this after each one.
    void cleanup() { qApp->setStyleSheet(QString()); }

    void readableInEverySkin_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<int>("skin");
        const QList<std::pair<const char *, Place>> places = {
            {"set meal", setMeal},          {"payment rows", paymentRows}, {"surnames", surnames},
            {"shift start", shiftStart},    {"hand-over", handover},       {"settings", stationSettings},
            {"void list", voidList},
        };
        for (const auto &[name, place] : places)
            for (int skin = 1; skin <= zq::core::Skins::Count; ++skin)
                QTest::addRow("%s, skin %d", name, skin) << place << skin;
    }

    void readableInEverySkin()
    {
        QFETCH(Place, place);
        QFETCH(int, skin);
        Station s;
        QVERIFY(s.ok);
        // These replaced hooks give the shift window a fixed station and answer its messages with
        // yes, so no dialog stops the run.
        TFrmBasePosClass::stationIdentity = [] { return QStringLiteral("10.1.1.9"); };
        TFrmBasePosClass::showMessage = [](const QString &, bool, QWidget *) { return true; };
        // Applied before the place builds its windows, so they are created and laid out in this
        // skin.
        zq::core::Skins::apply(skin);
        QStringList bad;
        int seen = 0;
        // Unreadable texts are gathered over all the roots a place offers, each with its window's
        // name, so one failure lists them together.
        place(s, [&](const QString &what, QWidget *root) {
            const auto samples = zqtest::textsOnGround(root);
            seen += int(samples.size());
            for (const QString &line : zqtest::unreadable(samples))
                bad << what + QStringLiteral(": ") + line;
        });
        // Without this, a place that showed no text at all would pass, as its list of unreadable
        // texts is empty too.
        QVERIFY2(seen > 0, "nothing to read");
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
    }
};


ZQ_TEST_MAIN(TestTillLook)
#include "tst_db_tilllook.moc"
