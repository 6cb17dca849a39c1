/*
 * Checks how flat rows of code and name become a category tree, and how that tree is then used to
 * filter, delete and edit categories. The database-free cases compare their results as text, with
 * the shape overloads turning a tree into one line. The database cases each make their own TestDb,
 * and all but the last fill it through seed with five B_ChuPinType rows, which is the base of the
 * row counts. Messages and questions shown to the user land in rec, and rec.answer decides how a
 * question is answered.
 */
#include "CategoryTree.h"
#include "CategoryTreeView.h"
#include "EditLaunchers.h"
#include "FrmBaseTypeContent.h"
#include "Messenger.h"
#include "MessengerTest.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTreeWidget>

using namespace zq;
using namespace zq::core;
using zqtest::TestDb;

namespace {

// "a(b,c),d": node texts with their children in brackets.
QString shape(const QList<CategoryTree::Node> &nodes)
{
    // Texts go in unescaped, so a name with a comma or a round bracket would make the result
    // ambiguous; the test names avoid both.
    QStringList parts;
    for (const CategoryTree::Node &n : nodes)
        parts << (n.children.isEmpty() ? n.text : n.text + '(' + shape(n.children) + ')');
    return parts.join(',');
}

// Reads column 0 of the item and, by recursion, of its descendants, so a filled widget compares in
// the same notation as a node list.
QString shape(const QTreeWidgetItem *item)
{
    QStringList kids;
    for (int i = 0; i < item->childCount(); ++i)
        kids << shape(item->child(i));
    return kids.isEmpty() ? item->text(0) : item->text(0) + '(' + kids.join(',') + ')';
}

// The top level includes the 全部 item that fill puts first, which is why expected strings for a
// widget start with it and those for buildNodes do not.
QString shape(const QTreeWidget &tree)
{
    QStringList parts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        parts << shape(tree.topLevelItem(i));
    return parts.join(',');
}

// "02 0101" gives the rows {02, n02} and {0101, n0101}. The input order is kept so that a case can
// hand over unsorted rows, and skipping empty parts makes "" give no rows instead of one row with
// an empty code.
QList<CategoryTree::Row> rowsOf(const QString &codes)
{
    QList<CategoryTree::Row> rows;
    for (const QString &code : codes.split(' ', Qt::SkipEmptyParts))
        rows << CategoryTree::Row{code, 'n' + code};
    return rows;
}

// Gives the generated Aut_ID, or -1 when the insert fails or returns no row. seed ignores this
// result, so a failed insert there shows only in a later comparison.
qint64 addCategory(Db &db, const QString &code, const QString &name)
{
    QSqlQuery q;
    if (!db.exec("INSERT INTO B_ChuPinType (ID, TName) VALUES (?, ?) RETURNING Aut_ID", {code, name}, &q) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// No value from the query becomes -1, which no real count can equal, so it cannot pass for "0
// rows".
int count(Db &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).value_or(QVariant(-1)).toInt();
}

} // namespace

// Qt Test runs a slot once for each row of its _data partner, so deleteCategory gets a newly
// seeded database for every case.
class TestCategoryTree : public zqtest::MessengerTest {
    Q_OBJECT

    // 01 Hot dishes > 0101 Soups > 010101 Clear soups; 02 Drinks; 0_ a code with a LIKE wildcard.
    static void seed(TestDb &t)
    {
        // Inserted out of code order on purpose: a tree that followed insertion order or Aut_ID
        // would not match the expected shapes.
        addCategory(t.db(), "02", "酒水");
        addCategory(t.db(), "010101", "清汤");
        addCategory(t.db(), "01", "热菜");
        addCategory(t.db(), "0101", "汤类");
        addCategory(t.db(), "0_", "特殊");
    }

private slots:
    void buildNodes_data()
    {
        QTest::addColumn<QString>("codes");
        QTest::addColumn<bool>("hierarchical");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no rows") << "" << true << "";
        QTest::newRow("child under parent, sibling beside")
            << "01 0101 02" << true << "[01]n01([0101]n0101),[02]n02";
        // Same expected tree as the row above, because the order of the input must not matter.
        QTest::newRow("input out of order") << "02 0101 01" << true << "[01]n01([0101]n0101),[02]n02";
        QTest::newRow("levels 2/4/6/8")
            << "01 0101 010101 01010101" << true << "[01]n01([0101]n0101([010101]n010101([01010101]n01010101)))";
        // 0101 is absent, so 010101 goes to 01, the longest of its prefixes that exists.
        QTest::newRow("missing level hangs under nearest ancestor")
            << "01 010101" << true << "[01]n01([010101]n010101)";
        // 0201 is absent, so 020101 goes to 02. That its last four digits equal the existing code
        // 0101 must not pull it into that branch.
        QTest::newRow("orphan never joins another branch")
            << "01 0101 02 020101" << true << "[01]n01([0101]n0101),[02]n02([020101]n020101)";
        // Neither 03 nor any other prefix of 0301 exists, and the row must still appear, not be
        // dropped.
        QTest::newRow("orphan without ancestor is top level") << "01 0301" << true << "[01]n01,[0301]n0301";
        // 01 is the only ancestor present, so the long code hangs directly below it, however many
        // levels lie between.
        QTest::newRow("deep codes beyond nine levels")
            << "01 0101010101010101010101" << true << "[01]n01([0101010101010101010101]n0101010101010101010101)";
        // Without hierarchy the node text is the name alone, without the bracketed code, and
        // nothing is nested.
        QTest::newRow("flat: names in code order") << "B A C" << false << "nA,nB,nC";
    }
    void buildNodes()
    {
        QFETCH(QString, codes);
        QFETCH(bool, hierarchical);
        QFETCH(QString, expected);
        QCOMPARE(shape(CategoryTree::buildNodes(rowsOf(codes), hierarchical)), expected);
    }

    void nodeTextCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        // The code is what stands between a leading "[" and the first "]", so brackets later in
        // the name do no harm. Text without a complete pair gives an empty code.
        QTest::newRow("coded") << "[0101]汤类" << "0101";
        QTest::newRow("name holds brackets") << "[01]a[b]" << "01";
        QTest::newRow("flat") << "仓库" << "";
        QTest::newRow("unclosed") << "[01汤" << "";
    }
    void nodeTextCode()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(CategoryTree::codeOfNodeText(text), code);
    }

    void fillTree()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QTreeWidget tree;
        // An empty table still gives the 全部 item.
        QVERIFY(CategoryTreeView::fill(t.db(), &tree, "B_ChuPinType", "ID", "TName", true));
        QCOMPARE(shape(tree), QString("全部"));

        seed(t);
        QString error;
        // Fills the same widget a second time: the old items must be replaced, or 全部 would appear
        // twice.
        QVERIFY2(CategoryTreeView::fill(t.db(), &tree, "B_ChuPinType", "ID", "TName", true, {}, {}, &error), qPrintable(error));
        // 0_ comes after 02 because "_" sorts behind the digits.
        QCOMPARE(shape(tree), QString("全部,[01]热菜([0101]汤类([010101]清汤)),[02]酒水,[0_]特殊"));
        QCOMPARE(CategoryTreeView::tableOf(&tree), QString("B_ChuPinType"));
        // The bare code is kept in UserRole, apart from the displayed text. Index 1 is category
        // 01, since 全部 takes index 0.
        QCOMPARE(tree.topLevelItem(1)->child(0)->data(0, Qt::UserRole).toString(), QString("0101"));

        // The condition carries a placeholder and its value is passed separately. Flat mode lists
        // the names by code: 01, 0101, 010101, 02.
        QVERIFY(CategoryTreeView::fill(t.db(), &tree, "B_ChuPinType", "ID", "TName", false, "ID <> ?", {"0_"}));
        QCOMPARE(shape(tree), QString("全部,热菜,汤类,清汤,酒水"));

        // Names from the caller are checked against the catalogue.
        const QStringList badTables{"B_ChuPinType; DELETE FROM B_ChuPinType", "NoSuchTable", "B_ChuPinType t"};
        for (const QString &bad : badTables)
            QVERIFY(!CategoryTreeView::fill(t.db(), &tree, bad, "ID", "TName", true));
        // Column names are checked as well as table names; an expression is not a column.
        QVERIFY(!CategoryTreeView::fill(t.db(), &tree, "B_ChuPinType", "ID, (SELECT 1)", "TName", true));
        // Still five rows, so the DELETE inside the first bad table name was not run.
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPinType"), 5);
    }

    void subtreeFilter()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        seed(t);
        // Looks up the generated key, so expectations do not depend on its actual value. The code
        // must exist, as the result is dereferenced directly.
        auto idOf = [&](const QString &code) {
            return t.db().scalar("SELECT Aut_ID FROM B_ChuPinType WHERE ID = ?", {code})->toLongLong();
        };
        // The filter covers the node and its whole subtree: 01, 0101 and 010101 give three terms
        // joined by " or ". Both sides are sorted because the order of the terms does not matter.
        const QString f = CategoryTree::codeToAutIdFilter(t.db(), "[01]热菜", "B_ChuPinType");
        QStringList terms = f.split(" or ");
        terms.sort();
        QStringList expected{QString("B_ChuPinTypeAut_ID=%1").arg(idOf("01")),
                             QString("B_ChuPinTypeAut_ID=%1").arg(idOf("0101")),
                             QString("B_ChuPinTypeAut_ID=%1").arg(idOf("010101"))};
        expected.sort();
        QCOMPARE(terms, expected);

        // "_" in a code is a character, not a wildcard: [0_] is not the parent of 01.
        QCOMPARE(CategoryTree::codeToAutIdFilter(t.db(), "[0_]特殊", "B_ChuPinType"),
                 QString("B_ChuPinTypeAut_ID=%1").arg(idOf("0_")));
        // 全部 gives an empty filter, while other text without a code comes back unchanged, as the
        // next check shows.
        QCOMPARE(CategoryTree::codeToAutIdFilter(t.db(), "全部", "B_ChuPinType"), QString());
        QCOMPARE(CategoryTree::codeToAutIdFilter(t.db(), "仓库一", "B_Store"), QString("仓库一"));
        QCOMPARE(CategoryTree::codeToAutIdFilter(t.db(), "[09]无", "B_ChuPinType"), QString());
        QCOMPARE(CategoryTree::codeToAutIdFilter(t.db(), "[01]x", "B_ChuPinType where 1=1 --"), QString());

        // The last argument picks what is matched: with ID the code in brackets, with TName the
        // text itself. Here 全部 comes back as it is, unlike in the filter.
        QCOMPARE(CategoryTree::treeNodeToAutId(t.db(), "[0101]汤类", "B_ChuPinType", "ID"), QString::number(idOf("0101")));
        QCOMPARE(CategoryTree::treeNodeToAutId(t.db(), "酒水", "B_ChuPinType", "TName"), QString::number(idOf("02")));
        QCOMPARE(CategoryTree::treeNodeToAutId(t.db(), "全部", "B_ChuPinType", "ID"), QString("全部"));
        QCOMPARE(CategoryTree::treeNodeToAutId(t.db(), "[01]热菜", "B_ChuPinType", ""), QString());
        QCOMPARE(CategoryTree::treeNodeToAutId(t.db(), "[0' OR '1'='1]x", "B_ChuPinType", "ID"), QString());
    }

    void deleteCategory_data()
    {
        QTest::addColumn<QString>("code");
        // The enum travels as int, so the test column needs no meta type of its own.
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("left");
        using R = CategoryTree::DeleteResult;
        QTest::newRow("has sub-categories") << "0101" << int(R::HasChildren) << 5;
        QTest::newRow("has dishes") << "02" << int(R::HasItems) << 5;
        QTest::newRow("leaf without dishes") << "010101" << int(R::Deleted) << 4;
        QTest::newRow("unknown code") << "09" << int(R::NotFound) << 5;
        // An empty code is a prefix of every code, so it is refused outright and not merely
        // reported as not found.
        QTest::newRow("empty code") << "" << int(R::Refused) << 5;
    }
    void deleteCategory()
    {
        QFETCH(QString, code);
        QFETCH(int, result);
        QFETCH(int, left);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        seed(t);
        // Dishes refer to a category by Aut_ID, not by code, so the key is looked up before a dish
        // is put under 02.
        const auto drinks = t.db().scalar("SELECT Aut_ID FROM B_ChuPinType WHERE ID = '02'")->toLongLong();
        QVERIFY(t.db().exec("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID) VALUES ('1', '啤酒', ?)", {drinks}));
        QCOMPARE(int(CategoryTree::deleteCategory(t.db(), "B_ChuPinType", code)), result);
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPinType"), left);
    }

    void confirmDelete()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        seed(t);
        // Refused before asking.
        QVERIFY(!CategoryTree::confirmDeleteById(t.db(), "B_ChuPinType", "01"));
        QCOMPARE(rec.confirmations.size(), 0);
        QCOMPARE(rec.messages, QStringList{"有下级类别不可以删除！"});

        // Answering no must return false and keep the row, although nothing else stands in the way
        // of deleting it.
        rec.answer = false;
        QVERIFY(!CategoryTree::confirmDeleteById(t.db(), "B_ChuPinType", "010101"));
        QCOMPARE(rec.confirmations, QStringList{"是否要删除所选择的数据，请确认！"});
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPinType WHERE ID = '010101'"), 1);

        rec.answer = true;
        QVERIFY(CategoryTree::confirmDeleteById(t.db(), "B_ChuPinType", "010101"));
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPinType WHERE ID = '010101'"), 0);

        // Items of a registered item table count too.
        QVERIFY(t.db().execRaw(t.db().dialect().expandDdl(
            "CREATE TABLE T_Gift (Aut_ID %IDENTITY%, T_CatAut_ID INTEGER)")));
        QVERIFY(t.db().execRaw(t.db().dialect().expandDdl(
            "CREATE TABLE T_Cat (Aut_ID %IDENTITY%, ID VARCHAR(20), TName VARCHAR(50))")));
        QVERIFY(t.db().exec("INSERT INTO T_Cat (ID, TName) VALUES ('01', 'a')"));
        // T_Cat holds a single row, so this adds one gift that points to it without knowing the
        // key.
        QVERIFY(t.db().exec("INSERT INTO T_Gift (T_CatAut_ID) SELECT Aut_ID FROM T_Cat"));
        CategoryTree::registerItemTable("T_Cat", "T_Gift", "T_CatAut_ID");
        // rec.answer is still true here, so the refusal comes from the linked gift and not from
        // the answer.
        rec.messages.clear();
        QVERIFY(!CategoryTree::confirmDeleteById(t.db(), "T_Cat", "01"));
        QCOMPARE(rec.messages, QStringList{"有数据关联不可以删除！"});
    }

    // The category editor: the columns dit_Base shows, the checks on save, the tree refilled.
    void categoryEditor()
    {
        zqtest::TestAppDir app;
        TestDb t;
        ZQ_REQUIRE_DB(t);
        seed(t);
        QTreeWidget tree;
        QVERIFY(CategoryTreeView::fill(t.db(), &tree, "B_ChuPinType", "ID", "TName", true));

        TFrmBaseTypeContent f(t.db());
        // The constructor knows only the database, so these are set before show(), after which
        // columns and rows are expected to be loaded.
        f.CategoryTree = &tree;
        f.CategoryTable = "B_ChuPinType";
        f.IsNewNode = true;
        f.show();
        QCOMPARE(f.Fields, (QStringList{"ID", "TName", "CBOrder", "isMertic"}));
        QCOMPARE(f.Grid->horizontalHeaderItem(0)->text(), QString("编号"));
        const int row = f.Grid->rowCount() - 1;
        QCOMPARE(row, 5);   // every row, then the new one

        struct Case {
            QString code, name, message;
        };
        // One broken rule per case: empty code, three-character code, name of only a blank, code
        // already in use.
        const QList<Case> refused{
            {"", "凉菜", "编号 内容不能为空!"},
            {"030", "凉菜", "编号长度应该是2，4，6，8 偶数位！"},
            {"03", " ", "名称 内容不能为空!"},
            {"02", "凉菜", "编号已存在！"},
        };
        // Both cells are written each time, so nothing is left over from the case before. A
        // refusal gives exactly one message, keeps the form open and stores nothing.
        for (const Case &c : refused) {
            rec.messages.clear();
            f.Grid->item(row, 0)->setText(c.code);
            f.Grid->item(row, 1)->setText(c.name);
            QTest::mouseClick(f.bsSkinButton1, Qt::LeftButton);
            QCOMPARE(rec.messages, QStringList{c.message});
            QVERIFY(f.isVisible());
            QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPinType"), 5);
        }

        // An edit of an existing row and the new row are saved together.
        f.Grid->item(row, 0)->setText("0102");
        f.Grid->item(row, 1)->setText("凉菜");
        f.Grid->item(0, 1)->setText("热菜类");   // row of code 01
        rec.messages.clear();
        // With RB checked the form stays open after saving and offers the next empty row.
        f.RB->setChecked(true);
        QTest::mouseClick(f.bsSkinButton1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.messages.join("; ")));
        QVERIFY(f.isVisible());                       // "连续新增": another new row
        // Five seeded rows, the saved 0102 and the next empty row make 7.
        QCOMPARE(f.Grid->rowCount(), 7);
        // CBOrder was left untouched in the grid and is stored as 0.
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPinType WHERE ID = '0102' AND TName = '凉菜' AND CBOrder = 0"), 1);
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPinType WHERE ID = '01' AND TName = '热菜类'"), 1);
        // The tree handed to the form shows both changes without another call to fill: the new
        // name of 01, and 0102 beside 0101.
        QCOMPARE(shape(tree), QString("全部,[01]热菜类([0101]汤类([010101]清汤),[0102]凉菜),[02]酒水,[0_]特殊"));
        QVERIFY(tree.topLevelItem(1)->isExpanded());
    }

    void categoryEditorSeedsDitBase()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(t.db().execRaw(t.db().dialect().expandDdl(
            "CREATE TABLE T_Cat (Aut_ID %IDENTITY%, ID VARCHAR(20), TName VARCHAR(50), Sort INTEGER NOT NULL DEFAULT 0)")));
        TFrmBaseTypeContent f(t.db());
        f.CategoryTable = "T_Cat";
        f.NodeCode = "01";
        f.show();
        // Seeded from the catalogue, which spells the names its own way (lower case on PostgreSQL).
        QCOMPARE(f.Fields.join(',').toLower(), QString("id,tname,sort"));
        // One row per column of T_Cat. The single hidden one is Aut_ID, the column that Fields
        // leaves out.
        QCOMPARE(count(t.db(), "SELECT count(*) FROM dit_Base WHERE TableName = 'T_Cat'"), 4);
        QCOMPARE(count(t.db(), "SELECT count(*) FROM dit_Base WHERE TableName = 'T_Cat' AND isShow = 0"), 1);
    }
};

// The .moc include has to follow the class, because a Q_OBJECT class defined in a .cpp needs its
// generated code compiled in the same unit.
ZQ_TEST_MAIN(TestCategoryTree)
#include "tst_db_categorytree.moc"
