// What the field editor's save writes for typed texts, and what it refuses.
#include "Db.h"
#include "QueryDefinitions.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>

using namespace zq;
using namespace zq::core;
using zqtest::TestDb;
using Outcome = QueryDefinitions::Outcome;

namespace {

// Starts from what newFieldRow gives for the ID and overwrites only the key and texts 1, 2, 8 and
// 9, so the other texts keep their new-row values. An autId of 0 makes saveFields append the row;
// the Aut_ID of a stored row makes it write over that one.
QueryFieldEdit row(qint64 autId, const QString &id, const QString &controlType, const QString &isShow,
                   const QString &width)
{
    QueryFieldEdit r = QueryDefinitions::newFieldRow(id);
    r.autId = autId;
    r.texts[1] = QStringLiteral("C_Name");
    r.texts[2] = controlType;
    r.texts[8] = isShow;
    r.texts[9] = width;
    return r;
}

} // namespace

class TestQueryDefinitions : public QObject {
    Q_OBJECT

private slots:
    // The last column is the stored row joined by commas. Text that is no number gives control
    // type 0, shown 1 and width 100, while a typed 0 is kept as a number: width "0" is stored as
    // 0, not as 100.
    void savedNumbers_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("controlType");
        QTest::addColumn<QString>("isShow");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("stored");   // ID, ControlType, isShow, iWidth
        QTest::newRow("numbers as typed") << "Q1" << " 3 " << "1" << "120" << "Q1,3,1,120";
        QTest::newRow("empty texts take the defaults") << "Q1" << "" << "" << "" << "Q1,0,1,100";
        QTest::newRow("no numbers take the defaults") << "Q1" << "abc" << "x" << "宽" << "Q1,0,1,100";
        QTest::newRow("any other number shows") << "Q1" << "4" << "7" << "0" << "Q1,4,1,0";
        QTest::newRow("hidden") << "Q1" << "1" << "0" << "80" << "Q1,1,0,80";
        QTest::newRow("empty ID takes the query's") << "" << "1" << "1" << "80" << "FrmList,1,1,80";
    }
    void savedNumbers()
    {
        QFETCH(QString, id);
        QFETCH(QString, controlType);
        QFETCH(QString, isShow);
        QFETCH(QString, width);
        QFETCH(QString, stored);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const QueryHeader header{QStringLiteral("B_User"), QStringLiteral("操作员"), QStringLiteral("U_ID")};
        // The seeded report filters belong to other windows: the table holds only this form's rows.
        QVERIFY(t.db().exec("DELETE FROM RepQuery"));
        // The header is opened before the save, as the caption read at the end comes from the
        // RepQuery1 row of this ID.
        QVERIFY(QueryDefinitions::openHeader(t.db(), "FrmList").ok);

        // Appended, then written again over its own row.
        for (int pass = 0; pass < 2; ++pass) {
            // The table was emptied and the first pass appended one row, so max(Aut_ID) is the key
            // of that row.
            const qint64 autId = pass == 0 ? 0 : t.db().scalar("SELECT max(Aut_ID) FROM RepQuery")->toLongLong();
            QString error;
            QCOMPARE(QueryDefinitions::saveFields(t.db(), "FrmList", header, {},
                                                  {row(autId, id, controlType, isShow, width)}, &error),
                     Outcome::Done);
            QSqlQuery q;
            QVERIFY(t.db().exec("SELECT ID, ControlType, isShow, iWidth FROM RepQuery", {}, &q));
            QStringList all;
            while (q.next())
                all << QStringLiteral("%1,%2,%3,%4").arg(q.value(0).toString(), q.value(1).toString(),
                                                        q.value(2).toString(), q.value(3).toString());
            // The whole list is compared, so a second pass that appended instead of overwriting
            // would fail here with two entries.
            QCOMPARE(all, QStringList{stored});
        }
        QCOMPARE(t.db().scalar("SELECT Caption FROM RepQuery1 WHERE ID = 'FrmList'")->toString(), QString("操作员"));
    }

    // A table that is not in the database writes nothing at all.
    void unknownTableWritesNothing()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // The seeded report filters belong to other windows: the table holds only this form's rows.
        QVERIFY(t.db().exec("DELETE FROM RepQuery"));
        QVERIFY(QueryDefinitions::openHeader(t.db(), "FrmList").ok);
        QVERIFY(t.db().exec("INSERT INTO RepQuery (ID, Field) VALUES ('FrmList', 'a')"));
        const qint64 kept = t.db().scalar("SELECT Aut_ID FROM RepQuery")->toLongLong();
        // The text begins with B_User, a table the test above saves under without refusal, so only
        // a check of the whole name can give UnknownTable.
        const QueryHeader header{QStringLiteral("B_User; DROP TABLE B_User"), QStringLiteral("x"), QString()};
        QCOMPARE(QueryDefinitions::saveFields(t.db(), "FrmList", header, {kept}, {row(0, "FrmList", "1", "1", "80")}),
                 Outcome::UnknownTable);
        QCOMPARE(t.db().scalar("SELECT count(*) FROM RepQuery")->toInt(), 1);
        // The header still has the table name it had after openHeader, so the refusal comes before
        // the header is written, not just before the rows.
        QCOMPARE(t.db().scalar("SELECT TableName FROM RepQuery1 WHERE ID = 'FrmList'")->toString(), QString("FrmList"));
    }
};

// Q_OBJECT in a .cpp needs the .moc include that follows this line.
ZQ_TEST_MAIN(TestQueryDefinitions)
#include "tst_db_querydefinitions.moc"
