// The designer's changes to B_Model: moves that keep the tree a tree, node
// numbers that stay unique, a deletion that takes the module's rights rows in
// one transaction, and exported statements that run any number of times.
#include "Db.h"
#include "DbValues.h"
#include "MenuDesign.h"
#include "ScriptRunner.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTemporaryDir>

using namespace zq;
using namespace zq::core;
using zqtest::intOf;
using zqtest::TestDb;
using O = MenuDesign::Outcome;

// The table columns of type O pass through QVariant, so Outcome has to be known to the meta-type
// system. The macro specialises a Qt template and therefore stands at global scope, outside any
// namespace, with the fully qualified name.
Q_DECLARE_METATYPE(zq::core::MenuDesign::Outcome)

namespace {

// Looks the module up by BID but returns its parent's node number (iNode), not the parent's BID.
// The two differ once a group is renumbered, as childrenFollowARenumberedModule does with module
// 1.
int parentOf(Db &db, int bid)
{
    return intOf(db, "SELECT iParentNode FROM B_Model WHERE BID = ?", {bid});
}

// Loads the full, unfiltered list and picks one row from it, so the tests see a module just as the
// designer does. A failed load or an unknown bid gives a default-constructed Row, not an error.
MenuDesign::Row loadRow(Db &db, int bid)
{
    QList<MenuDesign::Row> rows;
    MenuDesign::load(db, false, &rows);
    for (const auto &r : rows)
        if (r.bid == bid)
            return r;
    return {};
}

} // namespace

// Each test function, and each data row of it, builds its own TestDb, so a change made by one case
// cannot reach the next.
class TestMenuDesign : public QObject {
    Q_OBJECT

private slots:
    // Modules of the installation: 1 "系统" (node 1) holds 1001, 1003, 1004;
    // 2 "营业设置" holds 2001. The fixture puts 1003 under 1001 first, so that
    // 1 has a grandchild.
    void move_data()
    {
        QTest::addColumn<int>("bid");
        QTest::addColumn<int>("target");
        QTest::addColumn<O>("outcome");
        QTest::addColumn<int>("parent");   // iParentNode afterwards
        QTest::newRow("under another group") << 1004 << 2 << O::Ok << 2;
        QTest::newRow("to the top") << 1004 << 0 << O::Ok << 0;
        // A whole group may go below a module: 1004 is not in the subtree of 2, so no loop arises,
        // and the depth is not limited to two levels.
        QTest::newRow("group under a module of another group") << 2 << 1004 << O::Ok << 1004;
        QTest::newRow("onto itself") << 1 << 1 << O::OntoItself << 0;
        QTest::newRow("onto its child") << 1 << 1001 << O::OntoDescendant << 0;
        // With the chain 1, 1001, 1003 in place, this move would close a loop. Comparing the
        // target's direct parent alone would miss it: 1003's parent is 1001, and only the next
        // step up reaches 1.
        QTest::newRow("onto its grandchild") << 1 << 1003 << O::OntoDescendant << 0;
        QTest::newRow("child onto its own child") << 1001 << 1003 << O::OntoDescendant << 1;
        // There is no row whose parent could be read back, so kNoRow tells move() to skip that
        // comparison.
        QTest::newRow("unknown module") << 424242 << 2 << O::NotFound << kNoRow;
        // The parent is still 1 afterwards: a refused move leaves the module where it was.
        QTest::newRow("unknown target") << 1004 << 424242 << O::NotFound << 1;
    }
    void move()
    {
        QFETCH(int, bid);
        QFETCH(int, target);
        QFETCH(O, outcome);
        QFETCH(int, parent);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // This has to come before the move under test: the grandchild row and the row that moves
        // 1001 onto 1003 both depend on it.
        QVERIFY(MenuDesign::move(t.db(), 1003, 1001).ok());
        const MenuDesign::Result r = MenuDesign::move(t.db(), bid, target);
        QCOMPARE(r.outcome, outcome);
        if (parent != kNoRow)
            QCOMPARE(parentOf(t.db(), bid), parent);
        // No data row moves 1003 itself, so its link must survive every case, including those that
        // try to move its parent or grandparent.
        QCOMPARE(parentOf(t.db(), 1003), 1001);
        // Refused moves must close their transaction as well; a depth above 0 here would mean that
        // an early return left one open.
        QCOMPARE(t.db().transactionDepth(), 0);
    }

    // Each row changes one column of a module and names the expected outcome. The value is text,
    // as typed into a grid cell, so numbers have to be parsed by the code under test.
    void saveRow_data()
    {
        QTest::addColumn<int>("bid");        // 0: a new row
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<O>("outcome");
        QTest::newRow("rename") << 1003 << "BMName" << "备份恢复" << O::Ok;
        QTest::newRow("renumber to a free node") << 1003 << "iNode" << "1099" << O::Ok;
        QTest::newRow("renumber to a used node") << 1003 << "iNode" << "1004" << O::DuplicateNode;
        // As a parent, 0 means the top level. A module with node 0 would become the parent of all
        // top-level modules.
        QTest::newRow("renumber to node 0") << 1003 << "iNode" << "0" << O::BadValue;
        QTest::newRow("node not a number") << 1003 << "iNode" << "十" << O::BadValue;
        // Leading digits are not enough: 1003a must be refused, not cut down to 1003.
        QTest::newRow("tag not a number") << 1003 << "Tag" << "1003a" << O::BadValue;
        QTest::newRow("parent is itself") << 1003 << "iParentNode" << "1003" << O::OntoItself;
        // The tree rules of move() hold here too, where the parent is edited as a plain column:
        // 1001 lies under 1, so 1 cannot go under 1001.
        QTest::newRow("group under its module") << 1 << "iParentNode" << "1001" << O::OntoDescendant;
        QTest::newRow("new row, free node") << 0 << "iNode" << "1099" << O::Ok;
        QTest::newRow("new row, used node") << 0 << "iNode" << "1001" << O::DuplicateNode;
    }
    void saveRow()
    {
        QFETCH(int, bid);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(O, outcome);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const int before = intOf(t.db(), "SELECT COUNT(*) FROM B_Model");
        MenuDesign::Row row = bid ? loadRow(t.db(), bid) : MenuDesign::Row{};
        if (!bid) {
            // The node number is left out on purpose; the data row supplies it through the column
            // under test.
            row.values = {{"iParentNode", 1}, {"BMName", QStringLiteral("新模块")}, {"Tag", 1099}, {"isRight", 1}};
        }
        // The copy is taken before the edit, so that after a refused save the stored row can be
        // compared with what it held at first.
        const MenuDesign::Row original = row;
        row.values[column] = value;
        const MenuDesign::Result r = MenuDesign::saveRow(t.db(), &row);
        QCOMPARE(r.outcome, outcome);
        QCOMPARE(t.db().transactionDepth(), 0);
        // A refused save must leave no trace: the row count is the same and, for an existing
        // module, every loaded value too. A refused new row has nothing stored to compare.
        if (outcome != O::Ok) {
            QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_Model"), before);
            if (bid)
                QCOMPARE(loadRow(t.db(), bid).values, original.values);
            return;
        }
        // saveRow() takes the row by pointer and fills in the BID of a new one; the reload below
        // relies on that.
        QVERIFY(row.bid > 0);
        const MenuDesign::Row back = loadRow(t.db(), row.bid);
        // Compared as text because the column may come back as a number: a stored 1099 has to
        // match the typed "1099".
        QCOMPARE(back.values.value(column).toString(), value);
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_Model"), before + (bid ? 0 : 1));
    }

    void childrenFollowARenumberedModule()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const int children = intOf(t.db(), "SELECT COUNT(*) FROM B_Model WHERE iParentNode = 1");
        // Without children the two counts below would agree at 0 and prove nothing.
        QVERIFY(children > 0);
        MenuDesign::Row group = loadRow(t.db(), 1);
        group.values["iNode"] = 11;
        QVERIFY(MenuDesign::saveRow(t.db(), &group).ok());
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_Model WHERE iParentNode = 11"), children);
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_Model WHERE iParentNode = 1"), 0);
        // The group is still found under BID 1, since renumbering changes iNode only, and it stays
        // at the top level.
        QCOMPARE(parentOf(t.db(), 1), 0);
    }

    // Deleting takes the rights rows of groups and operators along; other
    // modules keep theirs.
    void removeTakesRightsAlong()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // The right on 1004 is there to survive; it would catch a deletion that goes by operator
        // instead of by module.
        QVERIFY(t.db().exec("INSERT INTO B_UMRight (U_ID, BID, bBrower) VALUES (5, 1003, 1), (5, 1004, 1)"));
        // Taken after the insert, so the sum over both tables includes the new right on 1004.
        const int otherRights = intOf(t.db(), "SELECT COUNT(*) FROM B_UMRight WHERE BID <> 1003")
                              + intOf(t.db(), "SELECT COUNT(*) FROM B_GMRight WHERE BID <> 1003");
        QVERIFY(MenuDesign::remove(t.db(), 1003).ok());
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_Model WHERE BID = 1003"), 0);
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_UMRight WHERE BID = 1003"), 0);
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_GMRight WHERE BID = 1003"), 0);
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_UMRight WHERE BID <> 1003")
                     + intOf(t.db(), "SELECT COUNT(*) FROM B_GMRight WHERE BID <> 1003"),
                 otherRights);
        QCOMPARE(MenuDesign::remove(t.db(), 1003).outcome, O::NotFound);
    }

    // When the module row cannot go, its rights rows stay too.
    void failedRemoveKeepsRights()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // The trigger lets the deletion from B_Model fail on purpose. SQLite takes the body
        // inline, while PostgreSQL needs a separate trigger function.
        if (t.engine() == Engine::SQLite) {
            QVERIFY(t.db().execRaw("CREATE TRIGGER keep_model BEFORE DELETE ON B_Model "
                                   "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        } else {
            QVERIFY(t.db().execRaw("CREATE FUNCTION keep_model() RETURNS trigger AS "
                                   "$$ BEGIN RAISE EXCEPTION 'kept'; END $$ LANGUAGE plpgsql"));
            QVERIFY(t.db().execRaw("CREATE TRIGGER keep_model BEFORE DELETE ON B_Model "
                                   "FOR EACH ROW EXECUTE FUNCTION keep_model()"));
        }
        const MenuDesign::Result r = MenuDesign::remove(t.db(), 1003);
        QCOMPARE(r.outcome, O::DbError);
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_Model WHERE BID = 1003"), 1);
        // The database starts with one right on 1003 in each of the two tables. Both must still be
        // there, even if they were deleted before the module row and had to be rolled back.
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_UMRight WHERE BID = 1003"), 1);
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_GMRight WHERE BID = 1003"), 1);
    }

    void rightsFilterAndMiRight()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QList<MenuDesign::Row> all, controlled;
        QVERIFY(MenuDesign::load(t.db(), false, &all));
        QVERIFY(MenuDesign::load(t.db(), true, &controlled));
        // Strictly smaller, so at least one module without rights control has to exist; otherwise
        // a filter that does nothing would pass.
        QVERIFY(controlled.size() < all.size());
        for (const auto &r : controlled)
            QCOMPARE(r.values.value("isRight").toInt(), 1);
        for (int i = 1; i < all.size(); ++i)
            QVERIFY(all[i - 1].node() <= all[i].node());

        QVERIFY(MenuDesign::setMiRight(t.db(), 1003, 2046).ok());
        QCOMPARE(intOf(t.db(), "SELECT MiRight FROM B_Model WHERE BID = 1003"), 2046);
        QCOMPARE(MenuDesign::setMiRight(t.db(), 1003, 4096).outcome, O::BadValue);
        // The value 2 is harmless, so that the outcome comes from the unknown module and not from
        // the range check that refuses 4096.
        QCOMPARE(MenuDesign::setMiRight(t.db(), 424242, 2).outcome, O::NotFound);
    }

    // The exported file carries the switches to another installation; the
    // start-up runs it at every start, so a second run changes nothing more.
    void exportedScriptRunsTwice()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // Two modules and one report are switched away from the shipped state, so the script has
        // something to carry over.
        QVERIFY(t.db().exec("UPDATE B_Model SET isMenuShow = 0, isToolBar = 1 WHERE BID IN (1003, 1004)"));
        QVERIFY(MenuDesign::setReportShown(t.db(), 2, false));
        QList<MenuDesign::Row> rows;
        QList<MenuDesign::Report> reports;
        QVERIFY(MenuDesign::load(t.db(), false, &rows));
        QVERIFY(MenuDesign::loadReports(t.db(), &reports));
        QTemporaryDir dir;
        QVERIFY(MenuDesign::writeScript(MenuDesign::menuScriptPath(dir.path()), MenuDesign::menuScript(rows)));
        QVERIFY(MenuDesign::writeScript(MenuDesign::reportScriptPath(dir.path()), MenuDesign::reportScript(reports)));

        // Another installation with the shipped switches.
        TestDb other;
        ZQ_REQUIRE_DB(other);
        for (int run = 0; run < 2; ++run) {
            for (const QString &file : {MenuDesign::menuScriptPath(dir.path()), MenuDesign::reportScriptPath(dir.path())}) {
                const ScriptRunner::Result r = ScriptRunner::runFile(other.db(), file);
                QVERIFY2(r.ok, qPrintable(QStringLiteral("run %1: %2").arg(run).arg(r.error)));
                // An empty script would also run without error, so the number of statements is
                // checked as well.
                QVERIFY(r.statementsRun > 0);
            }
            QCOMPARE(intOf(other.db(), "SELECT COUNT(*) FROM B_Model WHERE isMenuShow = 0"), 2);
            QCOMPARE(intOf(other.db(), "SELECT isToolBar FROM B_Model WHERE BID = 1004"), 1);
            QCOMPARE(intOf(other.db(), "SELECT isShow FROM S_Rep WHERE Aut_ID = 2"), 0);
            // All reports but number 2 are shown; the script must not touch the others. The cast
            // gives both sides of QCOMPARE the same type.
            QCOMPARE(intOf(other.db(), "SELECT COUNT(*) FROM S_Rep WHERE isShow = 1"), int(reports.size()) - 1);
        }
    }

private:
    // Marks "no parent to check" in move_data(). 0 cannot serve for this, as it is the parent of
    // top-level modules.
    static constexpr int kNoRow = -99;
};

ZQ_TEST_MAIN(TestMenuDesign)
#include "tst_db_menudesign.moc"
