// The monitor's command box: what each text asks of the frame and of a bill
// window, settings read with their defaults, and the panel's byte rules for
// table codes.
#include "MonitorBoard.h"
#include "MonitorCommand.h"
#include "MonitorCompletion.h"
#include "MonitorSettings.h"
#include "TestAppDir.h"
#include "ZqTest.h"

using namespace zq::monitor;
using Kind = MonitorCommand::Kind;
using WKind = WindowCommand::Kind;

// Feeds typed texts, table codes, pad entries and settings files to the monitor's parsing and
// settings functions and compares the results, without opening a database. A command goes to
// parseMonitorCommand first; what it returns as WindowCommand is text for parseWindowCommand,
// which also needs the row count and the station kind. Qt Test pairs each _data() method with the
// test of the same name and runs that test once per row, and the enums are declared as metatypes
// so that they can be column types. The settings tests write into a TestAppDir of their own, and
// the file chosen with MonitorSettings::useFile stays chosen until the next call.
Q_DECLARE_METATYPE(MonitorCommand::Kind)
Q_DECLARE_METATYPE(WindowCommand::Kind)
Q_DECLARE_METATYPE(zq::monitor::StationKind)
Q_DECLARE_METATYPE(zq::monitor::PadEntry::Outcome)

class TestCommand : public QObject {
    Q_OBJECT
private slots:
    // Each row gives all three result fields, so a kind that has no number or table code must
    // leave them at 0 and empty.
    void frame_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("tableCode");
        QTest::newRow("empty") << "" << Kind::Nothing << 0 << "";
        QTest::newRow("settings") << "..1" << Kind::Settings << 0 << "";
        QTest::newRow("help") << "..2" << Kind::Help << 0 << "";
        // Only "..1" and "..2" are frame commands here; another text starting with ".." is handed
        // on rather than ignored.
        QTest::newRow("..3 goes to the window") << "..3" << Kind::WindowCommand << 0 << "";
        QTest::newRow("*1") << "*1" << Kind::SelectWindow << 1 << "";
        // The parser does not check the number against the windows that exist: 5 comes through as
        // typed, and the range is left to whoever acts on the command.
        QTest::newRow("*5 names no window") << "*5" << Kind::SelectWindow << 5 << "";
        QTest::newRow("* alone") << "*" << Kind::Ignored << 0 << "";
        QTest::newRow("*x") << "*x" << Kind::Ignored << 0 << "";
        // The number is what follows the first character, wherever the star is.
        QTest::newRow("star later") << "1*" << Kind::Ignored << 0 << "";
        // The star is tested before the slash, so this is no request for table "*2". What follows
        // the first character is "*2", which is no number, and the command is ignored.
        QTest::newRow("star wins over slash") << "/*2" << Kind::Ignored << 0 << "";
        QTest::newRow("table of 2 bytes") << "/A1" << Kind::ShowTable << 0 << "A1";
        QTest::newRow("table of 13 bytes") << "/VIP号包房甲乙" << Kind::ShowTable << 0 << "VIP号包房甲乙";
        // Everything after the slash is kept as typed, quotes and spaces included. The parser
        // neither escapes nor cuts it, so code that uses the table code must treat it as plain
        // data.
        QTest::newRow("table with a quote") << "/A1' OR '1'='1" << Kind::ShowTable << 0 << "A1' OR '1'='1";
        // A missing code is still ShowTable, with an empty tableCode; the parser does not turn it
        // into Ignored.
        QTest::newRow("slash alone") << "/" << Kind::ShowTable << 0 << "";
        QTest::newRow("-3 for the window") << "-3" << Kind::WindowCommand << 0 << "";
        QTest::newRow("-- for the window") << "--" << Kind::WindowCommand << 0 << "";
        QTest::newRow("+x for the window") << "+x" << Kind::WindowCommand << 0 << "";
    }
    void frame()
    {
        QFETCH(QString, text);
        QFETCH(Kind, kind);
        QFETCH(int, number);
        QFETCH(QString, tableCode);
        const MonitorCommand c = parseMonitorCommand(text);
        QCOMPARE(c.kind, kind);
        QCOMPARE(c.number, number);
        QCOMPARE(c.tableCode, tableCode);
    }

    // Rows count from 1, and 0 in the result means that no single row is meant. The rows column is
    // the number of lines the window holds, which bounds what may be named.
    void window_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<StationKind>("station");
        QTest::addColumn<WKind>("kind");
        QTest::addColumn<int>("row");
        const auto floor = StationKind::Floor;
        const auto kitchen = StationKind::Kitchen;
        QTest::newRow("empty") << "" << 3 << floor << WKind::Nothing << 0;
        QTest::newRow("+2") << "+2" << 3 << floor << WKind::SelectRow << 2;
        // Zero is special only after "+": "+0" clears the selection, while "-0" below does
        // nothing, because there is no row 0 to complete.
        QTest::newRow("+0 clears") << "+0" << 3 << floor << WKind::ClearSelection << 0;
        // A row past the end is dropped, not moved to the last one: with 3 lines, 4 gives Nothing
        // and row 0.
        QTest::newRow("+4 of 3") << "+4" << 3 << floor << WKind::Nothing << 0;
        QTest::newRow("+x") << "+x" << 3 << floor << WKind::Nothing << 0;
        QTest::newRow("-1") << "-1" << 3 << floor << WKind::CompleteRow << 1;
        QTest::newRow("-3 last row") << "-3" << 3 << floor << WKind::CompleteRow << 3;
        QTest::newRow("-0") << "-0" << 3 << floor << WKind::Nothing << 0;
        QTest::newRow("-9 of 3") << "-9" << 3 << floor << WKind::Nothing << 0;
        // With no lines even row 1 is out of range, so an empty window cannot complete anything.
        QTest::newRow("-1 of none") << "-1" << 0 << floor << WKind::Nothing << 0;
        QTest::newRow("-x") << "-x" << 3 << floor << WKind::Nothing << 0;
        // Completing everything takes exactly "--". A third dash leaves "--" after the first
        // character, which is no number, so a slip of the key completes nothing.
        QTest::newRow("---") << "---" << 3 << floor << WKind::Nothing << 0;
        QTest::newRow("kitchen -2") << "-2" << 3 << kitchen << WKind::CompleteRow << 2;
        QTest::newRow("-- floor") << "--" << 3 << floor << WKind::CompleteAll << 0;
        // The station kind matters for "--" alone: a kitchen completes single rows, as "-2" above
        // shows, but never the whole bill at once.
        QTest::newRow("-- kitchen does nothing") << "--" << 3 << kitchen << WKind::Nothing << 0;
        QTest::newRow("plain number") << "2" << 3 << floor << WKind::Nothing << 0;
        // "+" is looked for first: "-+2" selects, by what follows the first character.
        QTest::newRow("-+2") << "-+2" << 3 << floor << WKind::SelectRow << 2;
    }
    void window()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QFETCH(StationKind, station);
        QFETCH(WKind, kind);
        QFETCH(int, row);
        const WindowCommand c = parseWindowCommand(text, rows, station);
        QCOMPARE(c.kind, kind);
        QCOMPARE(c.row, row);
    }

    // The panel: no button for codes of two bytes or less; a break after the 12th
    // byte that never cuts a Chinese character in half.
    void tableButtons_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("caption");
        QTest::newRow("1 byte") << "8" << false << "8";
        QTest::newRow("2 bytes") << "A1" << false << "A1";
        // Length is counted with two bytes to a Chinese character, not in characters and not in
        // UTF-8, where this one would take three.
        QTest::newRow("one character, 2 bytes") << "甲" << false << "甲";
        QTest::newRow("3 bytes") << "A12" << true << "A12";
        // Two Chinese characters and eight letters make 4 + 8 = 12 bytes, the longest caption that
        // stays on one line.
        QTest::newRow("12 bytes") << "包房ABCDEFGH" << true << "包房ABCDEFGH";
        QTest::newRow("13 bytes") << "ABCDEFGHIJKLM" << true << "ABCDEFGHIJKL\nM";
        // Eleven letters fill bytes 1 to 11 and the character would take bytes 12 and 13, so the
        // break moves forward to after byte 11.
        QTest::newRow("13 bytes, character across 12") << "ABCDEFGHIJK包" << true << "ABCDEFGHIJK\n包";
        QTest::newRow("Chinese 14 bytes") << "一二三四五六七" << true << "一二三四五六\n七";
    }
    void tableButtons()
    {
        QFETCH(QString, code);
        QFETCH(bool, button);
        QFETCH(QString, caption);
        // The two rules are separate: buttonCaption returns a caption even for a code that gets no
        // button.
        QCOMPARE(MonitorBoard::hasButton(code), button);
        QCOMPARE(MonitorBoard::buttonCaption(code), caption);
    }

    // The quantity pad on "确定": a number above 0 and not above the maximum closes
    // it; anything else keeps it open, a text that is no number with a message.
    void pad_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<PadEntry::Outcome>("outcome");
        QTest::addColumn<QString>("value");
        QTest::newRow("2 of 3") << "2" << "3" << PadEntry::Outcome::Accept << "2";
        QTest::newRow("3 of 3") << "3" << "3" << PadEntry::Outcome::Accept << "3";
        QTest::newRow("4 of 3") << "4" << "3" << PadEntry::Outcome::Stay << "0";
        // The entry is compared with its decimals: rounding 3.0001 to 3 first would let it pass a
        // maximum of 3.
        QTest::newRow("3.0001 of 3") << "3.0001" << "3" << PadEntry::Outcome::Stay << "0";
        QTest::newRow("half") << "0.5" << "3" << PadEntry::Outcome::Accept << "0.5";
        QTest::newRow("0") << "0" << "3" << PadEntry::Outcome::Stay << "0";
        QTest::newRow("00") << "00" << "3" << PadEntry::Outcome::Stay << "0";
        // An empty entry counts as 0 and not as a bad number, so the pad stays open without a
        // message.
        QTest::newRow("empty") << "" << "3" << PadEntry::Outcome::Stay << "0";
        QTest::newRow("two points") << "1.2.3" << "3" << PadEntry::Outcome::NotANumber << "0";
        QTest::newRow("point alone") << "." << "3" << PadEntry::Outcome::NotANumber << "0";
        // A maximum of 0 means no upper limit, so 7 is accepted; taken literally it would refuse
        // every quantity.
        QTest::newRow("no maximum") << "7" << "0" << PadEntry::Outcome::Accept << "7";
    }
    void pad()
    {
        QFETCH(QString, text);
        QFETCH(QString, maximum);
        QFETCH(PadEntry::Outcome, outcome);
        QFETCH(QString, value);
        zqtest::TestAppDir dir;
        dir.copyFromBuild("language.ini");
        // The parse result is dereferenced unchecked, so each maximum and value in the table must
        // be a valid amount.
        const PadEntry e = checkPadEntry(text, *zq::Money::parse(maximum));
        QCOMPARE(e.outcome, outcome);
        QCOMPARE(e.value, *zq::Money::parse(value));
        // Checks both directions: NotANumber must bring a message, and Accept and Stay must not.
        QCOMPARE(e.message.isEmpty(), outcome != PadEntry::Outcome::NotANumber);
    }

    void settingsDefaults()
    {
        zqtest::TestAppDir dir;
        // The folder holds no settings file yet, so loading must still succeed and give a default
        // for each value.
        const MonitorSettings none = MonitorSettings::load(dir.path());
        QCOMPARE(none.refreshTime, 10);
        QCOMPARE(none.kind, StationKind::Floor);
        QVERIFY(!none.print);
        QCOMPARE(none.printRow, 10);
        QVERIFY(!none.printRowStored);
        QVERIFY(none.printPort.isEmpty());

        // RefreshTime=x is no number and falls back to 10, whereas CBPrintRow=0 is a valid stored
        // value and must not be replaced by its default of 10. printRowStored tells a stored row
        // from a defaulted one.
        dir.writeFile("CBSysOption.ini", "[CBSysOption]\nRefreshTime=x\nCBType=1\nCBName=3\nCBCaption=热菜\n"
                                         "CBPrint=TRUE\nCBPrintPort=Com2\nCBPrintRow=0\n");
        const MonitorSettings s = MonitorSettings::load(dir.path());
        QCOMPARE(s.refreshTime, 10);
        QCOMPARE(s.kind, StationKind::Kitchen);
        QCOMPARE(s.department, QString("3"));
        QCOMPARE(s.departmentCaption, QString("热菜"));
        QVERIFY(!s.print);   // only "true"
        QCOMPARE(s.printPort, QString("Com2"));
        QCOMPARE(s.printRow, 0);
        QVERIFY(s.printRowStored);
    }

    // Fills the form one field at a time, since validateSettings reports only the first thing
    // missing: department, then port, then paper size. An empty text means the form is valid.
    void settingsSave()
    {
        zqtest::TestAppDir dir;
        SettingsForm f;
        f.kind = StationKind::Kitchen;
        QCOMPARE(validateSettings(f), QString("所属出品部门不可以为空！"));
        f.department = "2";
        f.departmentCaption = "凉菜";
        // Port and paper size are still empty here, yet the form passes: they are required only
        // once printing is switched on.
        QVERIFY(validateSettings(f).isEmpty());
        f.print = true;
        QCOMPARE(validateSettings(f), QString("打印端口不可以为空！"));
        f.printPort = "LTP2";
        QCOMPARE(validateSettings(f), QString("纸张大小不可以为空！"));
        f.pageSize = "58";
        f.refreshTime = 30;
        f.printRow = 3;
        QVERIFY(validateSettings(f).isEmpty());
        QVERIFY(saveSettings(dir.path(), f));
        const MonitorSettings s = MonitorSettings::load(dir.path());
        QCOMPARE(s.refreshTime, 30);
        QCOMPARE(s.kind, StationKind::Kitchen);
        QCOMPARE(s.department, QString("2"));
        QCOMPARE(s.departmentCaption, QString("凉菜"));
        QVERIFY(s.print);
        QCOMPARE(s.printPort, QString("LTP2"));
        QCOMPARE(s.pageSize, QString("58"));
        QCOMPARE(s.printRow, 3);
        // Reads the raw text, because load accepts only lower-case "true"; saved in another
        // spelling, printing would be off after the next start.
        QCOMPARE(MonitorSettings::read(dir.path(), "CBPrint"), QString("true"));
    }

    void settingsFileFromArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::newRow("none") << QStringList{"Cookboard"} << QString();
        QTest::newRow("separate value") << QStringList{"Cookboard", "--settings", "floor.ini"} << "floor.ini";
        QTest::newRow("joined value") << QStringList{"Cookboard", "--settings=/etc/zq/kitchen.ini"}
                                      << "/etc/zq/kitchen.ini";
        // An option without a value gives an empty name, the same as no option at all, and does
        // not read past the end of the list.
        QTest::newRow("no value") << QStringList{"Cookboard", "--settings"} << QString();
        // The program's own name is never taken for the option.
        QTest::newRow("program name") << QStringList{"--settings=x.ini"} << QString();
    }
    void settingsFileFromArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QCOMPARE(MonitorSettings::fileFromArguments(arguments), file);
    }

    // A kitchen and a floor station on one computer, one program folder: each
    // reads and saves its own file; the other's stays as it was.
    void twoStationsOneFolder()
    {
        zqtest::TestAppDir dir;
        const QByteArray floor = "[CBSysOption]\nCBType=0\nRefreshTime=20\n";
        dir.writeFile("CBSysOption.ini", floor);
        dir.writeFile("CBSysOption-kitchen.ini", "[CBSysOption]\nCBType=1\nCBName=2\n");

        // The choice is static, not tied to an object or folder: filePath, load, read and
        // saveSettings all follow it from here on.
        MonitorSettings::useFile("CBSysOption-kitchen.ini");
        QCOMPARE(MonitorSettings::filePath(dir.path()), dir.file("CBSysOption-kitchen.ini"));
        const MonitorSettings kitchen = MonitorSettings::load(dir.path());
        QCOMPARE(kitchen.kind, StationKind::Kitchen);
        QCOMPARE(kitchen.department, QString("2"));
        SettingsForm f;
        f.kind = StationKind::Kitchen;
        f.department = "3";
        f.refreshTime = 40;
        QVERIFY(saveSettings(dir.path(), f));
        QCOMPARE(MonitorSettings::read(dir.path(), "CBName"), QString("3"));

        // An empty name returns to CBSysOption.ini. It must come before the next load, which would
        // otherwise read the kitchen's file again.
        MonitorSettings::useFile(QString());
        // Compares the file's bytes with what was written at the start, so even a rewrite with
        // equal values but another layout would show.
        QCOMPARE(dir.readFile("CBSysOption.ini"), floor);
        const MonitorSettings floorStation = MonitorSettings::load(dir.path());
        QCOMPARE(floorStation.kind, StationKind::Floor);
        QCOMPARE(floorStation.refreshTime, 20);

        // An absolute path is taken as it is.
        const QString elsewhere = dir.file("other/kb.ini");
        MonitorSettings::useFile(elsewhere);
        // The folder passed in is ignored for an absolute path; only the path is compared, so the
        // file need not exist.
        QCOMPARE(MonitorSettings::filePath(QStringLiteral("/nowhere")), elsewhere);
        // Puts the default file back, so that the choice does not carry over into a test that runs
        // later in the same process.
        MonitorSettings::useFile(QString());
    }
};

ZQ_TEST_MAIN(TestCommand)
#include "tst_command.moc"
