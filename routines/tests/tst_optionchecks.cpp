// Checks of the options editor and the designer's pure routines: what an
// options row, a numbering rule or a shift may hold, the right boxes, the tree
// order and the exported statements.
#include "MenuDesign.h"
#include "SystemOptions.h"
#include "ZqTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zq::core;

namespace {

// A row that passes: both default schemes chosen, nothing else.
QVariantMap validRow()
{
    // Both dates are set as well, because an empty EndDate is expected to give 1561 below. Columns
    // left out here, such as DotNum or OpenBox, must pass unreported, or the "valid" case fails.
    return {{QStringLiteral("disFAAut_ID"), 1}, {QStringLiteral("XFAut_ID"), 1},
            {QStringLiteral("BeginDate"), QDate(2024, 5, 1)}, {QStringLiteral("EndDate"), QDate(2024, 5, 31)}};
}

// Only the node columns and the name are filled; a test that needs flags such as isMenuShow
// inserts them itself. Without a name the node number becomes BMName, so moduleRow(12, 12, 1) is
// called "12".
MenuDesign::Row moduleRow(int bid, int node, int parent, const QString &name = QString())
{
    MenuDesign::Row r;
    r.bid = bid;
    r.values = {{QStringLiteral("iNode"), node}, {QStringLiteral("iParentNode"), parent},
                {QStringLiteral("BMName"), name.isEmpty() ? QString::number(node) : name}};
    return r;
}

} // namespace

// Qt Test calls the private slots by name: a slot ending in _data fills a table, and the slot
// without that ending runs once for each row of it. The column names in addColumn and QFETCH must
// therefore match exactly, type included.
class TestOptionChecks : public QObject {
    Q_OBJECT

private slots:
    // Each case lists only the columns that differ from validRow(). An empty messageId with an
    // empty column means that the row must pass.
    void rowChecks_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("column");

        // Character literals become QString values inside the QVariant, so "1.5" and "3O" reach
        // the check as text, while 120 arrives as an int.
        auto row = [](std::initializer_list<std::pair<const char *, QVariant>> l) {
            QVariantMap m;
            for (const auto &[k, v] : l)
                m.insert(QLatin1String(k), v);
            return m;
        };
        QTest::newRow("valid") << QVariantMap() << "" << "";
        // An invalid QVariant plays the part of an unset column; the next case demands the same
        // answer for the number 0.
        QTest::newRow("no discount scheme") << row({{"disFAAut_ID", QVariant()}}) << "1145" << "disFAAut_ID";
        QTest::newRow("discount scheme 0") << row({{"disFAAut_ID", 0}}) << "1145" << "disFAAut_ID";
        QTest::newRow("no consumption scheme") << row({{"XFAut_ID", QVariant()}}) << "1146" << "XFAut_ID";
        QTest::newRow("both missing: discount first")
            << row({{"disFAAut_ID", QVariant()}, {"XFAut_ID", QVariant()}}) << "1145" << "disFAAut_ID";
        // Cases in pairs pin a limit from both sides: 4 decimals pass and 5 fail, and likewise 120
        // and 121 for refreshTime.
        QTest::newRow("decimals 4") << row({{"DotNum", 4}}) << "" << "";
        QTest::newRow("decimals 5") << row({{"DotNum", 5}}) << "1560" << "DotNum";
        QTest::newRow("refresh 120") << row({{"refreshTime", 120}}) << "" << "";
        QTest::newRow("refresh 121") << row({{"refreshTime", 121}}) << "1560" << "refreshTime";
        QTest::newRow("refresh negative") << row({{"refreshTime", -1}}) << "1560" << "refreshTime";
        // The second character is the letter O. A conversion whose failure went unnoticed would
        // yield 0 instead of the expected 1560.
        QTest::newRow("refresh not a number") << row({{"refreshTime", "3O"}}) << "1560" << "refreshTime";
        QTest::newRow("coupons 11") << row({{"TicketNum", 11}}) << "1560" << "TicketNum";
        QTest::newRow("skin 0") << row({{"Skin", 0}}) << "1560" << "Skin";
        // Hours may have a fraction, so a check by whole-number conversion would wrongly refuse
        // this row.
        QTest::newRow("hours 1.5") << row({{"orderHour", "1.5"}}) << "" << "";
        QTest::newRow("hours text") << row({{"orderHour", "两小时"}}) << "1560" << "orderHour";
        QTest::newRow("period reversed")
            << row({{"BeginDate", QDate(2024, 6, 1)}, {"EndDate", QDate(2024, 5, 31)}}) << "1562" << "EndDate";
        // The column is present but holds a null date. This must give 1561, the missing end, and
        // not 1562, the reversed period.
        QTest::newRow("no period end") << row({{"EndDate", QDate()}}) << "1561" << "EndDate";
        // BoxFile matters only when OpenBox asks for an external program; with any drawer program
        // switched off, even a text that is no absolute path passes.
        QTest::newRow("drawer none, any file") << row({{"OpenBox", "无"}, {"BoxFile", "rm -rf"}}) << "" << "";
    }
    void rowChecks()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QString, messageId);
        QFETCH(QString, column);
        QVariantMap row = validRow();
        // insert() replaces the value of a key that exists, so a case can both overwrite a valid
        // column and add a new one.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            row.insert(it.key(), it.value());
        const SystemOptions::Problem p = SystemOptions::checkRow(row);
        QCOMPARE(p.messageId, messageId);
        QCOMPARE(p.column, column);
    }

    // The drawer program must be an executable file named by an absolute path.
    void drawerProgram_data()
    {
        QTest::addColumn<QString>("file");   // "@" stands for the temporary folder
        QTest::addColumn<bool>("accepted");
        QTest::newRow("executable") << "@/drawer.sh" << true;
        QTest::newRow("not executable") << "@/drawer.txt" << false;
        QTest::newRow("missing") << "@/nothing" << false;
        QTest::newRow("a folder") << "@" << false;
        QTest::newRow("relative") << "drawer.sh" << false;
        QTest::newRow("empty") << "" << false;
    }
    // Every case gets its own folder with both files in it, and QTemporaryDir removes them when
    // the function returns, also after a failed check.
    void drawerProgram()
    {
        QFETCH(QString, file);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        QFile exe(dir.filePath(QStringLiteral("drawer.sh")));
        QVERIFY(exe.open(QIODevice::WriteOnly));
        exe.write("#!/bin/sh\n");
        exe.close();
        // The execute permission is given to drawer.sh and withheld from drawer.txt, which is what
        // the first two cases compare.
        QVERIFY(exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile text(dir.filePath(QStringLiteral("drawer.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.close();
        QVERIFY(text.setPermissions(QFile::ReadOwner | QFile::WriteOwner));

        QVariantMap row = validRow();
        row.insert(QStringLiteral("OpenBox"), QStringLiteral("外部程序"));
        // "@/drawer.sh" becomes the full path inside the temporary folder. "drawer.sh" has no "@"
        // and stays relative, so it must be refused although a file of that name was just made.
        row.insert(QStringLiteral("BoxFile"), QString(file).replace(QLatin1Char('@'), dir.path()));
        const SystemOptions::Problem p = SystemOptions::checkRow(row);
        QCOMPARE(p.ok(), accepted);
        if (!accepted) {
            QCOMPARE(p.messageId, QStringLiteral("1563"));
            QCOMPARE(p.column, QStringLiteral("BoxFile"));
        }
    }

    void times_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("time");   // "" = refused
        QTest::newRow("morning") << "08:30" << "08:30";
        QTest::newRow("last minute") << "23:59" << "23:59";
        QTest::newRow("midnight") << "00:00" << "00:00";
        QTest::newRow("blanks around") << " 07:05 " << "07:05";
        // The hour runs from 00 to 23, so the end of a day cannot be written as 24:00; "23:59" is
        // the latest time accepted.
        QTest::newRow("hour 24") << "24:00" << "";
        QTest::newRow("minute 60") << "08:60" << "";
        QTest::newRow("one hour digit") << "8:30" << "";
        QTest::newRow("no colon") << "0830" << "";
        QTest::newRow("seconds") << "08:30:00" << "";
        QTest::newRow("empty") << "" << "";
    }
    void times()
    {
        QFETCH(QString, text);
        QFETCH(QString, time);
        const auto t = SystemOptions::parseTime(text);
        // A refused text gives no time and is turned into a null QString, which compares equal to
        // the "" in the table.
        QCOMPARE(t ? t->toString(QStringLiteral("HH:mm")) : QString(), time);
    }

    void shiftAndRuleChecks()
    {
        // The same shift is changed step by step. Each fault is taken out before the next goes in,
        // so that a check cannot stop at an earlier one.
        SystemOptions::Shift s{0, QStringLiteral("当天"), QStringLiteral("01"), QStringLiteral("午市"),
                               QStringLiteral("10:30"), QStringLiteral("14:00"), QString(), QString()};
        QVERIFY(SystemOptions::checkShift(s).ok());   // expected arrival may stay empty
        s.order = QStringLiteral("11");
        QCOMPARE(SystemOptions::checkShift(s).column, QStringLiteral("OrderDate"));
        // The order is emptied, not set back to "01"; an empty order must not be reported ahead of
        // the bad end time.
        s.order.clear();
        s.end = QStringLiteral("2pm");
        QCOMPARE(SystemOptions::checkShift(s).messageId, QStringLiteral("1567"));
        s.end = QStringLiteral("14:00");
        // A name made of blanks counts as no name.
        s.name = QStringLiteral("  ");
        QCOMPARE(SystemOptions::checkShift(s).messageId, QStringLiteral("1566"));

        // Only the caption is set, so this also requires the default length and lastId of a Rule
        // to be acceptable.
        SystemOptions::Rule r;
        r.caption = QStringLiteral("消费单");
        QVERIFY(SystemOptions::checkRule(r).ok());
        r.length = 0;
        QCOMPARE(SystemOptions::checkRule(r).messageId, QStringLiteral("1564"));
        // The length must be valid again here, or 1564 could hide the 1565 expected for the
        // negative lastId.
        r.length = 4;
        r.lastId = -1;
        QCOMPARE(SystemOptions::checkRule(r).messageId, QStringLiteral("1565"));
    }

    // miRight stores refusals: box i, counted from 0, owns bit i + 1, and the bit is set when the
    // box is not ticked. Bit 0 stays unused, so ten empty boxes give 2 + 4 + ... + 1024 = 2046,
    // and ticking only box 1 takes away its 4, leaving 2042.
    void rightBoxes_data()
    {
        QTest::addColumn<QList<bool>>("ticked");
        QTest::addColumn<int>("miRight");
        // Round brackets make ten equal entries; braces would be read as a list of the two values.
        const QList<bool> all(10, true), none(10, false);
        QList<bool> noAdd = all, noExec = all, onlySave = none;
        noAdd[0] = false;
        noExec[9] = false;
        onlySave[1] = true;
        QTest::newRow("all ticked") << all << 0;
        QTest::newRow("none ticked") << none << 2046;
        QTest::newRow("add not ticked") << noAdd << 2;
        QTest::newRow("execute not ticked") << noExec << 1024;
        QTest::newRow("only save ticked") << onlySave << 2046 - 4;
    }
    void rightBoxes()
    {
        QFETCH(QList<bool>, ticked);
        QFETCH(int, miRight);
        QCOMPARE(MenuDesign::miRightFromBoxes(ticked), miRight);
        // The way back is checked with the same pair, so the two functions must stay exact
        // inverses for ten boxes.
        QCOMPARE(MenuDesign::boxesFromMiRight(miRight), ticked);
    }

    // Rows are placed in the order (iParentNode, iNode): a row whose parent
    // node sorts after it finds no parent yet and stays at the top.
    void treeOrder()
    {
        // Sorted by (parent, node) the rows come as 1, 11, 70, 50, 60. Row 70 is listed last but
        // sorts right after its parent 11, so the input order must not decide.
        const QList<MenuDesign::Row> rows = {moduleRow(1, 1, 0, "系统"), moduleRow(11, 11, 1, "参数"),
                                             moduleRow(50, 50, 60, "孤儿"), moduleRow(60, 60, 99, "无父"),
                                             moduleRow(70, 70, 11, "深层")};
        const QList<MenuDesign::TreeNode> tree = MenuDesign::buildTree(rows);
        QHash<int, int> parentBid;
        // parent is an index into the tree list, negative at the top. It is translated to a bid to
        // make the checks independent of positions; 0 stands for the top, as no row here has that
        // bid.
        for (const auto &n : tree)
            parentBid.insert(n.bid, n.parent < 0 ? 0 : tree[n.parent].bid);
        QCOMPARE(parentBid.value(1), 0);
        QCOMPARE(parentBid.value(11), 1);
        QCOMPARE(parentBid.value(70), 11);
        QCOMPARE(parentBid.value(50), 0);   // 60 is placed after it (parent 99 > 60)
        QCOMPARE(parentBid.value(60), 0);   // no node 99
    }

    void narrowedList()
    {
        // Row 13 hangs under 11 and row 2 is a second top module; both must be left out for node
        // 1.
        const QList<MenuDesign::Row> rows = {moduleRow(1, 1, 0), moduleRow(11, 11, 1), moduleRow(12, 12, 1),
                                             moduleRow(13, 13, 11), moduleRow(2, 2, 0)};
        QList<int> bids;
        for (const auto &r : MenuDesign::filterByNode(rows, 1))
            bids << r.bid;
        QCOMPARE(bids, (QList<int>{1, 11, 12}));   // the module and its children, not grandchildren
    }

    void scriptText()
    {
        MenuDesign::Row r = moduleRow(1003, 1003, 1);
        r.values.insert(QStringLiteral("isMenuShow"), 1);
        r.values.insert(QStringLiteral("isRight"), 0);
        r.values.insert(QStringLiteral("isToolBar"), 1);
        r.values.insert(QStringLiteral("isNav"), 0);
        // The whole statement is compared, so column order, spacing and the closing semicolon are
        // fixed, and the row is addressed by its bid.
        QCOMPARE(MenuDesign::menuScript({r}),
                 QStringList{"UPDATE B_Model SET isMenuShow=1, isRight=0, isToolBar=1, isNav=0 WHERE BID=1003;"});
        // The text "x" does not enter the statement; only the id and the flag do, with false
        // written as 0.
        QCOMPARE(MenuDesign::reportScript({{7, QStringLiteral("x"), false}}),
                 QStringList{"UPDATE S_Rep SET isShow=0 WHERE Aut_ID=7;"});
    }

    // A script is written whole: the new text replaces the old, no temporary
    // file stays behind.
    void scriptFileReplaced()
    {
        QTemporaryDir dir;
        const QString path = MenuDesign::menuScriptPath(dir.path());
        QVERIFY(MenuDesign::writeScript(path, {QStringLiteral("A;"), QStringLiteral("B;")}));
        // The second script is shorter than the first, so a write that did not drop the old
        // content would leave part of it behind.
        QVERIFY(MenuDesign::writeScript(path, {QStringLiteral("C;")}));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("C;\n"));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("Template"))).entryList(QDir::Files), QStringList{"ver0"});

        // A folder in the way: refused with a reason, nothing written.
        QString error;
        // ver0 is a plain file by now, so no file can be created beneath it.
        QVERIFY(!MenuDesign::writeScript(dir.filePath(QStringLiteral("Template/ver0/x")), {QStringLiteral("D;")}, &error));
        QVERIFY(!error.isEmpty());
        // The earlier readAll() left f at its end; without going back, the second read would
        // return nothing.
        QVERIFY(f.seek(0));
        QCOMPARE(f.readAll(), QByteArray("C;\n"));
    }
};

// The Q_OBJECT class lives in a .cpp file, so its moc code has to be included after it; otherwise
// its meta-object is undefined at link time.
ZQ_TEST_MAIN(TestOptionChecks)
#include "tst_optionchecks.moc"
