/*
 * Exercises text lookup in ini files and the message dialog that shows such texts. Each test first
 * creates a TestAppDir and prepares its files there, then checks both the answer and what the call
 * left on disk. The dialog is modal, so its tests queue a callback with onNextModal before opening
 * it; the callback inspects and closes the window, and the blocked call then returns the result to
 * compare.
 */
#include "ZqTest.h"
#include "WindowDriving.h"
#include "TestAppDir.h"

#include "IniFile.h"
#include "MessageDialog.h"
#include "Messages.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

using zq::core::MessageDialog;
using zq::core::Messages;

using zqtest::onNextModal;

// A slot ending in _data fills the table for the slot of the same name without the suffix, which
// Qt Test then runs once per row.
class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void languageText_data();
    void languageText();
    void readIniValue_neverWrites();
    void readIniWithDefault_writesMissingKey();
    void writeIniIfMissing_data();
    void writeIniIfMissing();
    void showMessage_unknownIdWritesItselfBack();
    void showMessage_textFromFile();
    void showMessage_result_data();
    void showMessage_result();
};

void TestMessages::languageText_data()
{
    QTest::addColumn<QByteArray>("file");      // language.ini before; empty = no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("storedAfter");  // value of [section] key afterwards; null = not there

    QTest::newRow("known id") << QByteArray("[china]\n1029=保存成功！\n") << "china" << "1029"
                              << QString("保存成功！") << QString("保存成功！");
    // The file says [China] while the lookup asks for china: sections match regardless of case.
    QTest::newRow("key case-insensitive section") << QByteArray("[China]\n1029=保存成功！\n") << "china"
                                                  << "1029" << QString("保存成功！") << QString("保存成功！");
    // An unknown id is answered with the id itself, and the same text is stored under it, so the
    // file gains the entry 1064=1064.
    QTest::newRow("missing id in empty file") << QByteArray() << "china" << "1064" << QString("1064")
                                              << QString("1064");
    QTest::newRow("missing id beside others") << QByteArray("[china]\n1029=保存成功！\n") << "china" << "2001"
                                              << QString("2001") << QString("2001");
    // Without a key or a section there is no place to store anything, so a fixed text comes back.
    // The null string in the last column tells the test to expect no write.
    QTest::newRow("empty key") << QByteArray() << "china" << "" << QString("没有对应ID值") << QString();
    QTest::newRow("empty section") << QByteArray() << "" << "1064" << QString("没有对应ID值") << QString();
}

void TestMessages::languageText()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(QString, storedAfter);

    zqtest::TestAppDir dir;
    // An empty column creates no file, so the row named after an empty file really starts with
    // language.ini absent.
    if (!file.isEmpty())
        dir.writeFile("language.ini", file);

    QCOMPARE(Messages::getLanguageText(section, key), expected);

    const QString path = dir.file("language.ini");
    // The test is for null, not for empty: only the rows built with QString() take this branch.
    if (storedAfter.isNull()) {
        // Nothing is written for an unanswerable lookup: the file does not even appear.
        QCOMPARE(QFileInfo::exists(path), !file.isEmpty());
        if (!file.isEmpty())
            QCOMPARE(dir.readFile("language.ini"), file);
    } else {
        zq::IniFile ini(path);
        // Presence is checked separately, so that the comparison below cannot pass on an answer
        // given for an absent key.
        QVERIFY(ini.contains(section, key));
        QCOMPARE(ini.value(section, key), storedAfter);
        // Existing entries survive the write-back.
        if (file.contains("1029"))
            QCOMPARE(ini.value("china", "1029"), QString("保存成功！"));
    }
}

// Unlike getLanguageText, this lookup answers a miss with the key and stores nothing. The byte
// comparison at the end covers all the calls made after the file was written.
void TestMessages::readIniValue_neverWrites()
{
    zqtest::TestAppDir dir;
    // Missing file: the key comes back and no file is made.
    QCOMPARE(Messages::readIniValue("Account", "main", "Name"), QString("Name"));
    QVERIFY(!QFileInfo::exists(dir.file("Account.ini")));

    const QByteArray content("[main]\nName=学习库\n");
    dir.writeFile("Account.ini", content);
    // The file is named without its extension: Account is looked up in Account.ini. The next test
    // passes the full name language.cs to readIniWithDefault.
    QCOMPARE(Messages::readIniValue("Account", "main", "Name"), QString("学习库"));
    QCOMPARE(Messages::readIniValue("Account", "main", "Other"), QString("Other"));
    QCOMPARE(Messages::readIniValue("Account", "", "Name"), QString("没有对应ID值"));
    QCOMPARE(dir.readFile("Account.ini"), content);
}

void TestMessages::readIniWithDefault_writesMissingKey()
{
    zqtest::TestAppDir dir;
    dir.writeFile("language.cs", "[FrmX]\ncaption=窗口\n");
    QCOMPARE(Messages::readIniWithDefault("language.cs", "FrmX", "caption"), QString("窗口"));
    QCOMPARE(Messages::readIniWithDefault("language.cs", "FrmX", "lblA"), QString("lblA"));
    zq::IniFile ini(dir.file("language.cs"));
    // Comparing the whole list shows that exactly one key was added and that the existing one was
    // neither lost nor doubled.
    QCOMPARE(ini.keys("FrmX"), QStringList({"caption", "lblA"}));
    QCOMPARE(ini.value("FrmX", "lblA"), QString("lblA"));
    QCOMPARE(ini.value("FrmX", "caption"), QString("窗口"));
}

void TestMessages::writeIniIfMissing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no file") << QByteArray() << "新值";
    QTest::newRow("key missing") << QByteArray("[S]\nother=1\n") << "新值";
    // A key that is there but has an empty value counts as missing and is filled. Only a non-empty
    // value, as in the next row, is kept.
    QTest::newRow("key empty") << QByteArray("[S]\nK=\n") << "新值";
    QTest::newRow("key present") << QByteArray("[S]\nK=旧值\n") << "旧值";
}

void TestMessages::writeIniIfMissing()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    zqtest::TestAppDir dir;
    if (!file.isEmpty())
        dir.writeFile("x.ini", file);
    // The arguments run file, section, value, key. All are texts, so exchanging the last two would
    // still compile and store the key as the value.
    Messages::writeIniIfMissing("x.ini", "S", "新值", "K");
    QCOMPARE(zq::IniFile::read(dir.file("x.ini"), "S", "K"), expected);
    if (file.contains("other"))
        QCOMPARE(zq::IniFile::read(dir.file("x.ini"), "S", "other"), QString("1"));
}

void TestMessages::showMessage_unknownIdWritesItselfBack()
{
    zqtest::TestAppDir dir;
    dir.writeFile("language.ini", "");
    QString shown, title;
    // Both flags start as the opposite of what is expected, so the test fails if the callback
    // never runs.
    bool confirmVisible = true, closeVisible = false;
    // This must be queued before the dialog opens, since showMessageById does not return until the
    // dialog is closed. The findings are copied into locals because the dialog no longer exists
    // after that.
    onNextModal([&](QWidget *dlg) {
        title = dlg->windowTitle();
        shown = dlg->findChild<QLabel *>("lblMsg")->text();
        // Visibility has to be read before the click, as isVisible is false for the children of a
        // closed window.
        confirmVisible = dlg->findChild<QPushButton *>("bsSkinSpeedButton1")->isVisible();
        closeVisible = dlg->findChild<QPushButton *>("sbtClose")->isVisible();
        dlg->findChild<QPushButton *>("sbtClose")->click();
    });
    QCOMPARE(MessageDialog::showMessageById("1064", false), false);
    QCOMPARE(title, QString("信息提示"));
    QCOMPARE(shown, QString("1064"));
    QVERIFY(!confirmVisible);
    QVERIFY(closeVisible);
    zq::IniFile ini(dir.file("language.ini"));
    // Exactly one key is expected: looking the id up for the dialog adds that id and nothing else.
    QCOMPARE(ini.keys("china"), QStringList({"1064"}));
    QCOMPARE(ini.value("china", "1064"), QString("1064"));
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);   // the dialog is released
}

void TestMessages::showMessage_textFromFile()
{
    zqtest::TestAppDir dir;
    const QByteArray content("[china]\n1029=保存成功！\n");
    dir.writeFile("language.ini", content);
    QString shown;
    onNextModal([&](QWidget *dlg) {
        shown = dlg->findChild<QLabel *>("lblMsg")->text();
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    MessageDialog::showMessageById("1029", true);
    QCOMPARE(shown, QString("保存成功！"));
    // A known id leaves the file unchanged byte for byte, even though the lookup can write.
    QCOMPARE(dir.readFile("language.ini"), content);
}

// Pressing the confirm button is the one action that yields true. The exit button and Esc yield
// false whether or not confirming was offered.
void TestMessages::showMessage_result_data()
{
    QTest::addColumn<bool>("withConfirm");
    QTest::addColumn<QString>("action");   // button name, or "esc"
    QTest::addColumn<bool>("expected");

    QTest::newRow("confirm pressed") << true << "bsSkinSpeedButton1" << true;
    QTest::newRow("confirm offered, exit pressed") << true << "sbtClose" << false;
    QTest::newRow("confirm offered, Esc") << true << "esc" << false;
    QTest::newRow("no confirm, exit pressed") << false << "sbtClose" << false;
    QTest::newRow("no confirm, Esc") << false << "esc" << false;
}

void TestMessages::showMessage_result()
{
    QFETCH(bool, withConfirm);
    QFETCH(QString, action);
    QFETCH(bool, expected);
    zqtest::TestAppDir dir;
    bool confirmVisible = false;
    QString focused;
    onNextModal([&](QWidget *dlg) {
        confirmVisible = dlg->findChild<QPushButton *>("bsSkinSpeedButton1")->isVisible();
        // focusWidget names the child that holds the focus or would get it on activation, so the
        // check does not depend on the window being active.
        if (QWidget *f = dlg->focusWidget())
            focused = f->objectName();
        // "esc" is a keyword and not an object name. findChild would return null for it, so it is
        // handled before the button lookup.
        if (action == "esc")
            QTest::keyClick(dlg, Qt::Key_Escape);
        else
            dlg->findChild<QPushButton *>(action)->click();
    });
    // No language.ini is prepared, so the dialog shows the id as its text; only the buttons and
    // the result matter here.
    QCOMPARE(MessageDialog::showMessageById("2002", withConfirm), expected);
    QCOMPARE(confirmVisible, withConfirm);
    // The exit button has the initial focus in every row, also when the confirm button is visible.
    QCOMPARE(focused, QString("sbtClose"));
}

ZQ_TEST_MAIN(TestMessages)
#include "tst_messages.moc"
