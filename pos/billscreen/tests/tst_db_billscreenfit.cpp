// The bill screen at the two screen sizes a till has: nothing it shows is cut
// off, the dish grid uses the width it has (and no more), the line amounts
// stay clear of the list's scroll bar.
#include "BillScreenFixture.h"
#include "Skins.h"
#include "TextFit.h"
#include "ZqTest.h"

#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

using namespace zq;
using namespace zq::pos;
using billtest::Screen;
using billtest::Station;

namespace {

// Buttons in the first row of the dish grid.
int dishColumns(Screen &sc)
{
    int n = 0;
    for (QPushButton *b : sc.form.dishButtons())
        n += b->y() == 0 ? 1 : 0;
    return n;
}

// The grid holds as many whole columns as its visible width takes, none of them
// under its scroll bar.
QString gridFits(Screen &sc)
{
    const int room = sc.form.ChuPin->viewport()->width();
    const int w = sc.form.dishButtons().first()->width();
    const int columns = dishColumns(sc);
    if (columns * w > room || (columns + 1) * w <= room)
        return QStringLiteral("%1 columns of %2 in %3").arg(columns).arg(w).arg(room);
    return QString();
}

QString lineAmountsClear(Screen &sc)
{
    QListWidget *list = sc.form.DBCtrlGrid1;
    if (list->horizontalScrollBar()->maximum() > 0)
        return QStringLiteral("the lines scroll sideways");
    for (int i = 0; i < list->count(); ++i) {
        const QRect r = list->visualItemRect(list->item(i));
        if (r.right() >= list->viewport()->width())
            return QStringLiteral("line %1 ends at %2 of %3").arg(i).arg(r.right()).arg(list->viewport()->width());
    }
    return QString();
}

} // namespace

class TestBillScreenFit : public QObject {
    Q_OBJECT

private slots:
    void screenSizes_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize &s : zqtest::screenSizes())
            QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(s.width()).arg(s.height()))) << s;
    }
    void screenSizes()
    {
        QFETCH(QSize, size);
        Station s;
        QVERIFY(s.ok);
        // Names of six and seven characters, as long as dish names get.
        QVERIFY(s.t.db().exec("UPDATE B_ChuPin SET C_Name = ? WHERE C_ID = ?", {QStringLiteral("香辣小龙虾拼盘"), QStringLiteral("0101")}));
        QVERIFY(s.t.db().exec("UPDATE B_ChuPin SET C_Name = ? WHERE C_ID = ?", {QStringLiteral("宫保鸡丁盖饭"), QStringLiteral("0105")}));
        // The look a till starts with when its settings name none.
        zq::core::Skins::apply(2);
        struct Plain {
            ~Plain() { qApp->setStyleSheet(QString()); }
        } plain;
        Screen sc(s);
        // Laid out first at a smaller size, then grown as a maximised window is.
        zqtest::showAtSize(&sc.form, size);
        QVERIFY(!sc.form.dishButtons().isEmpty());
        QString fault = gridFits(sc);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QStringList clipped = zqtest::clippedTexts(&sc.form);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));

        // Enough lines for the list to scroll.
        for (int i = 0; i < 12; ++i)
            QVERIFY(sc.touch(i % 2 ? QStringLiteral("0101") : QStringLiteral("0105")));
        QApplication::processEvents();
        QVERIFY(sc.form.DBCtrlGrid1->verticalScrollBar()->isVisible());
        fault = lineAmountsClear(sc);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // The payment page: keys, boxes, payment ways and discount plans.
        QTest::mouseClick(sc.form.sbtSave, Qt::LeftButton);
        QCOMPARE(sc.form.bsSkinPageControl2->currentIndex(), 2);
        QApplication::processEvents();
        QVERIFY(!sc.form.planButtons().isEmpty());
        clipped = zqtest::clippedTexts(&sc.form);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));

        // After the sale the grid comes back whole.
        sc.form.Edit1->setText(QStringLiteral("1000"));
        QTest::mouseClick(sc.form.bsSkinSpeedButton30, Qt::LeftButton);
        QVERIFY2(s.told.isEmpty(), qPrintable(s.told.join('|')));
        QCOMPARE(sc.form.bsSkinPageControl2->currentIndex(), 0);
        QApplication::processEvents();
        fault = gridFits(sc);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        clipped = zqtest::clippedTexts(&sc.form);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }
};

ZQ_TEST_MAIN(TestBillScreenFit)
#include "tst_db_billscreenfit.moc"
