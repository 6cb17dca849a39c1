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
// Finds a key by its tooltip, not its caption, and returns the first exact match or null. Callers
// hand the result straight to mouseClick, so the text must belong to an existing key.
QPushButton *key(TFrmBasePosBillDiscount &k, const QString &text)
{
    for (QPushButton *b : k.keys)
        if (b->toolTip() == text)
            return b;
    return nullptr;
}
} // namespace

// Two ways of driving the keypad are used. Most tests build the form and click its widgets
// directly. Those that call SoftKeypadInput, which returns only once the keypad is left, queue
// their clicks beforehand with a zero timer.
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
        // The second point is taken although there is one already: "1200" and the three keys give
        // "1200.5.". Backspace then removes just the last character.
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
        // Typing is filtered character by character rather than refused as a whole: of "a1b-2.c"
        // the characters 1, 2 and the point remain.
        QTest::keyClicks(k.edtKw, QStringLiteral("a1b-2.c"));
        QCOMPARE(k.edtKw->text(), QStringLiteral("12."));
    }

    // A keypad for a number takes digits and points; one for a code (coupon and
    // card numbers) also takes letters, typed or from its letter keys.
    void whatEachKindTakes_data()
    {
        QTest::addColumn<bool>("code");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("number: digits and points") << false << "12.5" << "12.5";
        QTest::newRow("number: letters refused") << false << "Q1a-2" << "12";
        // The hyphen is kept here, while the same text in a number keypad is reduced to "12".
        QTest::newRow("code: coupon number") << true << "Q1a-2" << "Q1a-2";
        QTest::newRow("code: card number") << true << "VIP80000001" << "VIP80000001";
        // The blank and the plus are dropped and the characters around them close up, so "A 1+2"
        // becomes "A12".
        QTest::newRow("code: no blanks or signs") << true << "A 1+2" << "A12";
    }
    void whatEachKindTakes()
    {
        QFETCH(bool, code);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        using Kind = TFrmBasePosBillDiscount::Kind;
        TFrmBasePosBillDiscount k(nullptr, code ? Kind::Code : Kind::Number);
        k.show();
        QTest::keyClicks(k.edtKw, typed);
        QCOMPARE(k.edtKw->text(), kept);
        // The 26 letter keys are kept in a list of their own, so the count of ordinary keys stays
        // 12 for both kinds.
        QCOMPARE(k.letterKeys.size(), code ? 26 : 0);
        QCOMPARE(k.keys.size(), 12);
    }

    void letterKeysAppend()
    {
        // The timer must be set before SoftKeypadInput is called, because that call blocks. It
        // fires while the keypad is the active modal widget, which is how the lambda gets hold of
        // it.
        QTimer::singleShot(0, [] {
            auto *k = qobject_cast<TFrmBasePosBillDiscount *>(QApplication::activeModalWidget());
            QVERIFY(k);
            for (QPushButton *b : k->letterKeys)
                if (b->toolTip() == QStringLiteral("Q"))
                    QTest::mouseClick(b, Qt::LeftButton);
            QTest::mouseClick(key(*k, QStringLiteral("00")), Qt::LeftButton);
            QTest::keyClick(k->edtKw, Qt::Key_Enter);
        });
        // The initial "A" is kept and the clicked keys follow it: "A", "Q" and "00" give "AQ00".
        QCOMPARE(TFrmBasePosBillDiscount::SoftKeypadInput(QStringLiteral("A"), nullptr,
                                                          TFrmBasePosBillDiscount::Kind::Code),
                 QStringLiteral("AQ00"));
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
        // An empty confirmation reports message 1078, leaves ResultOk false and keeps the keypad
        // open.
        QCOMPARE(rec.messages, QStringList{QStringLiteral("1078")});
        QVERIFY(!k.ResultOk);
        QVERIFY(k.isVisible());
        // Return in the edit takes the same path as the button, hence a second message and a form
        // that is still visible.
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
        // Leaving with Esc gives an empty result, neither the initial "12" nor the "1200" reached
        // by the click before it.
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
