// The report centre's definitions: the tree of a category, the statement of a
// query report with its period bound, and the filter of the rows read.
#include "DbValues.h"
#include "FixedReports.h"
#include "PaidBills.h"
#include "RepCenter.h"
#include "ReportRunner.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>

using namespace zq;
using namespace zq::reports;

namespace {

// Flattens the tree to one line a node, children indented by two spaces, so that a whole tree
// compares as a list. Only two levels are walked, a category and its reports. "*" marks a node
// with a non-zero Aut_ID.
QStringList shape(const RepTree &t)
{
    QStringList out;
    for (const RepTreeNode &n : t.roots) {
        out << n.caption + (n.autId ? "*" : "");
        for (const RepTreeNode &c : n.children)
            out << "  " + c.caption + (c.autId ? "*" : "");
    }
    return out;
}

} // namespace

class TestRepCenter : public QObject {
    Q_OBJECT

private slots:
    void tree_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("shape");   // "*": a report node carrying its Aut_ID
        QTest::addColumn<QString>("first");
        // The category itself has no "*": it is a heading and carries no report to open. The first
        // report id is that of the first node that does.
        QTest::newRow("seeded category") << "02"
                                         << QStringList{"点菜收银分析", "  收银流水账*", "  台位消费统计*", "  时间段营业分析*",
                                                        "  日营业收入分析*", "  月营业收入分析*"}
                                         << "0201";
        // A report read before any category stands at top level.
        QTest::newRow("report before category") << "9" << QStringList{"孤立报表*", "其他", "  其他报表*"} << "9001";
        // A category stays in the tree even when it is empty, but then there is no first report to
        // select and the id is empty.
        QTest::newRow("category without reports") << "07" << QStringList{"空类别"} << "";
        QTest::newRow("nothing") << "06" << QStringList{} << "";
    }
    void tree()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, shape);
        QFETCH(QString, first);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        // The ids decide the place. Ordered as text, 9001 comes before 91 and 91 before 9101, so
        // with the prefix "9" the report 9001 is read while no category is open yet, and 9101
        // follows its own category.
        QVERIFY(t.db().exec("INSERT INTO RepCenter (ID, RName) VALUES ('9001', '孤立报表'), ('91', '其他'),"
                            " ('9101', '其他报表'), ('07', '空类别')"));
        QString error;
        const QList<RepCenterRow> rows = RepCenterService::rowsOfCategory(t.db(), prefix, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const RepTree tree = RepCenterService::buildTree(rows);
        // The fetched list named shape hides the helper of the same name, so the helper needs the
        // leading "::".
        QCOMPARE(::shape(tree), shape);
        QCOMPARE(tree.firstReportId, first);
    }

    void fixedNumbers()
    {
        // The leading zero is dropped and the rest read as decimal. An id that is no number gives
        // 0, which no fixed report uses.
        QCOMPARE(RepCenterService::fixedNumber("0206"), 206);
        QCOMPARE(RepCenterService::fixedNumber("0304"), 304);
        QCOMPARE(RepCenterService::fixedNumber("AB"), 0);
    }

    void lookupNamesAreChecked()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(t.db().exec("INSERT INTO B_PayWay (P_ID, PName) VALUES ('01', '现金'), ('02', '银行卡')"));
        RepQueryRow row;
        row.fTableName = "B_PayWay";
        row.fKeyField = "P_ID";
        row.fListField = "PName";
        QString error;
        // The sound definition comes first and gives both entries, so the refusals below are due
        // to the changed name and not to the set-up.
        QCOMPARE(RepCenterService::lookupEntries(t.db(), row, &error).size(), 2);
        // Table and column names cannot be bound as values and have to stand in the text, so they
        // are checked first. The cases are a key with a second statement, a table with an extra
        // word, a table that does not exist and a column that does not exist.
        for (const auto &[table, key] : QList<QPair<QString, QString>>{
                 {"B_PayWay", "P_ID; DELETE FROM B_PayWay"}, {"B_PayWay x", "P_ID"}, {"B_Nothing", "P_ID"}, {"B_PayWay", "Nope"}}) {
            // Starts from the good row each time, so exactly one name is wrong in each case.
            RepQueryRow bad = row;
            bad.fTableName = table;
            bad.fKeyField = key;
            // Cleared on each pass; otherwise the message of the case before would satisfy the
            // check below.
            error.clear();
            QVERIFY(RepCenterService::lookupEntries(t.db(), bad, &error).isEmpty());
            QVERIFY(!error.isEmpty());
        }
        // Both rows are still there, so the DELETE in the first key was not run.
        QCOMPARE(zqtest::intOf(t.db(), "SELECT COUNT(*) FROM B_PayWay"), 2);
    }

    void statementBindsThePeriod()
    {
        RepCenterRow r;
        // The stored text has no where clause. The period must come between it and the grouping,
        // because SQL takes where before group by and order by.
        r.sql = "select BNo, GathDate from XFMaster";
        r.isDate = true;
        r.dateField = "M.GathDate";
        r.groupBy = "group by BNo";
        r.orderBy = "order by BNo";
        const Period p{QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59))};
        CentreStatement s = RepCenterService::statement(r, p);
        QVERIFY(s.ok);
        // simplified() folds runs of blanks and line breaks, so only the words and their order are
        // compared. Both ends of the period are included.
        QCOMPARE(s.sql.simplified(), QString("select BNo, GathDate from XFMaster where M.GathDate >= :BeginDate and "
                                             "M.GathDate <= :EndDate group by BNo order by BNo"));
        // The values are bound as text in the form the database stores. A QDateTime left in the
        // variant would read with a "T" between date and time and fail here.
        QCOMPARE(s.values.value("BeginDate").toString(), QString("2026-03-01 00:00:00"));
        QCOMPARE(s.values.value("EndDate").toString(), QString("2026-03-31 23:59:59"));
        // Without the period: the text as it stands.
        s = RepCenterService::statement(r, std::nullopt);
        // The grouping and order stay, and no values are returned, since no placeholder is left in
        // the text to bind them to.
        QCOMPARE(s.sql.simplified(), QString("select BNo, GathDate from XFMaster group by BNo order by BNo"));
        QVERIFY(s.values.isEmpty());
        // The date column goes into the text, so it must be a column name.
        r.dateField = "GathDate>0 or 1=1 --";
        // A refused date column leaves the statement empty, so there is no half-built text a
        // caller could run by mistake.
        s = RepCenterService::statement(r, p);
        QVERIFY(!s.ok);
        QVERIFY(s.sql.isEmpty());
    }

    void filter_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QStringList>("kept");   // BNo of the rows that pass
        QTest::addColumn<QString>("description");
        // A hint is a column, an operator and, after the bracket, the label shown to the user.
        // "like" looks for the text anywhere and in any case: "a" finds a01 and A02.
        QTest::newRow("text, any case") << 1 << "R_Name like 【台名" << "a" << false << QStringList{"B1", "B2"}
                                        << " 【台名【a】 ";
        // The table alias is dropped, because the result's columns have plain names. The match may
        // also be at the end, as 厅 in 大厅.
        QTest::newRow("qualified column") << 1 << "M.R_Name like 【台名" << "厅" << false << QStringList{"B3"}
                                          << " 【台名【厅】 ";
        // The typed text is a literal: % and _ are no wildcards.
        QTest::newRow("wildcards literal") << 1 << "R_Name like 【台名" << "A_" << false << QStringList{}
                                           << " 【台名【A_】 ";
        // An empty box leaves the rows and the description alone; the description is then a single
        // blank.
        QTest::newRow("empty text adds nothing") << 1 << "R_Name like 【台名" << "" << false
                                                 << QStringList{"B1", "B2", "B3"} << " ";
        // MNum is not among the columns, yet this is no error: a number box adds no term.
        QTest::newRow("number box adds nothing") << 2 << "MNum = 【人数" << "4" << false
                                                 << QStringList{"B1", "B2", "B3"} << " ";
        // A date without a time means its midnight, so B2, at exactly 00:00 on the 2nd, passes
        // ">=".
        QTest::newRow("date") << 3 << "GathDate >= 【起始" << "2026-03-02" << false << QStringList{"B2", "B3"}
                              << " 【起始【2026-03-02】 ";
        QTest::newRow("check box ticked") << 5 << "isCal = 【结算" << "" << true << QStringList{"B2"} << " 【结算【】 ";
        // An unticked box is a condition too: it keeps the rows with 0 instead of letting all rows
        // through. The description is the same for both states.
        QTest::newRow("check box unticked") << 5 << "isCal = 【结算" << "" << false << QStringList{"B1", "B3"}
                                            << " 【结算【】 ";
        // Compared as text, "12.5" and "100" would both come before "9" and no row would pass.
        QTest::newRow("numbers compare as numbers") << 3 << "Total > 【金额" << "9" << false << QStringList{"B1", "B3"}
                                                    << " 【金额【9】 ";
    }
    void filter()
    {
        QFETCH(int, type);
        QFETCH(QString, hint);
        QFETCH(QString, text);
        QFETCH(bool, checked);
        QFETCH(QStringList, kept);
        QFETCH(QString, description);
        // The filter finds its columns by position in this list, so the values of each row below
        // must stand in the same order.
        const QStringList columns{"BNo", "R_Name", "GathDate", "isCal", "Total"};
        const QList<QVariantList> rows{
            {"B1", "a01", QDateTime(QDate(2026, 3, 1), QTime(12, 0)), 0, 12.5},
            {"B2", "A02", QDateTime(QDate(2026, 3, 2), QTime(0, 0)), 1, 8},
            {"B3", "大厅", QDateTime(QDate(2026, 3, 3), QTime(9, 0)), 0, 100},
        };
        FilterInput in;
        in.controlType = type;
        in.hint = hint;
        in.text = text;
        in.checked = checked;
        const RowFilter f = RepCenterService::buildFilter({in}, columns);
        QVERIFY2(f.ok, qPrintable(f.error));
        QStringList got;
        // The filter asks for cell values through a function from column index to value, so it
        // needs no knowledge of how the rows are kept.
        for (const QVariantList &r : rows)
            if (f.accepts([&](int c) { return r.value(c); }))
                got << r.first().toString();
        QCOMPARE(got, kept);
        QCOMPARE(f.description, description);
    }

    void filterRefusals_data()
    {
        QTest::addColumn<QString>("hint");
        // Three ways to miss a plain column of the result: a name it lacks, a real column followed
        // by more conditions, and a query in place of a column.
        QTest::newRow("not in the result") << "Memo like 【备注";
        QTest::newRow("an expression") << "R_Name like 'x' or 1=1 【台名";
        QTest::newRow("a subquery") << "(select 1) = 【x";
    }
    void filterRefusals()
    {
        QFETCH(QString, hint);
        FilterInput in;
        in.controlType = 1;
        in.hint = hint;
        // The text must not be empty, because an empty box adds no term and its hint would not be
        // put to the test.
        in.text = "a";
        const RowFilter f = RepCenterService::buildFilter({in}, {"BNo", "R_Name"});
        QVERIFY(!f.ok);
        QVERIFY(!f.error.isEmpty());
        // A refused filter holds no terms, so none of its conditions can be applied in part.
        QVERIFY(f.terms.isEmpty());
    }

    // The learning set's weeks of bills: every seeded report shows rows over
    // the last four weeks, run as the centre runs them.
    void learningSetFillsEverySeededReport()
    {
        zqtest::TestDb t(zqtest::TestDb::Schema::WithSampleBills);
        ZQ_REQUIRE_DB(t);
        const QDate today = QDate::currentDate();
        const Period p{QDateTime(today.addDays(-28), QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))};
        ReportRunner runner;
        QVERIFY2(runner.open(t.params()), qPrintable(runner.lastError()));
        int reports = 0;
        // The empty prefix reads the reports of all categories at once; the category rows
        // themselves have nothing to run.
        for (const RepCenterRow &r : RepCenterService::rowsOfCategory(t.db(), QString())) {
            if (r.isCategory())
                continue;
            ++reports;
            int rows = 0;
            // Query reports go to case 0 and run their stored statement; reports with a window of
            // their own are told apart by the number of their id.
            switch (r.isFrm ? RepCenterService::fixedNumber(r.id) : 0) {
            case 0: {
                const CentreStatement s = RepCenterService::statement(r, r.isDate ? std::optional<Period>(p) : std::nullopt);
                const ReportResult res = runner.run(s.sql, s.values);
                QVERIFY2(res.ok, qPrintable(r.rName + ": " + res.error));
                rows = int(res.rows.size());
                break;
            }
            case 206: {
                // The hourly analysis returns its buckets even for a day without bills, so the
                // number of rows proves nothing. The bills in T3 are added up instead, for
                // yesterday, which is a complete day.
                const auto res = FixedReports::timeSale(t.db(), today.addDays(-1), 1);
                for (const RepTmpRow &b : res.rows)
                    rows += b.T[2].toInt();
                break;
            }
            case 207:
                rows = int(FixedReports::dateSale(t.db(), p.from.date(), today, QTime(0, 0), QTime(23, 59, 59), false).rows.size());
                break;
            case 214:
                // A month without bills has a row as well, so the test looks at its bill count in
                // N2. The comparison gives 1 or 0, which is enough for the check below.
                rows = FixedReports::monthSale(t.db(), p.from.date(), today, QTime(0, 0), QTime(23, 59, 59)).rows.first().N[1]->raw() > 0;
                break;
            case 302:
                // The summary has its nine rows even when nothing was sold; the department sums
                // are empty then, so they are what is counted.
                rows = int(FixedReports::saleCollect(t.db(), p).departments.size());
                break;
            case 303:
                rows = int(FixedReports::saleTJ(t.db(), p, SaleTJBy::Dish).rows.size());
                break;
            case 304:
                rows = int(FixedReports::chupinPG(t.db(), p).rows.size());
                break;
            default:
                // A seeded report with a new fixed number stops the test here until it gets a case
                // of its own.
                QFAIL(qPrintable(r.id));
            }
            QVERIFY2(rows > 0, qPrintable(r.id + " " + r.rName));
        }
        // Guards against a loop that passes because it found few reports or none.
        QVERIFY(reports >= 12);
    }

    // Checkout leaves the ways a bill did not use at 0: the payment-way summary
    // counts only the rows that paid, and its amounts stay what was paid.
    void paymentWaySummaryCountsPaidRows()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY2(paidbills::checkOut(t.db()), qPrintable(t.db().lastError()));
        const auto report = RepCenterService::byId(t.db(), "0301");
        QVERIFY(report);
        const CentreStatement s = RepCenterService::statement(
            *report, Period{QDateTime(QDate(2026, 5, 1), QTime(0, 0)), QDateTime(QDate(2026, 5, 31), QTime(23, 59, 59))});
        QVERIFY2(s.ok, qPrintable(s.error));
        ReportRunner runner;
        QVERIFY2(runner.open(t.params()), qPrintable(runner.lastError()));
        const ReportResult r = runner.run(s.sql, s.values);
        QVERIFY2(r.ok, qPrintable(r.error));
        Money total;
        // Three bills leave five payment rows each, 15 in all, of which four hold money. Counting
        // every row would give 3 for each way instead of 2, 1 and 1. The total is 100 + 80 + 20.5
        // = 200.5.
        QCOMPARE(paidbills::countsPerWay(r, "PCount", &total), paidbills::expectedCounts());
        QCOMPARE(total.toPlainString(), paidbills::expectedTotal());
    }

    void lookupFiltersOnItsKey()
    {
        FilterInput in;
        // A lookup box has two texts, the entry the user sees and its key. The description shows
        // the entry, 现金, not the key 现.
        in.controlType = 4;
        in.hint = "PName like 【收款方式";
        in.text = "现金";
        in.key = "现";
        const RowFilter f = RepCenterService::buildFilter({in}, {"PName"});
        QVERIFY(f.ok);
        // The filter has a single column, so the function can ignore the index it is asked for.
        QVERIFY(f.accepts([](int) { return QVariant("现金"); }));
        QVERIFY(!f.accepts([](int) { return QVariant("银行卡"); }));
        QCOMPARE(f.description, QString(" 【收款方式【现金】 "));
    }
};

ZQ_TEST_MAIN(TestRepCenter)
#include "tst_db_repcenter.moc"
