// The till's routines without a database: amount texts, marked text, files
// found whatever their case, and the station settings form with PosSet.ini.
#include "CanYinPublic.h"
#include "FrmBasePosSet.h"
#include "IniFile.h"
#include "PosSettings.h"
#include "Skins.h"
#include "TestAppDir.h"
#include "TextFit.h"
#include "TillPaths.h"
#include "ZqTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace zq;
using namespace zq::pos;

// Each slot runs as a test of its own; a slot ending in _data supplies the rows for the slot of
// the same name. The tests that touch files first create a TestAppDir and put there just the files
// they need, so the order of the slots does not matter. Form tests drive the real widgets and then
// read the files back through IniFile.
class TestTillSettings : public QObject {
    Q_OBJECT

private slots:
    void formatAmount_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("12.46 as is") << 0 << "12.46" << "12.46";
        QTest::newRow("12.46 rounded to tenths") << 1 << "12.46" << "12.5";
        QTest::newRow("12.46 cut to tenths") << 2 << "12.46" << "12.4";
        QTest::newRow("12.46 rounded to units") << 3 << "12.46" << "12";
        QTest::newRow("12.46 cut to units") << 4 << "12.46" << "12";
        QTest::newRow("12.56 rounded to units") << 3 << "12.56" << "13";
        QTest::newRow("12 in mode 0") << 0 << "12" << "12";
        QTest::newRow("12 in mode 2") << 2 << "12" << "12";
        // The text loses decimals that are zero: 12.00 gives "12", not "12.00".
        QTest::newRow("12 in mode 4") << 4 << "12.00" << "12";
        QTest::newRow("0") << 1 << "0" << "0";
        QTest::newRow("negative cut toward zero") << 4 << "-12.46" << "-12";
        // A mode outside 0 to 4 gives "0" whatever the amount, rather than the amount unchanged.
        QTest::newRow("unknown mode") << 7 << "12.46" << "0";
    }
    void formatAmount()
    {
        QFETCH(int, mode);
        QFETCH(QString, amount);
        QFETCH(QString, text);
        // Each amount in the table has to be text that Money::parse accepts, because the result is
        // dereferenced without a test.
        QCOMPARE(TCanYinPublic::FormatAmount(mode, *Money::parse(amount)), text);
    }

    void splitMarkedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<int>("count");
        // Without any mark the text still comes back with the blanks at both ends removed.
        QTest::newRow("none") << "  微辣 " << "微辣" << "" << 0;
        // Marked pieces keep their brackets and are joined in the order found, and the text around
        // them closes up.
        QTest::newRow("two marks") << "少盐[加蛋]多葱[去冰]" << "少盐多葱" << "[加蛋][去冰]" << 2;
        // A mark that is never closed runs to the end of the text and counts as one.
        QTest::newRow("open mark") << "少盐[加蛋" << "少盐" << "[加蛋" << 1;
    }
    void splitMarkedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, outside);
        QFETCH(QString, marked);
        QFETCH(int, count);
        QString t = text, m;
        int n = 0;
        // t goes in as the whole text and comes back as the part outside the marks, so the row's
        // own text is copied first.
        TCanYinPublic::SplitMarkedText("[", "]", t, m, n);
        QCOMPARE(t, outside);
        QCOMPARE(m, marked);
        QCOMPARE(n, count);
    }

    void findCaseless()
    {
        zqtest::TestAppDir dir;
        dir.writeFile("kpos/Main.JPG", "x");
        // Both the folder and the file name differ in case from the disk. The result has to carry
        // the spelling on disk, since a case-sensitive file system opens no other.
        QCOMPARE(zq::pos::findCaseless("KPOS/main.jpg"), dir.file("kpos/Main.JPG"));
        QCOMPARE(zq::pos::findCaseless("KPos/MAIN.jpg"), dir.file("kpos/Main.JPG"));
        // A name that matches nothing gives an empty string, not the path that was asked for.
        QVERIFY(zq::pos::findCaseless("KPOS/login.jpg").isEmpty());
    }

    // The shipped file carries every key the form writes, numeric ones as integers.
    void shippedFileIsComplete()
    {
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("PosSet.ini"));
        IniFile ini(dir.file("PosSet.ini"));
        QVERIFY(ini.load());
        for (const QString &key : PosSettings::numericKeys()) {
            bool ok = false;
            // ok turns false for a missing key as well as for text that is no integer, so one
            // check covers both.
            ini.value("KCset", key).toInt(&ok);
            QVERIFY2(ok, qPrintable(key));
        }
        // Presence is enough for the check keys and the names below; their values are not parsed.
        for (const QString &key : PosSettings::checkKeys())
            QVERIFY2(ini.contains("KCset", key), qPrintable(key));
        for (const char *key : {"KCsetTypeHeight", "ADIndex", "ADTime", "ADTitle", "MoneyBoxFile"})
            QVERIFY2(ini.contains("KCset", key), key);
    }

    // Every control goes to its key and comes back; unticked boxes are written
    // "false", so a file without them has them all after one 确定.
    // The form opens at the size its content needs, in every look the till
    // offers: each page shows whole, every tab is in view, and the form fits
    // the smaller screen.
    void formFitsItsContent_data()
    {
        QTest::addColumn<int>("skin");
        // Skins are numbered from 1, so Count itself is the last valid number.
        for (int skin = 1; skin <= zq::core::Skins::Count; ++skin)
            QTest::newRow(qPrintable(QStringLiteral("skin %1").arg(skin))) << skin;
    }
    void formFitsItsContent()
    {
        QFETCH(int, skin);
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("skins"));
        QVERIFY(dir.copyFromBuild("PosSet.ini"));
        zq::core::Skins::apply(skin);
        // The style sheet belongs to the whole application, and a failing QVERIFY leaves the
        // function at once. Clearing it in a destructor keeps the skin out of later tests on every
        // way out. Being declared before the form, it runs after the form is destroyed.
        struct Plain {
            ~Plain() { qApp->setStyleSheet(QString()); }
        } plain;
        TFrmBasePosSet f;
        f.ComboBox2->setCurrentIndex(2);   // the drawer program's path row shown too
        f.show();
        // Sizes and tab positions are settled only once the window is really shown, so the
        // measuring waits for that.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(f.width() <= 1024 && f.height() <= 768);
        QTabBar *tabs = f.PageControl1->tabBar();
        for (int i = 0; i < f.PageControl1->count(); ++i) {
            // A tab that has been scrolled out of the bar has a rectangle outside the bar's own.
            QVERIFY2(tabs->rect().contains(tabs->tabRect(i)), qPrintable(f.PageControl1->tabText(i)));
            f.PageControl1->setCurrentIndex(i);
            // Lets the page just selected be laid out before its texts are measured.
            QApplication::processEvents();
            const QStringList clipped = zqtest::clippedTexts(&f);
            QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        }
    }

    // Saves changed settings through one form, checks the file, then loads them into a second form
    // and leaves that one without saving.
    void roundTrip()
    {
        zqtest::TestAppDir dir;
        // Each panel starts with its own number as colour, so a value written to the wrong panel
        // key would show. Of the check keys only PrintBill is present, and it starts ticked.
        dir.writeFile("PosSet.ini", "[KCset]\ntitle=0\nMoneyBox=0\nprint=0\nKMonitor=0\nKMonitorPort=0\n"
                                    "KCsetButtonWidth=92\nKCsetButtonHeight=88\nKCsetPosIndex=3\n"
                                    "panel1=1\npanel2=2\npanel3=3\npanel4=4\npanel5=5\npanel6=6\npanel7=7\npanel8=8\n"
                                    "panel9=9\npanel10=10\npanel11=11\npanel12=12\nPrintBill=true\n");
        {
            TFrmBasePosSet f;
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            QCOMPARE(f.Edit3->text(), QStringLiteral("3"));
            QVERIFY(f.cbPrintBill->isChecked());
            // The path field shows only while ComboBox2 stands on the drawer program, index 2;
            // MoneyBox=0 hides it.
            QVERIFY(!f.edtpath->isVisible());
            f.ComboBox1->setCurrentIndex(3);
            f.ComboBox2->setCurrentIndex(2);
            QVERIFY(f.edtpath->isVisible());
            f.edtpath->setText("/opt/drawer/open");
            f.ComboBox3->setCurrentIndex(1);
            f.ComboBox4->setCurrentIndex(9);
            f.ComboBox5->setCurrentIndex(2);
            f.Edit1->setValue(120);
            f.Edit2->setValue(70);
            // The station number goes from 3 to 4 by the button, as the field takes no typing.
            QTest::mouseClick(f.UpDown3Up, Qt::LeftButton);
            f.setPanelColour(5, ColourValue::toInt(10, 20, 30));
            f.cbPrintBill->setChecked(false);
            f.bsSkinCheckRadioBox9->setChecked(true);
            f.cbCBLX->setChecked(true);
            // This button writes the file and closes the form; everything set above reaches the
            // disk only here.
            QTest::mouseClick(f.bsSkinSpeedButton1, Qt::LeftButton);
            QVERIFY(!f.isVisible());
        }
        IniFile ini(dir.file("PosSet.ini"));
        QVERIFY(ini.load());
        // Combo boxes are stored as their index, so entry 3 is written as "3".
        QCOMPARE(ini.value("KCset", "title"), QStringLiteral("3"));
        QCOMPARE(ini.value("KCset", "MoneyBox"), QStringLiteral("2"));
        QCOMPARE(ini.value("KCset", "MoneyBoxFile"), QStringLiteral("/opt/drawer/open"));
        QCOMPARE(ini.value("KCset", "KMonitor"), QStringLiteral("9"));
        QCOMPARE(ini.value("KCset", "KMonitorPort"), QStringLiteral("2"));
        QCOMPARE(ini.value("KCset", "KCsetButtonWidth"), QStringLiteral("120"));
        QCOMPARE(ini.value("KCset", "KCsetPosIndex"), QStringLiteral("4"));
        QCOMPARE(ini.value("KCset", "panel5"), QString::number(ColourValue::toInt(10, 20, 30)));
        // A panel that was not touched must keep its old value through the save.
        QCOMPARE(ini.value("KCset", "panel12"), QStringLiteral("12"));
        QCOMPARE(ini.value("KCset", "PrintBill"), QStringLiteral("false"));
        QCOMPARE(ini.value("KCset", "bsSkinCheckRadioBox9"), QStringLiteral("true"));
        QCOMPARE(ini.value("KCset", "CBLX"), QStringLiteral("true"));
        // Boxes that were neither in the file nor clicked must have been written too.
        for (const QString &key : PosSettings::checkKeys())
            QVERIFY2(ini.contains("KCset", key), qPrintable(key));

        // Opened again, the form shows what was saved; 退出 writes nothing.
        const QByteArray saved = dir.readFile("PosSet.ini");
        TFrmBasePosSet f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.ComboBox1->currentIndex(), 3);
        QCOMPARE(f.ComboBox2->currentIndex(), 2);
        QCOMPARE(f.ComboBox4->currentIndex(), 9);
        QCOMPARE(f.Edit1->value(), 120);
        QCOMPARE(f.Edit2->value(), 70);
        QCOMPARE(f.panelColour(5), ColourValue::toInt(10, 20, 30));
        QVERIFY(f.cbCBLX->isChecked());
        QVERIFY(!f.cbPrintBill->isChecked());
        // These two changes are made so that a save on leaving would alter the file and fail the
        // byte comparison below.
        f.cbCBLX->setChecked(false);
        f.ComboBox1->setCurrentIndex(0);
        QTest::mouseClick(f.sbtClose, Qt::LeftButton);
        QCOMPARE(dir.readFile("PosSet.ini"), saved);
    }

    // The station number moves only by its buttons, from 0 to 100.
    void stationNumberBounds()
    {
        zqtest::TestAppDir dir;
        // Starting at 99, the first click up reaches 100 and the second has to leave it there.
        dir.writeFile("PosSet.ini", "[KCset]\nKCsetPosIndex=99\n");
        TFrmBasePosSet f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(f.Edit3->isReadOnly());
        QTest::mouseClick(f.UpDown3Up, Qt::LeftButton);
        QTest::mouseClick(f.UpDown3Up, Qt::LeftButton);
        QCOMPARE(f.Edit3->text(), QStringLiteral("100"));
        // Read-only stops typing but not setText, which brings the field to the lower end without
        // a hundred clicks.
        f.Edit3->setText("0");
        QTest::mouseClick(f.UpDown3Down, Qt::LeftButton);
        QCOMPARE(f.Edit3->text(), QStringLiteral("0"));
    }

    // A missing or non-integer numeric key takes its default and leaves a line
    // in the error log; the form still fills every control.
    void badNumericKeys()
    {
        zqtest::TestAppDir dir;
        // The section and KMONITOR are written in another case than the form uses, and most
        // numeric keys are absent.
        dir.writeFile("PosSet.ini", "[kcset]\nKMONITOR=abc\nprint=1\nCBLX=true\n");
        TFrmBasePosSet f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // "abc" is no integer, so KMonitor falls back to 0 and the first entry is selected.
        QCOMPARE(f.ComboBox4->currentIndex(), 0);
        QCOMPARE(f.ComboBox3->currentIndex(), 1);   // key names whatever their case
        QCOMPARE(f.Edit1->value(), 92);
        QCOMPARE(f.Edit2->value(), 88);
        QVERIFY(f.cbCBLX->isChecked());             // filled after the failed keys
        // The error log is itself an ini file: each message is the value of a key in the log
        // section, so the values are gathered and searched as one text.
        IniFile log(dir.file("errorlog.ini"));
        QVERIFY(log.load());
        const QStringList keys = log.keys(PosSettings::logSection());
        QStringList lines;
        for (const QString &k : keys)
            lines << log.value(PosSettings::logSection(), k);
        QVERIFY(lines.join('\n').contains("KMonitor: \"abc\" is not an integer, 0 used"));
        QVERIFY(lines.join('\n').contains("KCsetButtonWidth is missing, 92 used"));
        // print was present and valid, so it may leave no message. The search is case-sensitive,
        // so a name such as PrintBill would not match.
        QVERIFY(!lines.join('\n').contains("print"));
    }
};

// The Q_OBJECT class is declared in a .cpp file, so its moc output has to be included after it.
ZQ_TEST_MAIN(TestTillSettings)
#include "tst_tillsettings.moc"
