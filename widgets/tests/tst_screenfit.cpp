// Shared dialogs on small screens: the touch keypad stays on the free part of
// the screen, a question's text shows whole.
#include "BoxMessenger.h"
#include "DateColumns.h"
#include "FrmBaseKeyBoard.h"
#include "QtChinese.h"
#include "Skins.h"
#include "TestAppDir.h"
#include "TextFit.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>

class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    void keypadPlace_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("place");
        // The keypad goes to the lower right corner with 25 pixels left below it: x = 1024 - 300 =
        // 724, y = 728 - 280 - 25 = 423.
        QTest::newRow("task bar at the foot") << QRect(0, 0, 1024, 728) << QSize(300, 280) << QPoint(724, 423);
        // The area's own origin counts too: x = 1366 + 1024 - 300 = 2090.
        QTest::newRow("second screen") << QRect(1366, 0, 1024, 768) << QSize(300, 280) << QPoint(2090, 463);
        QTest::newRow("task bar on top") << QRect(0, 40, 1366, 728) << QSize(300, 280) << QPoint(1066, 463);
        // The sum gives y = 30 + 300 - 320 - 25 = -15, above the free area, so the top edge 30 is
        // used and the overflow falls at the foot.
        QTest::newRow("taller than the free area") << QRect(0, 30, 1024, 300) << QSize(300, 320) << QPoint(724, 30);
        // Here x would be 800 - 900 = -100 and is held at the left edge, 0.
        QTest::newRow("wider than the screen") << QRect(0, 0, 800, 600) << QSize(900, 280) << QPoint(0, 295);
    }
    void keypadPlace()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, frame);
        QFETCH(QPoint, place);
        QCOMPARE(TFrmBaseKeyBoard::placeOnScreen(available, frame), place);
    }

    // Shown, the keypad lies inside the screen's free area with nothing cut off.
    void keypadShown_data()
    {
        QTest::addColumn<int>("skin");
        for (int skin = 1; skin <= zq::core::Skins::Count; ++skin)
            QTest::newRow(qPrintable(QStringLiteral("skin %1").arg(skin))) << skin;
    }
    void keypadShown()
    {
        QFETCH(int, skin);
        zqtest::TestAppDir dir;
        // The skin files must be in the test's program folder before a skin is applied.
        QVERIFY(dir.copyFromBuild("skins"));
        zq::core::Skins::apply(skin);
        // A failed check returns from the test at once. The destructor still runs then and clears
        // the style sheet, so one skin does not leak into the next test.
        struct Plain {
            ~Plain() { qApp->setStyleSheet(QString()); }
        } plain;
        QRect frame, available;
        QStringList clipped;
        // The callback only collects, and the checks come after the call returns: a check failing
        // inside would leave just the callback, with the keypad still open and the call blocked.
        zqtest::whenModal<TFrmBaseKeyBoard>([&](TFrmBaseKeyBoard *kb) {
            // The frame's geometry includes the title bar and borders, which must be on the screen
            // as well.
            frame = kb->frameGeometry();
            available = kb->screen()->availableGeometry();
            clipped = zqtest::clippedTexts(kb);
            kb->btnClose->click();
        });
        TFrmBaseKeyBoard::TouchKeyboardInput(false, nullptr, nullptr);
        QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(frame.x()).arg(frame.y())
                                                           .arg(frame.width()).arg(frame.height())));
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    // A list grid filled cell by cell, as the front desk's lists are, shows
    // its dates and times whole once the fill is done; other columns keep their width.
    void listGridDatesShowWhole()
    {
        QTableWidget g(0, 3);
        g.horizontalHeader()->setDefaultSectionSize(70);
        // The call comes before any row exists, so the widths have to follow cells that arrive
        // later, one at a time.
        zq::widgets::keepDateColumnsWide(&g);
        g.show();
        const QStringList row{QStringLiteral("2026-12-18 09:30:05"), QStringLiteral("一二三四五六七八九十一二三"),
                              QStringLiteral("2026-12-18")};
        for (int r = 0; r < 3; ++r) {
            g.insertRow(r);
            for (int c = 0; c < 3; ++c)
                g.setItem(r, c, new QTableWidgetItem(row.at(c)));
        }
        // The widening may wait until the fill is over; running the pending events lets it happen
        // before the widths are read.
        QApplication::processEvents();
        QVERIFY(g.columnWidth(0) > g.fontMetrics().horizontalAdvance(row.at(0)));
        QVERIFY(g.columnWidth(2) > g.fontMetrics().horizontalAdvance(row.at(2)));
        // The long text in this column is no date, so it stays at the default width even though it
        // does not fit.
        QCOMPARE(g.columnWidth(1), 70);
    }

    // A question without a blank in it still shows every character.
    void questionShownWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("skin");
        const QList<QPair<const char *, QString>> texts{
            {"short", QStringLiteral("数据已经发生了改变，")},
            {"asks to save", QStringLiteral("数据已经发生了改变，是否保存？")},
            {"long", QStringLiteral("数据已经发生了改变，是否保存？选择“取消”将放弃本单据所有未保存的修改内容。")}};
        // Every text is tried under every skin, since a skin can change fonts and margins and so
        // the room the text needs.
        for (const auto &t : texts)
            for (int skin = 1; skin <= zq::core::Skins::Count; ++skin)
                QTest::newRow(qPrintable(QStringLiteral("%1, skin %2").arg(QLatin1String(t.first)).arg(skin)))
                    << t.second << skin;
    }
    void questionShownWhole()
    {
        QFETCH(QString, text);
        QFETCH(int, skin);
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("skins"));
        zq::core::Skins::apply(skin);
        struct Plain {
            ~Plain() { qApp->setStyleSheet(QString()); }
        } plain;
        // The buttons get their Chinese captions first, so the search for clipped texts sees the
        // box as users do.
        zq::widgets::installQtChinese(*qApp);
        QStringList clipped;
        QRect frame, available;
        zqtest::whenModal<QMessageBox>([&](QMessageBox *box) {
            // Pending layout work is finished before measuring, or the sizes might not be the
            // final ones.
            QApplication::processEvents();
            clipped = zqtest::clippedTexts(box);
            frame = box->frameGeometry();
            available = box->screen()->availableGeometry();
            // Ok is what makes confirm return true; without a click the box would stay open and
            // confirm would not return.
            box->button(QMessageBox::Ok)->click();
        });
        zq::core::BoxMessenger messenger;
        QVERIFY(messenger.confirm(text, QString()));
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        QVERIFY(available.contains(frame));
    }
};

ZQ_TEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
