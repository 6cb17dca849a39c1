/*
 * Checks how an SQL script is cut into single statements, which engine each one is meant for and
 * on which line it starts. Expected texts are compared exactly, without the closing semicolon.
 * Nothing is executed, so no database is needed.
 */
#include "ScriptRunner.h"
#include "ZqTest.h"

using zq::ScriptRunner;

class TestScriptRunner : public QObject {
    Q_OBJECT
private slots:
    void split_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("semicolons") << "CREATE TABLE a (x INTEGER);\nINSERT INTO a VALUES (1);"
                                    << QStringList{"CREATE TABLE a (x INTEGER)", "INSERT INTO a VALUES (1)"};
        QTest::newRow("semicolon in text") << "INSERT INTO a VALUES ('x;y');"
                                           << QStringList{"INSERT INTO a VALUES ('x;y')"};
        // A doubled quote does not end the text, so the semicolon after it is still data.
        QTest::newRow("doubled quote") << "INSERT INTO a VALUES ('it''s; fine');INSERT INTO a VALUES ('b')"
                                       << QStringList{"INSERT INTO a VALUES ('it''s; fine')", "INSERT INTO a VALUES ('b')"};
        // A comment in front of a statement stays part of it; one with no statement after it
        // yields nothing.
        QTest::newRow("comments") << "-- a; comment\nDELETE FROM a; /* x; y */\n"
                                  << QStringList{"-- a; comment\nDELETE FROM a"};
        // GO ends a statement when it stands alone on its line, in either case and with blanks
        // around it.
        QTest::newRow("GO lines") << "UPDATE a SET x=1\nGO\nUPDATE a SET x=2\n  go  \n"
                                  << QStringList{"UPDATE a SET x=1", "UPDATE a SET x=2"};
        // The menu designer writes one statement a line, without semicolons.
        QTest::newRow("one per line") << "Update B_Model set isMenuShow=1,isRight=0 where BID=1\r\nUpdate B_Model set isMenuShow=0,isRight=1 where BID=2\r\n"
                                      << QStringList{"Update B_Model set isMenuShow=1,isRight=0 where BID=1",
                                                     "Update B_Model set isMenuShow=0,isRight=1 where BID=2"};
        // A line that starts with SELECT can continue the INSERT above it, so such a line is no
        // boundary here.
        QTest::newRow("continuation not split") << "INSERT INTO a (x)\nSELECT x FROM b\nWHERE x > 0"
                                                << QStringList{"INSERT INTO a (x)\nSELECT x FROM b\nWHERE x > 0"};
        // DELETE_FLAG starts like a statement keyword, but inside open parentheses no new
        // statement begins.
        QTest::newRow("keyword inside parentheses") << "CREATE TABLE t (\n  x INTEGER,\n  DELETE_FLAG INTEGER\n);"
                                                    << QStringList{"CREATE TABLE t (\n  x INTEGER,\n  DELETE_FLAG INTEGER\n)"};
        QTest::newRow("empty") << "  \n-- only a comment\n" << QStringList{};
    }
    void split()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const auto &s : ScriptRunner::split(script))
            got << s.sql;
        QCOMPARE(got, expected);
    }

    void engineMarkers()
    {
        const QString script = "CREATE TABLE a (x INTEGER);\n--@pg\nSELECT 1;\n--@sqlite\nSELECT 2;\nSELECT 3;";
        QStringList pg, lite;
        // Only the last line of each statement is compared, as lines in front of the SQL, such as
        // a marker, may belong to its text.
        for (const auto &s : ScriptRunner::split(script, zq::Engine::PostgreSQL))
            pg << s.sql.section('\n', -1);
        for (const auto &s : ScriptRunner::split(script, zq::Engine::SQLite))
            lite << s.sql.section('\n', -1);
        // A marker covers just the statement that follows it, so SELECT 3 reaches both engines.
        QCOMPARE(pg, (QStringList{"CREATE TABLE a (x INTEGER)", "SELECT 1", "SELECT 3"}));
        QCOMPARE(lite, (QStringList{"CREATE TABLE a (x INTEGER)", "SELECT 2", "SELECT 3"}));
    }

    void lineNumbers()
    {
        const auto stmts = ScriptRunner::split("\n\nUPDATE a SET x=1;\n\n-- c\nUPDATE a SET x=2;");
        QCOMPARE(stmts.size(), 2);
        QCOMPARE(stmts[0].line, 3);
        QCOMPARE(stmts[1].line, 6);
    }
};

ZQ_TEST_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"
