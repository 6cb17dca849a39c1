// The browser's data side on a real database: the list with a find condition,
// tree choices (coded, flat, root) with the value a new record gets, quick
// filters, and the cached-update record set.
#include "Browser.h"
#include "CachedRecordSet.h"
#include "MasterFixture.h"
#include "TestDb.h"
#include "ZqTest.h"

using namespace zq::masterdata;
using zqtest::TestDb;

namespace {

// Leaves treeCoded at its default, which the "[01]凉菜" style of node depends on; kitchenTree
// switches it off.
BrowserDescriptor dishBrowser()
{
    BrowserDescriptor d;
    d.table = QStringLiteral("B_ChuPin");
    d.listSelect = QStringLiteral("select * from B_ChuPin");
    d.listOrder = QStringLiteral("C_ID");
    d.treeTable = QStringLiteral("B_ChuPinType");
    d.treeFkField = QStringLiteral("B_ChuPinTypeAut_ID");
    d.treeKeyField = QStringLiteral("ID");
    return d;
}

// Starts from dishBrowser and changes just the tree part, so both descriptors list the same dishes
// and a difference in the result comes from the tree alone.
BrowserDescriptor kitchenTree()
{
    BrowserDescriptor d = dishBrowser();
    d.treeTable = QStringLiteral("B_DepartMentChuPin");
    d.treeCoded = false;
    d.treeFkField = QStringLiteral("B_DepartMentChuPinAut_ID");
    d.treeKeyField = QStringLiteral("DepCName");
    return d;
}

// Reads through the view, so the codes come out after its filters and in its row order.
QStringList codes(const RecordView &v)
{
    QStringList out;
    for (int r = 0; r < v.rowCount(); ++r)
        out << v.value(r, QStringLiteral("C_ID")).toString();
    return out;
}

} // namespace

class TestDbBrowser : public QObject {
    Q_OBJECT
private slots:
    // Covers the path from a find condition to loaded rows: composeList builds the statement from
    // a descriptor, composeListSql from ready SQL, and RecordTable runs either one with its bound
    // values.
    void findConditionIsBound()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        // Pasted into the statement as text, the quote in this name would end the string literal
        // early.
        QVERIFY(t.db().exec("UPDATE B_ChuPin SET C_Name = ? WHERE C_ID = '1001'", {"O'Neil%拍"}));
        RecordTable table;
        // The quote and percent reach the database as a value and find only that row.
        QVERIFY(table.load(t.db(), composeList(dishBrowser(), {true, "C_Name = ?", {"O'Neil%拍"}, {}})));
        QCOMPARE(table.rowCount(), 1);
        // The base statement already ends in ORDER BY, yet the condition has to take effect and
        // the order has to survive: the two materials remain and 9001 comes first.
        QVERIFY(table.load(t.db(), composeListSql("SELECT * FROM B_ChuPin ORDER BY C_ID", {true, "isMertic = ?", {1}, {}})));
        QCOMPARE(table.rowCount(), 2);
        // The column is asked for as "c_id" while the table calls it C_ID: names are matched
        // without regard to case.
        QCOMPARE(table.value(0, "c_id").toString(), QString("9001"));
        // An empty find lists everything again, in code order.
        QVERIFY(table.load(t.db(), composeList(dishBrowser(), {})));
        QCOMPARE(table.rowCount(), 5);
        QCOMPARE(table.value(4, "C_ID").toString(), QString("9002"));
    }

    // Each row gives a node text, the preset a new record should get and the codes left in the
    // list. The preset is written as "cat:" or "kitchen:" plus a hash key, because the real ids
    // are not known until the test has seeded its database.
    void treeChoices_data()
    {
        QTest::addColumn<bool>("kitchens");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("presetOf");   // key of the expected TreeFkValue; "" none
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("root lists all, no preset") << false << "全部" << "" << QStringList{"1001", "1002", "1003", "9001", "9002"};
        // Category codes nest by prefix: 0101 starts with 01, so dish 1002 of category 0101 is
        // listed along with 1001 and 1003.
        QTest::newRow("coded node takes its sub-tree") << false << "[01]凉菜" << "cat:01" << QStringList{"1001", "1002", "1003"};
        QTest::newRow("leaf node") << false << "[0101]拌菜" << "cat:0101" << QStringList{"1002"};
        // An empty list must not cost the preset: a first dish added here still has to land in
        // category 03.
        QTest::newRow("empty category") << false << "[03]酒水" << "cat:03" << QStringList{};
        QTest::newRow("flat node by its Aut_ID") << true << "热菜部" << "kitchen:热菜部" << QStringList{"1003"};
        QTest::newRow("flat root") << true << "全部" << "" << QStringList{"1001", "1002", "1003", "9001", "9002"};
        QTest::newRow("flat name with a quote") << true << "O'Kitchen" << "kitchen:O'Kitchen" << QStringList{};
    }
    // Loads the full dish list once and then narrows it in memory: chooseTreeNode returns a filter
    // for the view and the foreign key value for a new record, and both are checked.
    void treeChoices()
    {
        QFETCH(bool, kitchens);
        QFETCH(QString, node);
        QFETCH(QString, presetOf);
        QFETCH(QStringList, listed);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        // Added after the seed because the row "flat name with a quote" needs it. No dish refers
        // to it, so that row expects an empty list but a real preset id.
        m.kitchen["O'Kitchen"] = t.db().scalar("INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName) VALUES ('K3', ?) RETURNING Aut_ID", {"O'Kitchen"})->toLongLong();
        RecordTable table;
        QVERIFY(table.load(t.db(), composeList(dishBrowser(), {})));
        RecordView view;
        view.setTable(&table);
        const TreeChoice c = chooseTreeNode(t.db(), kitchens ? kitchenTree() : dishBrowser(), node);
        QVERIFY(c.ok);
        view.setFilter(c.filter);
        QCOMPARE(codes(view), listed);
        QString expected;
        // The prefix is cut off by its length, 4 for "cat:" and 8 for "kitchen:", so "cat:0101"
        // looks up "0101". With no prefix, expected stays empty.
        if (presetOf.startsWith("cat:"))
            expected = QString::number(m.cat.value(presetOf.mid(4)));
        else if (presetOf.startsWith("kitchen:"))
            expected = QString::number(m.kitchen.value(presetOf.mid(8)));
        QCOMPARE(c.treeFkValue, expected);
    }

    // A second setFilter call replaces the first, while the text filter is held apart and combined
    // with whichever filter is set.
    void quickFiltersReplaceTheTree()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        RecordTable table;
        QVERIFY(table.load(t.db(), composeList(dishBrowser(), {})));
        RecordView view;
        view.setTable(&table);
        view.setFilter(chooseTreeNode(t.db(), dishBrowser(), "[0101]拌菜").filter);
        view.setFilter({{{"isStore", RowTerm::Flag, {}, {}}}});
        // Were the filters combined, 1002 alone would be left, as the one dish of category 0101.
        // 1003 and 9001 show that the tree choice is gone.
        QCOMPARE(codes(view), (QStringList{"1002", "1003", "9001"}));
        view.setFilter({{{"isTJ", RowTerm::Flag, {}, {}}}});
        QCOMPARE(codes(view), QStringList{"1001"});
        // The find box narrows inside the filter.
        view.setFilter({{{"isMertic", RowTerm::Flag, {}, {}}}});
        view.setTextFilter(findBoxFilter("海", false, true, false));
        // 海 occurs in 拌海蜇 (1002) and 海蜇 (9002), but the flag filter has already dropped 1002 as
        // not a material.
        QCOMPARE(codes(view), QStringList{"9002"});
    }

    // Follows one record set through a refused apply, a corrected one, a cancel and a delete. An
    // edit and two inserts are queued so that a partial write would show.
    void recordSetAppliesTogetherOrNotAtAll()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        const qint64 dish = m.dish["1001"];
        QVERIFY(t.db().exec("INSERT INTO B_ChupinJGWay (B_ChuPinAut_ID, J_ID, JGWay) VALUES (?, '01', '少辣')", {dish}));
        CachedRecordSet ways("B_ChupinJGWay");
        QVERIFY(ways.load(t.db(), "B_ChuPinAut_ID", dish));
        QCOMPARE(ways.count(), 1);
        ways.setValue(0, "JGWay", "微辣");
        ways.append({{"B_ChuPinAut_ID", dish}, {"J_ID", "02"}, {"JGWay", "加蒜"}});
        // JGWay may not be null: the third change makes the database refuse.
        ways.append({{"B_ChuPinAut_ID", dish}, {"J_ID", "03"}, {"JGWay", QVariant()}});
        QString error;
        QVERIFY(!ways.apply(t.db(), &error));
        QVERIFY(!error.isEmpty());
        // The count shows that the valid insert was undone as well, and the next check that the
        // edit to 微辣 was.
        QCOMPARE(mdtest::count(t.db(), "SELECT count(*) FROM B_ChupinJGWay WHERE B_ChuPinAut_ID = ?", {dish}), 1);
        QCOMPARE(t.db().scalar("SELECT JGWay FROM B_ChupinJGWay WHERE B_ChuPinAut_ID = ?", {dish})->toString(), QString("少辣"));
        // The changes are still pending: fix the bad line and apply again.
        QVERIFY(ways.hasPending());
        // One loaded row plus two appended ones; the refused apply dropped none of them.
        QCOMPARE(ways.count(), 3);
        // Row 2 is the appended line with the null. It was not written, so removing it leaves just
        // the edit and the good insert to apply.
        ways.remove(2);
        QVERIFY2(ways.apply(t.db(), &error), qPrintable(error));
        QVERIFY(!ways.hasPending());
        // Row 1 began as an appended line without a key; after a successful apply the set knows
        // the Aut_ID the database gave it.
        QVERIFY(ways.autId(1) > 0);
        QCOMPARE(mdtest::count(t.db(), "SELECT count(*) FROM B_ChupinJGWay WHERE B_ChuPinAut_ID = ? AND JGWay IN ('微辣', '加蒜')", {dish}), 2);
        // Deleting and cancelling.
        ways.remove(0);
        ways.cancel();
        // The removal was pending, so cancel brings the row back without a reload.
        QCOMPARE(ways.count(), 2);
        QVERIFY(!ways.hasPending());
        ways.remove(0);
        QVERIFY(ways.apply(t.db()));
        QCOMPARE(mdtest::count(t.db(), "SELECT count(*) FROM B_ChupinJGWay WHERE B_ChuPinAut_ID = ?", {dish}), 1);
    }

    // Table and column names cannot be bound like values and become part of the SQL text, so load
    // has to refuse names the database does not know.
    void recordSetRefusesUnknownNames()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        CachedRecordSet bad("B_ChuPin; DROP TABLE B_ChuPin");
        QVERIFY(!bad.load(t.db(), "Aut_ID", 1));
        CachedRecordSet set("B_ChuPin");
        QVERIFY(!set.load(t.db(), "NoSuchColumn", 1));
        // A null key is accepted, unlike an unknown column, and the set can then take new rows;
        // append returns the row index that autId needs after the apply.
        QVERIFY(set.load(t.db(), "Aut_ID", QVariant()));
        // A column the table does not have is never written.
        const int row = set.append({{"C_ID", "X1"}, {"C_Name", "新"}, {"Bogus", 1}, {"B_ChuPinTypeAut_ID", 1}});
        QVERIFY(set.apply(t.db()));
        QVERIFY(set.autId(row) > 0);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included below;
// without it the meta-object would be missing at link time.
ZQ_TEST_MAIN(TestDbBrowser)
#include "tst_db_browser.moc"
