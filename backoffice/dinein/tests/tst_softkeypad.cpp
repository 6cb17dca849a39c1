// The soft keypad: keys append, backspace, confirm and leave.
#include "FrmSoftKeypad.h"
#include "Messenger.h"
#include "MessengerTest.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zq::core;

namespace {
QPushButton *key(TFrmBasePosBillDiscount &k, const QString &text)
{
    for (QPushButton *b : k.keys)
        if (b->toolTip() == text)
            return b;
    return nullptr;
}
} // namespace

class TestSoftKeypad : public zqtest::MessengerTest {
    Q_OBJECT
    zqtest::TestAppDir dir;

public:
    TestSoftKeypad() : MessengerTest(zqtest::RecordingMessenger::QuestionsAmongMessages) {}

private slots:
    void keysAppend()
    {
        TFrmBasePosBillDiscount k;
        k.show();
        k.edtKw->setText(QStringLiteral("12"));
        k.edtKw->selectAll();   // keys append even over a selection
        QTest::mouseClick(key(k, QStringLiteral("00")), Qt::LeftButton);
        QCOMPARE(k.edtKw->text(), QStringLiteral("1200"));
        QTest::mouseClick(key(k, QStringLiteral(".")), Qt::LeftButton);
        QTest::mouseClick(key(k, QStringLiteral("5")), Qt::LeftButton);
        QTest::mouseClick(key(k, QStringLiteral(".")), Qt::LeftButton);
        QCOMPARE(k.edtKw->text(), QStringLiteral("1200.5."));   // the form of the number is not checked
        QCOMPARE(k.edtKw->cursorPosition(), k.edtKw->text().size());
        QTest::mouseClick(k.btnBack, Qt::LeftButton);
        QCOMPARE(k.edtKw->text(), QStringLiteral("1200.5"));
        QCOMPARE(k.keys.size(), 12);
    }

    void typingRefusesLetters()
    {
        TFrmBasePosBillDiscount k;
        k.show();
        QTest::keyClicks(k.edtKw, QStringLiteral("a1b-2.c"));
        QCOMPARE(k.edtKw->text(), QStringLiteral("12."));
    }

    void backspaceOnEmpty()
    {
        TFrmBasePosBillDiscount k;
        QTest::mouseClick(k.btnBack, Qt::LeftButton);
        QCOMPARE(k.edtKw->text(), QString());
    }

    void emptyConfirmStays()
    {
        TFrmBasePosBillDiscount k;
        k.show();
        QTest::mouseClick(k.btnOk, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList{QStringLiteral("1078")});
        QVERIFY(!k.ResultOk);
        QVERIFY(k.isVisible());
        QTest::keyClick(k.edtKw, Qt::Key_Return);
        QCOMPARE(rec.messages.size(), 2);
        QVERIFY(k.isVisible());
    }

    void inputReturnsText_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<bool>("leave");
        QTest::addColumn<QString>("result");
        QTest::newRow("confirmed") << "12" << false << "1200";
        QTest::newRow("left with Esc") << "12" << true << "";
        QTest::newRow("no initial text") << "" << false << "00";
    }
    void inputReturnsText()
    {
        QFETCH(QString, initial);
        QFETCH(bool, leave);
        QFETCH(QString, result);
        QTimer::singleShot(0, [leave] {
            auto *k = qobject_cast<TFrmBasePosBillDiscount *>(QApplication::activeModalWidget());
            QVERIFY(k);
            QTest::mouseClick(key(*k, QStringLiteral("00")), Qt::LeftButton);
            if (leave)
                QTest::keyClick(k->edtKw, Qt::Key_Escape);
            else
                QTest::keyClick(k->edtKw, Qt::Key_Enter);
        });
        QCOMPARE(TFrmBasePosBillDiscount::SoftKeypadInput(initial), result);
    }
};

ZQ_TEST_MAIN(TestSoftKeypad)
#include "tst_softkeypad.moc"
