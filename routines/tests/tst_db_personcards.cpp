// The card check's person lists: who matches a number or a read-only card text.
#include "PersonCards.h"
#include "TestDb.h"
#include "ZqTest.h"

using namespace zq;
using namespace zq::core;

using Kind = PersonCards::Kind;
using Match = PersonCards::Match;

// Fills a fresh database with people whose numbers and card texts overlap, then checks that
// PersonCards::list searches only the column and the kind of person it was asked for.
class TestPersonCards : public QObject {
    Q_OBJECT

    // Operators 0815 (card RC-A) and 0816 (card 0815) beside the fresh database's
    // 001; employees E1 (card RC-A, a manager) and E2 (card E1).
    static bool fill(Db &db)
    {
        // The overlaps are deliberate. 0815 is the number of one operator and the card of another,
        // and E1 is the same among the employees, so a search in the wrong column returns the
        // wrong person instead of nobody.
        return db.exec("INSERT INTO B_User (UserID, UName, RType, P_WD, ReadCard) VALUES "
                       "('0815', '张三', 3, '', 'RC-A'), ('0816', '李四', 3, '', '0815')")
            && db.exec("INSERT INTO B_Employee (E_ID, E_Name, Sex, isManger, ReadCard) VALUES "
                       "('E1', '王经理', '男', 1, 'RC-A'), ('E2', '赵', '女', 0, 'E1')");
    }
    // Keeps the order of the rows, so comparing with the expected list checks the sorting as well.
    static QStringList numbers(const QList<PersonCards::Listed> &rows)
    {
        QStringList n;
        for (const auto &r : rows)
            n << r.number;
        return n;
    }

private slots:
    void list_data()
    {
        QTest::addColumn<bool>("employee");
        // Passed as int because Match is not declared as a meta type here; list() casts it back.
        QTest::addColumn<int>("match");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // The 001 comes with the database and not from fill(), and the list is in order of the
        // numbers.
        QTest::newRow("operators, all") << false << int(Match::All) << "" << QStringList{"001", "0815", "0816"};
        QTest::newRow("operator by number") << false << int(Match::Number) << "0815" << QStringList{"0815"};
        QTest::newRow("operator by card") << false << int(Match::ReadCard) << "0815" << QStringList{"0816"};
        QTest::newRow("operator, unknown card") << false << int(Match::ReadCard) << "none" << QStringList{};
        QTest::newRow("employees, all") << true << int(Match::All) << "" << QStringList{"E1", "E2"};
        QTest::newRow("employee by number") << true << int(Match::Number) << "E1" << QStringList{"E1"};
        QTest::newRow("employee by card") << true << int(Match::ReadCard) << "E1" << QStringList{"E2"};
        // Operator 0815 carries RC-A too, but a list of employees must not include operators.
        QTest::newRow("shared card text") << true << int(Match::ReadCard) << "RC-A" << QStringList{"E1"};
    }
    void list()
    {
        QFETCH(bool, employee);
        QFETCH(int, match);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY2(fill(t.db()), qPrintable(t.db().lastError()));
        const auto rows = PersonCards::list(t.db(), employee ? Kind::Employee : Kind::Operator, Match(match), text);
        QCOMPARE(numbers(rows), expected);
    }

    // Each line carries the person's key and the columns the grids show.
    void lineColumns()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fill(t.db()));
        const auto ops = PersonCards::list(t.db(), Kind::Operator, Match::Number, "0815");
        // QCOMPARE leaves the test on a mismatch, which keeps the ops[0] below from reading an
        // empty list.
        QCOMPARE(ops.size(), 1);
        // The key is the table's own id, U_ID for operators and Aut_ID for employees, and not the
        // number shown to the user.
        QCOMPARE(ops[0].key, t.db().scalar("SELECT U_ID FROM B_User WHERE UserID = '0815'")->toInt());
        QCOMPARE(ops[0].name, QStringLiteral("张三"));
        const auto emps = PersonCards::list(t.db(), Kind::Employee, Match::All);
        QCOMPARE(emps.size(), 2);
        QCOMPARE(emps[0].key, t.db().scalar("SELECT Aut_ID FROM B_Employee WHERE E_ID = 'E1'")->toInt());
        QCOMPARE(emps[0].name, QStringLiteral("王经理"));
        QCOMPARE(emps[0].sex, QStringLiteral("男"));
        QVERIFY(emps[0].manager);
        QCOMPARE(emps[1].sex, QStringLiteral("女"));
        QVERIFY(!emps[1].manager);
    }
};

ZQ_TEST_MAIN(TestPersonCards)
#include "tst_db_personcards.moc"
