// The category editor's columns and its all-or-nothing save.
#include "CategoryTree.h"
#include "Db.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>

using namespace zq;
using namespace zq::core;
using zqtest::TestDb;
using Save = CategoryTree::EditorSave;

namespace {

// The dialect replaces %IDENTITY% with the connected engine's own key syntax, so one DDL text
// serves both engines.
void makeTable(TestDb &t)
{
    QVERIFY(t.db().execRaw(t.db().dialect().expandDdl(
        "CREATE TABLE T_Cat (Aut_ID %IDENTITY%, ID VARCHAR(20), TName VARCHAR(50), "
        "Price NUMERIC(19,4) NOT NULL DEFAULT 0, Flag SMALLINT NOT NULL DEFAULT 1)")));
    QVERIFY(t.db().exec("INSERT INTO T_Cat (ID, TName, Price, Flag) VALUES ('02', '酒水', 5, 1)"));
}

// Folds the table into one string, so a single compare checks codes, values, row count and order.
// A failed query returns its error text, which then shows up in the mismatch.
QString rowsOf(Db &db)
{
    QSqlQuery q;
    // The cast drops the four decimals of Price, which the engines may print differently; a price
    // of 5 reads "5" on both.
    if (!db.exec("SELECT ID, TName, CAST(Price AS INTEGER), Flag FROM T_Cat ORDER BY ID", {}, &q))
        return db.lastError();
    QStringList out;
    while (q.next())
        out << QStringLiteral("%1:%2:%3:%4").arg(q.value(0).toString(), q.value(1).toString(),
                                                 q.value(2).toString(), q.value(3).toString());
    return out.join(QLatin1Char(','));
}

} // namespace

class TestCategoryEditor : public QObject {
    Q_OBJECT

private slots:
    // Both engines tell number columns from text ones (SQLite's driver calls
    // NUMERIC and SMALLINT text), so empty cells there are stored as 0.
    void numberColumnsTakeZero()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        makeTable(t);
        CategoryTree::EditorColumns cols;
        QVERIFY(CategoryTree::editorColumns(t.db(), "T_Cat", &cols));
        QCOMPARE(cols.fields.join(',').toLower(), QString("id,tname,price,flag"));
        // The flags run parallel to fields, and the key Aut_ID is left out of both lists.
        QCOMPARE(cols.numeric, (QList<bool>{false, false, true, true}));

        QString error;
        // Id 0 marks a new row. The code " 03 " is stored trimmed, and the empty Flag becomes 0
        // rather than the column's default of 1.
        QCOMPARE(CategoryTree::saveEditorRows(t.db(), "T_Cat", cols, {{0, {" 03 ", "", "", ""}}}, nullptr, &error),
                 Save::Saved);
        QCOMPARE(rowsOf(t.db()), QString("02:酒水:5:1,03::0:0"));
    }

    // A code already taken refuses the whole save: rows before it are not kept.
    void takenCodeRefusesAll()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        makeTable(t);
        CategoryTree::EditorColumns cols;
        QVERIFY(CategoryTree::editorColumns(t.db(), "T_Cat", &cols));
        // The key of the existing row, so that saving it updates that row and its own code does
        // not count as taken.
        const qint64 own = t.db().scalar("SELECT Aut_ID FROM T_Cat WHERE ID = '02'")->toLongLong();

        int refused = -1;
        const QList<CategoryTree::EditorRow> rows{
            {own, {"02", "饮品", "6", "1"}},   // keeps its own code
            {0, {"03", "凉菜", "0", "0"}},
            {0, {"02", "重复", "0", "0"}},
        };
        QCOMPARE(CategoryTree::saveEditorRows(t.db(), "T_Cat", cols, rows, &refused), Save::CodeTaken);
        // The refused row is reported by its index in the list: the third row, index 2, repeats
        // code 02.
        QCOMPARE(refused, 2);
        QCOMPARE(rowsOf(t.db()), QString("02:酒水:5:1"));

        // The same first two rows save once the duplicate is gone, so neither of them caused the
        // refusal.
        QCOMPARE(CategoryTree::saveEditorRows(t.db(), "T_Cat", cols, rows.mid(0, 2), &refused), Save::Saved);
        QCOMPARE(rowsOf(t.db()), QString("02:饮品:6:1,03:凉菜:0:0"));
    }
};

ZQ_TEST_MAIN(TestCategoryEditor)
#include "tst_db_categoryeditor.moc"
