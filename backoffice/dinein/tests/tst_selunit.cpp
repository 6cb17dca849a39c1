// The unit picker: preset to unit 1, keys F1-F3, empty buttons disabled.
#include "FrmSelUnit.h"
#include "ZqTest.h"

#include <QPushButton>
#include <QTest>

// One data-driven test: each row names an action and the unit, price and open or closed state
// expected after it. Every row uses a list of exactly three units, because choose() reads at(2).
class TestSelUnit : public QObject {
    Q_OBJECT

private slots:
    void choose_data()
    {
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("closed");
        const QStringList three{"瓶", "箱", "打"};
        const QStringList two{"瓶", "箱", ""};
        QTest::newRow("F1") << three << "F1" << "瓶" << "10" << true;
        QTest::newRow("F2") << three << "F2" << "箱" << "100" << true;
        QTest::newRow("F3") << three << "F3" << "打" << "110" << true;
        QTest::newRow("click Button2") << three << "Button2" << "箱" << "100" << true;
        // Closing with the button still yields a choice, the preset one, so the unit and price are
        // never left empty.
        QTest::newRow("关闭 gives unit 1") << three << "btnClose" << "瓶" << "10" << true;
        QTest::newRow("F3 on an empty button does nothing") << two << "F3" << "瓶" << "10" << false;
        QTest::newRow("click on an empty button does nothing") << two << "Button3" << "瓶" << "10" << false;
    }
    void choose()
    {
        QFETCH(QStringList, units);
        QFETCH(QString, action);
        QFETCH(QString, unit);
        QFETCH(QString, price);
        QFETCH(bool, closed);
        TFrmSelUnit f;
        // Prices run parallel to the units: an empty third unit gets the price "0".
        f.setUnits(units, {"10", "100", units.at(2).isEmpty() ? "0" : "110"});
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.Button3->isEnabled(), !units.at(2).isEmpty());
        QVERIFY(f.Button2->isEnabled());
        QCOMPARE(f.ChosenUnit, QStringLiteral("瓶"));   // preset to unit 1
        // "F3" becomes Key_F1 + 3 - 1, which is Key_F3. Other actions are object names, so one
        // beginning with a capital F would be taken for a key.
        if (action.startsWith('F'))
            QTest::keyClick(&f, Qt::Key(Qt::Key_F1 + action.mid(1).toInt() - 1));
        else
            QTest::mouseClick(f.findChild<QPushButton *>(action), Qt::LeftButton);
        // The form is on the stack, so its fields can still be read after it has closed.
        QCOMPARE(f.ChosenUnit, unit);
        QCOMPARE(f.ChosenPrice, price);
        QCOMPARE(f.isVisible(), !closed);
    }
};

ZQ_TEST_MAIN(TestSelUnit)
#include "tst_selunit.moc"
