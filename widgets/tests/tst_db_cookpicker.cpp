// The cook picker: a cook is named by his button or by his number typed into
// "厨师编号"; the panel scrolls while a scroll button is held.
#include "DM.h"
#include "FrmBaseSelCS.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Three cooks, two of them sharing the number 03, and a waiter numbered 04.
struct Kitchen {
    // The order matters: members are destroyed in reverse, so dm, which holds the open connection,
    // goes before the database it was opened on.
    zqtest::TestDb t;
    zq::core::TDM dm;
    bool ok = false;

    Kitchen()
    {
        // The chain stops at the first step that fails and leaves ok false. A constructor cannot
        // end the test, so each test checks ok before it goes on.
        ok = t.ok() && dm.DBCon.open(t.params())
            && dm.DBCon.exec("INSERT INTO B_Employee (E_ID, E_Name, isCS) VALUES"
                             " ('01', '张师傅', 1), ('03', '王师傅', 1), ('03', '赵师傅', 1), ('04', '小李', 0)");
        zq::core::DM = &dm;
    }
    // The global pointer is cleared before dm is destroyed, so it never points at a dead object.
    // As there is one such pointer, two Kitchens must not live at the same time.
    ~Kitchen() { zq::core::DM = nullptr; }
};

} // namespace

class TestCookPicker : public QObject {
    Q_OBJECT

private slots:
    void typedNumberNamesOneCook_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("name");
        QTest::newRow("one cook") << "01" << true << QStringLiteral("张师傅");
        // A number held by two cooks names neither of them, so it is refused just like a waiter's
        // number or one that nobody has.
        QTest::newRow("two cooks share it") << "03" << false << QString();
        QTest::newRow("not a cook") << "04" << false << QString();
        QTest::newRow("nobody") << "9" << false << QString();
    }
    void typedNumberNamesOneCook()
    {
        QFETCH(QString, typed);
        QFETCH(bool, chosen);
        QFETCH(QString, name);
        Kitchen k;
        QVERIFY2(k.ok, qPrintable(k.dm.DBCon.lastError()));
        // The picker is declared after the Kitchen and so is destroyed first, while the global DM
        // still points at a live object.
        TFrmBaseSelCS picker;
        picker.setHeading(QStringLiteral("清蒸鱼"));
        picker.show();
        // Keyboard focus needs an active window; without this wait the hasFocus check further down
        // could fail for no fault of the picker.
        QVERIFY(QTest::qWaitForWindowActive(&picker));
        QVERIFY(picker.lblHeading->isVisible());
        QCOMPARE(picker.lblHeading->text(), QStringLiteral("清蒸鱼"));
        // Four employees are stored, but the waiter gets no button.
        QCOMPARE(picker.chefButtons().size(), 3);

        picker.edtCode->setFocus();
        QTest::keyClicks(picker.edtCode, typed);
        QTest::keyClick(picker.edtCode, Qt::Key_Return);
        QCOMPARE(picker.Chosen, chosen);
        QCOMPARE(picker.ChosenName, name);
        if (chosen) {
            // show() does not block as exec() does, so the keys can be sent from here and the
            // dialog's result read afterwards.
            QCOMPARE(picker.result(), int(QDialog::Accepted));
        } else {
            // Refused: the field is cleared for the next try and the picker stays.
            QVERIFY(picker.isVisible());
            QVERIFY(picker.edtCode->text().isEmpty());
            QVERIFY(picker.edtCode->hasFocus());
        }
    }

    void buttonAndExit()
    {
        Kitchen k;
        QVERIFY2(k.ok, qPrintable(k.dm.DBCon.lastError()));
        {
            TFrmBaseSelCS picker;
            // The action is registered before exec(), which does not return until the dialog
            // closes. The cook clicked is one of the two sharing 03, who cannot be named by
            // number.
            zqtest::whenModal<TFrmBaseSelCS>([](TFrmBaseSelCS *p) {
                QTest::mouseClick(zqtest::buttonNamed(p->chefButtons(), QStringLiteral("赵师傅")), Qt::LeftButton);
            });
            picker.exec();
            QVERIFY(picker.Chosen);
            QCOMPARE(picker.ChosenName, QStringLiteral("赵师傅"));
            QVERIFY(!picker.lblHeading->isVisible());   // the back office names no dish
        }
        TFrmBaseSelCS picker;
        zqtest::whenModal<TFrmBaseSelCS>([](TFrmBaseSelCS *p) { QTest::mouseClick(p->btnExit, Qt::LeftButton); });
        picker.exec();
        QVERIFY(!picker.Chosen);
        QVERIFY(picker.ChosenName.isEmpty());
    }

    // A click moves one row; holding moves on until the button is let go.
    void scrollButtonsRepeatWhileHeld()
    {
        Kitchen k;
        QVERIFY2(k.ok, qPrintable(k.dm.DBCon.lastError()));
        // The numbers are "1" followed by i, from 10 to 139, so they clash neither with each other
        // nor with 01, 03 and 04.
        for (int i = 0; i < 40; ++i)
            QVERIFY(k.dm.DBCon.exec("INSERT INTO B_Employee (E_ID, E_Name, isCS) VALUES (?, ?, 1)",
                                    {QStringLiteral("1%1").arg(i), QStringLiteral("厨师%1").arg(i)}));
        TFrmBaseSelCS picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QScrollBar *bar = picker.sbChefs->verticalScrollBar();
        // The hold below has to pass four rows, so the list must have more than that to scroll, or
        // the wait could not succeed.
        QVERIFY(bar->maximum() > 4 * TFrmBaseSelCS::ButtonHeight);
        QCOMPARE(bar->value(), 0);

        QTest::mouseClick(picker.btnDown, Qt::LeftButton);
        QCOMPARE(bar->value(), TFrmBaseSelCS::ButtonHeight);

        QTest::mousePress(picker.btnDown, Qt::LeftButton);
        // The button is pressed and not yet released. The macro runs the event loop while it
        // waits, which lets the repeated steps happen.
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() >= 4 * TFrmBaseSelCS::ButtonHeight, 3000);
        QTest::mouseRelease(picker.btnDown, Qt::LeftButton);
        const int held = bar->value();
        // The wait leaves time for a repeat that is still running to show itself; without it a
        // late step would go unnoticed.
        QTest::qWait(300);
        QCOMPARE(bar->value(), held);   // stops when let go

        QTest::mousePress(picker.btnUp, Qt::LeftButton);
        // The bar cannot go below its minimum, so holding on at the top leaves the value at 0.
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 0, 3000);
        QTest::mouseRelease(picker.btnUp, Qt::LeftButton);
    }
};

ZQ_TEST_MAIN(TestCookPicker)
#include "tst_db_cookpicker.moc"
