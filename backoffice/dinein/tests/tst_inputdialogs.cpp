// Pinyin initials, marked parts of a text and the one-line input dialog.
#include "FrmBaseInput.h"
#include "Gbk.h"
#include "InputDialogs.h"
#include "Messenger.h"
#include "Pinyin.h"
#include "RecordingMessenger.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zq::dinein;

namespace {
// Text helpers are checked through tables of inputs and results, and the input dialog through real
// key presses and button clicks. The helper here joins the two GBK bytes of a character into one
// number, lead byte first, so 薛 becomes 0xD1A6; anything that does not encode to two bytes gives
// 0. One messenger serves the whole run and is emptied before each data row, so a recorded message
// belongs to the row being tested.
quint16 gbkCode(const QString &ch)
{
    const QByteArray b = zq::gbk::encode(ch);
    return b.size() == 2 ? quint16((quint8(b[0]) << 8) | quint8(b[1])) : 0;
}
} // namespace

class TestInputDialogs : public QObject {
    Q_OBJECT
    zqtest::RecordingMessenger rec{zqtest::RecordingMessenger::QuestionsAmongMessages};
    // A pointer, so that the directory is made in initTestCase() and removed in cleanupTestCase(),
    // once for all tests.
    zqtest::TestAppDir *dir = nullptr;

private slots:
    void initTestCase()
    {
        dir = new zqtest::TestAppDir;
        zq::core::Messenger::install(&rec);
    }
    void cleanupTestCase()
    {
        zq::core::Messenger::install(nullptr);
        delete dir;
    }
    void init() { rec.reset(); }

    void initials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The gap between the X and Y runs belongs to X.
        QTest::newRow("xue, xue, xue, xun") << "薛学雪寻" << "XXXX";
        QTest::newRow("first of level 1 (啊)") << "啊" << "A";
        QTest::newRow("last of A, first of B (凹 芭)") << "凹芭" << "AB";
        QTest::newRow("last of X, first of Y (驯 压)") << "驯压" << "XY";
        QTest::newRow("last of level 1 (座)") << "座" << "Z";
        // Level 1 of GB2312 is sorted by pinyin, level 2 by radical, so these initials cannot be
        // read off a position between two letters.
        QTest::newRow("level 2 (亍 chù, 丌 jī)") << "亍丌" << "CJ";
        QTest::newRow("GBK extension (丂 kǎo)") << "丂" << "K";
        // Letters and digits stay, but the hyphen is dropped.
        QTest::newRow("ASCII kept, upper-cased") << "a1-B" << "A1B";
        QTest::newRow("mixed") << "王A套餐" << "WATC";
        QTest::newRow("full-width punctuation adds nothing") << "，。" << "";
        QTest::newRow("empty") << "" << "";
    }
    void initials()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Pinyin::initials(text), expected);
    }

    void rangeEdges()
    {
        // Symbols have no initial.
        QVERIFY(Pinyin::initialOfGbk(0xA1A1).isNull());
        // The trail byte 0x89 lies below 0xA1, outside GB2312 but within GBK, and still has to
        // give X.
        QCOMPARE(Pinyin::initialOfGbk(0xD189), QChar(u'X'));
        // Neighbouring codes on either side of the border between X and Y; a limit off by one
        // fails one of the two.
        QCOMPARE(Pinyin::initialOfGbk(0xD1B8), QChar(u'X'));
        QCOMPARE(Pinyin::initialOfGbk(0xD1B9), QChar(u'Y'));
        QCOMPARE(gbkCode(QStringLiteral("薛")), quint16(0xD1A6));
        QCOMPARE(Pinyin::initialOfGbk(0xD7F9), QChar(u'Z'));
        // 0xD7FA..0xD7FE are unassigned in GB2312.
        QVERIFY(Pinyin::initialOfGbk(0xD7FA).isNull());
    }

    void splitMarked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<int>("count");
        QTest::newRow("two parts") << "a[x]b[y]c" << "abc" << "[x][y]" << 2;
        // Outer spaces are trimmed even when nothing is marked.
        QTest::newRow("no marks") << "  plain  " << "plain" << "" << 0;
        // The second [ has no ], so it and the y after it stay outside and just one part is
        // counted.
        QTest::newRow("start without end ends the split") << "a[x]b[y" << "ab[y" << "[x]" << 1;
        QTest::newRow("end mark alone stays outside") << "a]b" << "a]b" << "" << 0;
        QTest::newRow("adjacent parts") << "[少辣][加葱]" << "" << "[少辣][加葱]" << 2;
        QTest::newRow("empty") << "" << "" << "" << 0;
    }
    void splitMarked()
    {
        QFETCH(QString, text);
        QFETCH(QString, outside);
        QFETCH(QString, marked);
        QFETCH(int, count);
        QString t = text;
        // Starts at -1, so a count of 0 must really have been written by the call.
        int n = -1;
        QCOMPARE(InputDialogs::SplitMarkedText(u'[', u']', t, &n), marked);
        // The text is changed in place: the marked parts are returned and t keeps what is left.
        QCOMPARE(t, outside);
        QCOMPARE(n, count);
    }

    void inputOk_data()
    {
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("message");
        QTest::newRow("no maximum takes text") << "0" << "abc" << true << "";
        QTest::newRow("empty is refused") << "0" << "" << false << "1076";
        // The maximum itself is allowed; 5.5 in the next row is the first refusal.
        QTest::newRow("at the maximum") << "5" << "5" << true << "";
        QTest::newRow("above the maximum") << "5" << "5.5" << false << "1081";
        QTest::newRow("text with a maximum") << "5" << "abc" << false << "“abc”不是有效的数值";
        // The typed 3 is a valid number, yet the input is refused because the maximum cannot be
        // read.
        QTest::newRow("maximum not a number") << "x" << "3" << false << "“x”不是有效的数值";
    }
    void inputOk()
    {
        QFETCH(QString, maximum);
        QFETCH(QString, typed);
        QFETCH(bool, confirmed);
        QFETCH(QString, message);
        TFrmBaseInput f;
        // The dialog takes its maximum from the tool tip, and "0" stands for no limit.
        f.setToolTip(maximum);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::keyClicks(f.edtInput, typed);
        QTest::keyClick(f.edtInput, Qt::Key_F4);
        QCOMPARE(f.Confirmed, confirmed);
        QCOMPARE(f.isVisible(), !confirmed);
        // value(0) gives an empty string when nothing was recorded, which matches the empty
        // message of the accepted rows.
        QCOMPARE(rec.messages.value(0), message);
    }

    void digitsReplaceSelection()
    {
        TFrmBaseInput f;
        f.edtInput->setText(QStringLiteral("12.5"));
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // With the whole text selected the first digit replaces 12.5. Later clicks append: 1, then
        // 11, then 1100 after the double zero.
        f.edtInput->selectAll();
        QTest::mouseClick(f.btnDigit[1], Qt::LeftButton);
        QCOMPARE(f.edtInput->text(), QStringLiteral("1"));
        QTest::mouseClick(f.btnDigit[1], Qt::LeftButton);
        QTest::mouseClick(f.btnZeros, Qt::LeftButton);
        QCOMPARE(f.edtInput->text(), QStringLiteral("1100"));
        QTest::mouseClick(f.btnBack, Qt::LeftButton);
        QCOMPARE(f.edtInput->text(), QStringLiteral("110"));
        QTest::keyClick(f.edtInput, Qt::Key_F5);   // empties, stays open
        QCOMPARE(f.edtInput->text(), QString());
        QVERIFY(f.isVisible());
        QTest::keyClicks(f.edtInput, QStringLiteral("7"));
        // Leaving with Escape must not confirm, although a 7 has been typed by then.
        QTest::keyClick(f.edtInput, Qt::Key_Escape);
        QVERIFY(!f.isVisible());
        QVERIFY(!f.Confirmed);
    }
};

ZQ_TEST_MAIN(TestInputDialogs)
#include "tst_inputdialogs.moc"
