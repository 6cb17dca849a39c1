// The lists the front desk's pickers show: processing ways (a dish's own or
// all of them), their groups, bill remark phrases, employees and cooks. Which
// rows, in which order, and that a failed read is told from an empty list.
#include "Db.h"
#include "OrderRemarks.h"
#include "Staff.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>

#include <functional>

using namespace zq;
using namespace zq::dinein;

namespace {

QStringList names(const std::optional<QList<ProcessingWay>> &ways)
{
    QStringList r;
    for (const ProcessingWay &w : ways.value_or(QList<ProcessingWay>()))
        r << QStringLiteral("%1 %2 %3 g%4").arg(w.J_ID, w.JGWay, w.JPrice.toPlainString()).arg(w.B_JGAut_ID);
    return r;
}

QStringList names(const std::optional<QList<StaffMember>> &staff)
{
    QStringList r;
    for (const StaffMember &s : staff.value_or(QList<StaffMember>()))
        r << s.name;
    return r;
}

// Groups 1 "做法" and 2 "口味"; dish 7 carries two ways of its own, dish 8 none.
// Rows go in out of code order so that the order asked for shows.
bool fill(Db &db)
{
    return db.exec("INSERT INTO B_JG (Aut_ID, J_ID, JGTYPE) VALUES (2, '02', '口味'), (1, '01', '做法')")
           && db.exec("INSERT INTO B_JGWay (J_ID, JGWay, JPrice, B_JGAut_ID) VALUES"
                      " ('03', '红烧', 5, 1), ('01', '清蒸', 0, 1), ('02', '微辣', 1.5, 2)")
           && db.exec("INSERT INTO B_ChupinJGWay (B_ChuPinAut_ID, J_ID, JGWay, JPrice, B_JGAut_ID) VALUES"
                      " (7, '09', '干煎', 2.25, 1), (9, '01', '白灼', 0, 1), (7, '01', '椒盐', 3, 1)")
           && db.exec("INSERT INTO B_BillRemrak (BR_ID, BRWay) VALUES ('2', '少盐'), ('1', '加急')")
           && db.exec("INSERT INTO B_Employee (E_ID, E_Name, isCS) VALUES"
                      " ('003', '王五', 1), ('001', '张三', 0), ('002', '李四', 1), ('001', '赵六', 0)");
}

} // namespace

class TestDbPickerLists : public QObject {
    Q_OBJECT

private slots:
    void lists()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(fill(db));

        QCOMPARE(names(OrderRemarks::dishWays(db, 7)), (QStringList{"09 干煎 2.25 g1", "01 椒盐 3 g1"}));
        QVERIFY(OrderRemarks::dishHasOwnWays(db, 7));
        QVERIFY(!OrderRemarks::dishHasOwnWays(db, 8));
        QCOMPARE(names(OrderRemarks::dishWays(db, 8)), QStringList());
        QCOMPARE(names(OrderRemarks::allWays(db)), (QStringList{"03 红烧 5 g1", "01 清蒸 0 g1", "02 微辣 1.5 g2"}));

        const auto groups = OrderRemarks::wayGroups(db);
        QVERIFY(groups);
        QCOMPARE(groups->size(), 2);
        QCOMPARE(groups->at(0).autId, 1);
        QCOMPARE(groups->at(0).name, QStringLiteral("做法"));

        const auto phrases = OrderRemarks::billRemarks(db);
        QVERIFY(phrases);
        QCOMPARE(phrases->size(), 2);
        QCOMPARE(phrases->at(0).id, QStringLiteral("2"));
        QCOMPARE(phrases->at(0).text, QStringLiteral("少盐"));

        // Employees by number, the earlier row first on the same number; cooks by row.
        QCOMPARE(names(Staff::employees(db)), (QStringList{"张三", "赵六", "李四", "王五"}));
        QCOMPARE(names(Staff::cooks(db)), (QStringList{"王五", "李四"}));
    }

    // The windows show the error of a list that could not be read; an empty
    // list is no error.
    void failureIsNotAnEmptyList()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QString error;
        QVERIFY(OrderRemarks::billRemarks(db, &error));
        QVERIFY(Staff::cooks(db, &error));
        QVERIFY(error.isEmpty());

        db.close();
        const QList<std::function<bool(QString *)>> reads{
            [&](QString *e) { return OrderRemarks::wayGroups(db, e).has_value(); },
            [&](QString *e) { return OrderRemarks::dishWays(db, 7, e).has_value(); },
            [&](QString *e) { return OrderRemarks::allWays(db, e).has_value(); },
            [&](QString *e) { return OrderRemarks::billRemarks(db, e).has_value(); },
            [&](QString *e) { return Staff::employees(db, e).has_value(); },
            [&](QString *e) { return Staff::cooks(db, e).has_value(); },
        };
        for (int i = 0; i < reads.size(); ++i) {
            QString e;
            QVERIFY2(!reads.at(i)(&e), qPrintable(QString::number(i)));
            QVERIFY2(!e.isEmpty(), qPrintable(QString::number(i)));
        }
        QVERIFY(!OrderRemarks::dishHasOwnWays(db, 7));
    }
};

ZQ_TEST_MAIN(TestDbPickerLists)
#include "tst_db_pickerlists.moc"
