// The list statement of a browser with a find condition, and the typed
// in-memory filters of trees, quick filters and find boxes.
#include "Browser.h"
#include "ZqTest.h"

using namespace zq::masterdata;

// Two kinds of check share this class and neither opens a database. The compose slots compare the
// SQL text and parameters that composeListSql and composeList return; the find box slots fill a
// RecordTable in memory, put a RecordView on it and count or list the rows that findBoxFilter lets
// through.
class TestListSql : public QObject {
    Q_OBJECT
private slots:
    void compose_data()
    {
        QTest::addColumn<QString>("listSql");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("expected");
        // An empty condition must give the statement back unchanged, and compose() then expects no
        // parameters either.
        QTest::newRow("no condition") << "Select * from B_ChuPin order by C_ID" << ""
                                      << "Select * from B_ChuPin order by C_ID";
        QTest::newRow("lowercase order") << "Select * from B_ChuPin order by C_ID" << "C_ID = ?"
                                         << "Select * from B_ChuPin where C_ID = ? order by C_ID";
        // A capital ORDER BY must not get the condition after it.
        QTest::newRow("capital ORDER BY") << "Select * from B_ChuPin ORDER BY C_ID" << "C_ID = ?"
                                          << "Select * from B_ChuPin where C_ID = ? ORDER BY C_ID";
        QTest::newRow("no order") << "select * from B_ChuPin" << "C_ID = ?" << "select * from B_ChuPin where C_ID = ?";
        // A where that is already there, in whatever case, gets the condition added with "and".
        // The brackets matter once a condition holds an "or", which binds weaker than "and" and
        // would otherwise let stopped rows in.
        QTest::newRow("where already there") << "select * from B_ChuPin Where isStop=0 order by C_ID" << "C_ID = ?"
                                             << "select * from B_ChuPin Where isStop=0 and (C_ID = ?) order by C_ID";
        // "border" or "recorder" inside a name is not the ORDER BY clause.
        QTest::newRow("order inside a word") << "select Border from T order  by Border" << "Border = ?"
                                             << "select Border from T where Border = ? order  by Border";
    }
    void compose()
    {
        QFETCH(QString, listSql);
        QFETCH(QString, condition);
        QFETCH(QString, expected);
        SqlCondition c;
        c.sql = condition;
        if (!condition.isEmpty())
            c.params << QStringLiteral("it's 5%_");
        const SqlCondition out = composeListSql(listSql, c);
        QCOMPARE(out.sql, expected);
        QCOMPARE(out.params, c.params); // values stay bound, never in the text
    }

    void descriptorKeepsOrderApart()
    {
        // Here the select and the order column come separately, so composeList has to write the
        // "order by" itself, after the where when there is one.
        BrowserDescriptor d;
        d.listSelect = QStringLiteral("select * from B_ChuPin");
        d.listOrder = QStringLiteral("C_ID");
        SqlCondition c{true, QStringLiteral("C_Name like ?"), {QStringLiteral("%x%")}, {}};
        QCOMPARE(composeList(d, c).sql, QStringLiteral("select * from B_ChuPin where C_Name like ? order by C_ID"));
        // A default condition adds no where, but the order must still be there.
        QCOMPARE(composeList(d, {}).sql, QStringLiteral("select * from B_ChuPin order by C_ID"));
    }

    // A typed quote, percent or underscore finds itself and nothing else.
    void findBoxIsLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("quote") << "'" << QStringList{"O'Brien"};
        QTest::newRow("percent") << "%" << QStringList{"50%酒"};
        QTest::newRow("underscore") << "_" << QStringList{"A_B"};
        QTest::newRow("code prefix") << "01" << QStringList{"0101", "0102"};
        // The lower-case text must match the initials "HS"; neither the code X9 nor the name of
        // that row contains it.
        QTest::newRow("initials") << "hs" << QStringList{"海参"};
        QTest::newRow("empty") << "" << QStringList{"O'Brien", "50%酒", "A_B", "0101", "0102", "海参"};
    }
    void findBoxIsLiteral()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        RecordTable table;
        // The codes X1 to X3 and X9 contain none of the searched texts, so those rows can only be
        // found through their name or initials.
        table.setRows({"Aut_ID", "C_ID", "C_Name", "JianPin"},
                      {{1, "X1", "O'Brien", "OB"},
                       {2, "X2", "50%酒", "J"},
                       {3, "X3", "A_B", "AB"},
                       {4, "0101", "0101", ""},
                       {5, "0102", "0102", ""},
                       {6, "X9", "海参", "HS"}});
        RecordView view;
        view.setTable(&table);
        // Codes from the start, names and initials anywhere.
        view.setTextFilter(findBoxFilter(text, true, true, true));
        QStringList names;
        // The names are collected in view order, and QCOMPARE on lists also checks the order, so
        // the expected lists follow the table rows.
        for (int r = 0; r < view.rowCount(); ++r)
            names << view.value(r, "C_Name").toString();
        QCOMPARE(names, found);
    }

    void findBoxOptions()
    {
        RecordTable table;
        // One row has "01" as its code, one has it inside the name and one has it nowhere, so the
        // three option sets below give 1, 2 and 3 rows.
        table.setRows({"C_ID", "C_Name", "JianPin"}, {{"01", "x", ""}, {"02", "x01", ""}, {"03", "y", ""}});
        RecordView view;
        view.setTable(&table);
        view.setTextFilter(findBoxFilter("01", true, false, false));
        QCOMPARE(view.rowCount(), 1);
        view.setTextFilter(findBoxFilter("01", true, true, false));
        QCOMPARE(view.rowCount(), 2);
        // Nothing ticked: the whole list stays.
        view.setTextFilter(findBoxFilter("01", false, false, false));
        QCOMPARE(view.rowCount(), 3);
    }
};

ZQ_TEST_MAIN(TestListSql)
#include "tst_listsql.moc"
