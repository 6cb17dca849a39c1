// The statement check, the condition builder, the statement composer and the
// period menu: what reaches the database, before anything runs.
#include "ReportConditions.h"
#include "ReportRunner.h"
#include "ZqTest.h"

using namespace zq;
using namespace zq::reports;

namespace {

// The title matters to conditionRefusals(), which looks for it in the error message; the other
// tests can leave it at the default.
ReportFilter filter(const QString &field, FilterKind kind, const QString &title = QStringLiteral("条件"))
{
    ReportFilter f;
    f.fieldName = field;
    f.fieldTitle = title;
    f.dataType = int(kind);
    return f;
}

// Text, checked and key are separate members, and the kind of the filter decides which one is
// read. Each helper fills one of them and leaves the rest at their defaults.
FilterValue text(const QString &t)
{
    FilterValue v;
    v.text = t;
    return v;
}

FilterValue checked(bool on)
{
    FilterValue v;
    v.checked = on;
    return v;
}

// A default-built QVariant stands for a lookup with nothing chosen, and such a field adds no term.
FilterValue key(const QVariant &k)
{
    FilterValue v;
    v.key = k;
    return v;
}

// The arguments follow the order in which the parts end up in a statement, except that the fixed
// condition sWhere is written before the period on sDate. sOrder holds the complete clause,
// including "order by".
core::ReportDef def(const QString &sql0, const QString &sDate, const QString &sWhere, const QString &sOrder,
                    bool proce = false)
{
    core::ReportDef d;
    d.SQL0 = sql0;
    d.sDate = sDate;
    d.sWhere = sWhere;
    d.sOrder = sOrder;
    d.isProce = proce;
    return d;
}

// Sets the dates only. The default times make the bounds 2026-03-01 00:00:00 and 2026-03-31
// 23:59:59, which the composer tests expect as bound values.
ReportPeriod period()
{
    ReportPeriod p;
    p.beginDate = QDate(2026, 3, 1);
    p.endDate = QDate(2026, 3, 31);
    return p;
}

} // namespace

// Lets these types travel through QVariant, which is how addColumn and QFETCH store test data. The
// macro has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(zq::core::ReportDef)
Q_DECLARE_METATYPE(QList<zq::reports::ReportFilter>)
Q_DECLARE_METATYPE(QList<zq::reports::FilterValue>)

class TestReportConditions : public QObject {
    Q_OBJECT

private slots:
    // The check works on the text alone and needs no database. It has to tell a real semicolon
    // from one inside a literal, a quoted name or a comment.
    void statementCheck_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("select") << "select BNo from XFMaster" << true;
        QTest::newRow("with") << "with a as (select 1 as x) select x from a" << true;
        // Both comment forms are skipped before the first word is read, and that word is accepted
        // in upper case too.
        QTest::newRow("leading comment") << "-- 流水\n/* 说明 */ SELECT 1" << true;
        QTest::newRow("semicolon in text") << "select ';' as x" << true;
        QTest::newRow("semicolon in name") << "select 1 as \"a;b\"" << true;
        QTest::newRow("semicolon in comments") << "select 1 -- ;\n /* ; */" << true;
        // Two quotes in a row are one quote inside the literal, so the text continues up to the
        // semicolon and beyond it; the semicolon ends nothing.
        QTest::newRow("doubled quote") << "select 'it''s;' as x" << true;
        QTest::newRow("pg cast") << "select 1::text as x" << true;
        QTest::newRow("second statement") << "select 1; delete from XFMaster" << false;
        // Refused although nothing follows it. The composer appends conditions and the order
        // clause to this text, and they would land behind the semicolon.
        QTest::newRow("trailing semicolon") << "select 1;" << false;
        QTest::newRow("delete") << "delete from XFMaster" << false;
        QTest::newRow("update") << "  update S_Rep set RName = 'x'" << false;
        QTest::newRow("pragma") << "PRAGMA query_only = OFF" << false;
        QTest::newRow("empty") << "  -- nothing\n" << false;
        // In PostgreSQL E'\'' is a complete literal holding one quote, so the semicolon after it
        // is real. Read without the backslash rule, the two quotes look doubled and the literal
        // seems to run on to the last quote, hiding the delete.
        QTest::newRow("escaped quote hides semicolon") << "select E'\\''; delete from XFMaster --'" << false;
        // The semicolon is inside a PostgreSQL dollar-quoted text, but that form is refused as a
        // whole.
        QTest::newRow("dollar quote") << "select $$;$$" << false;
        // An unfinished literal or comment is refused, since whatever is appended later would
        // become part of it.
        QTest::newRow("open quote") << "select 'abc" << false;
        QTest::newRow("open comment") << "select 1 /* ;" << false;
        // Valid SQL, but the first thing in the text has to be the word select or with.
        QTest::newRow("parenthesis first") << "(select 1)" << false;
    }
    void statementCheck()
    {
        QFETCH(QString, sql);
        QFETCH(bool, accepted);
        const QString error = checkReportStatement(sql);
        // An empty message means accepted; there is no separate flag.
        QCOMPARE(error.isEmpty(), accepted);
    }

    // One term per filled field, in the bar's order; values only as bound values.
    void conditionTerms_data()
    {
        QTest::addColumn<QList<ReportFilter>>("filters");
        QTest::addColumn<QList<FilterValue>>("values");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("bound");

        const ReportFilter name = filter(QStringLiteral("R_Name"), FilterKind::Text);
        const ReportFilter guests = filter(QStringLiteral("MNum"), FilterKind::Number);
        const ReportFilter day = filter(QStringLiteral("M.GathDate"), FilterKind::Date);
        const ReportFilter dish = filter(QStringLiteral("D.B_ChuPinAut_ID"), FilterKind::Lookup);
        const ReportFilter pay = filter(QStringLiteral("P.PName"), FilterKind::List);
        const ReportFilter hung = filter(QStringLiteral("isGD"), FilterKind::Check);
        // The text form on SQLite: both sides go through lower(), and the cast lets a column of
        // another type be searched as text. The C++ literal '\\' is a single backslash in the
        // statement.
        const QString like = QStringLiteral("lower(CAST(R_Name AS TEXT)) LIKE lower(:zqf0) ESCAPE '\\'");

        // What counts as empty depends on the kind: blanks for a number, an input mask with just
        // its dashes for a date, an invalid QVariant for a lookup. With no term left the condition
        // text is empty, not "1=1".
        QTest::newRow("all empty") << QList<ReportFilter>{name, guests, day, dish, pay}
                                   << QList<FilterValue>{text({}), text(QStringLiteral("  ")), text(QStringLiteral("    -  -  ")), key({}), text({})}
                                   << QString() << QVariantList{};
        // The wildcards in "5%_a" each get a backslash, giving 5\%\_a, and then the builder adds
        // its own percent sign at both ends: %5\%\_a%.
        QTest::newRow("text, wildcards literal") << QList<ReportFilter>{name} << QList<FilterValue>{text(QStringLiteral("5%_a"))}
                                   << like << QVariantList{QStringLiteral("%5\\%\\_a%")};
        // Blanks around the number are dropped. A whole number is bound as an integer, a decimal
        // one as a double.
        QTest::newRow("number whole") << QList<ReportFilter>{guests} << QList<FilterValue>{text(QStringLiteral(" 4 "))}
                                      << QStringLiteral("MNum = :zqf0") << QVariantList{qlonglong(4)};
        QTest::newRow("number decimal") << QList<ReportFilter>{guests} << QList<FilterValue>{text(QStringLiteral("12.5"))}
                                        << QStringLiteral("MNum = :zqf0") << QVariantList{12.5};
        // The day is compared with the first ten characters of the column, so a stored 2026-03-05
        // 18:30:00 matches 2026-03-05 whatever its time.
        QTest::newRow("date is its day") << QList<ReportFilter>{day} << QList<FilterValue>{text(QStringLiteral("2026-03-05"))}
                                         << QStringLiteral("substr(M.GathDate, 1, 10) = :zqf0") << QVariantList{QStringLiteral("2026-03-05")};
        QTest::newRow("lookup key") << QList<ReportFilter>{dish} << QList<FilterValue>{key(7)}
                                    << QStringLiteral("D.B_ChuPinAut_ID = :zqf0") << QVariantList{7};
        // The bound value keeps its spelling "Cash"; the folding happens inside the statement, on
        // both sides.
        QTest::newRow("list ignores case") << QList<ReportFilter>{pay} << QList<FilterValue>{text(QStringLiteral("Cash"))}
                                           << QStringLiteral("lower(CAST(P.PName AS TEXT)) = lower(:zqf0)") << QVariantList{QStringLiteral("Cash")};
        QTest::newRow("check ticked") << QList<ReportFilter>{hung} << QList<FilterValue>{checked(true)}
                                      << QStringLiteral("isGD = :zqf0") << QVariantList{1};
        // A check box has no empty state, so it adds a term in either position, unlike the other
        // kinds.
        QTest::newRow("check not ticked still filters") << QList<ReportFilter>{hung} << QList<FilterValue>{checked(false)}
                                                        << QStringLiteral("isGD = :zqf0") << QVariantList{0};
        // The number in a placeholder is the position in the filter bar, not a count of the terms.
        // The empty name field at position 1 is skipped, so guests keeps :zqf2 and there is no
        // :zqf1.
        QTest::newRow("order kept, empty skipped")
            << QList<ReportFilter>{hung, name, guests} << QList<FilterValue>{checked(false), text({}), text(QStringLiteral("3"))}
            << QStringLiteral("isGD = :zqf0 and MNum = :zqf2") << QVariantList{0, qlonglong(3)};
    }
    void conditionTerms()
    {
        QFETCH(QList<ReportFilter>, filters);
        QFETCH(QList<FilterValue>, values);
        QFETCH(QString, sql);
        QFETCH(QVariantList, bound);
        // The dialect is built from the engine alone, so the expected texts are checked without a
        // connection.
        const Condition c = filterCondition(filters, values, Dialect(Engine::SQLite));
        QVERIFY2(c.ok, qPrintable(c.error));
        QCOMPARE(c.sql, sql);
        // The values are read in the container's own order, and the expected lists rely on that
        // being the order of the placeholder names. By name :zqf10 would come before :zqf2, so a
        // row with more than ten filters needs care.
        QVariantList got;
        for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
            got << it.value();
        QCOMPARE(got, bound);
    }

    void conditionTextIgnoresCaseOnPostgres()
    {
        const Condition c = filterCondition({filter(QStringLiteral("R_Name"), FilterKind::Text)}, {text(QStringLiteral("a"))},
                                            Dialect(Engine::PostgreSQL));
        // ILIKE ignores case by itself, so the two lower() calls of the SQLite form are not
        // needed.
        QCOMPARE(c.sql, QStringLiteral("CAST(R_Name AS TEXT) ILIKE :zqf0 ESCAPE '\\'"));
    }

    // A value that does not read as its kind, or a field that is no column, stops the run.
    void conditionRefusals_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::newRow("number text") << "MNum" << int(FilterKind::Number) << "abc";
        // Starts like a number, but the whole text has to read as one. The same holds for the date
        // with extra text further down.
        QTest::newRow("number with sql") << "MNum" << int(FilterKind::Number) << "1 or 1=1";
        QTest::newRow("bad date") << "GathDate" << int(FilterKind::Date) << "2026-13-01";
        QTest::newRow("date with sql") << "GathDate" << int(FilterKind::Date) << "2026-01-01' or '1'='1";
        // A field name is written into the statement and cannot be bound like a value, so it has
        // to be a plain column name.
        QTest::newRow("field expression") << "1=1 or R_Name" << int(FilterKind::Text) << "x";
        // The value is empty, yet the field is still checked, because a check box adds a term even
        // when unticked.
        QTest::newRow("field with semicolon") << "R_Name;drop" << int(FilterKind::Check) << "";
        // One prefix is allowed, as in M.GathDate; a second one is not.
        QTest::newRow("three parts") << "a.b.c" << int(FilterKind::Text) << "x";
    }
    void conditionRefusals()
    {
        QFETCH(QString, field);
        QFETCH(int, kind);
        QFETCH(QString, value);
        const Condition c = filterCondition({filter(field, FilterKind(kind), QStringLiteral("人数"))}, {text(value)},
                                            Dialect(Engine::SQLite));
        QVERIFY(!c.ok);
        // The message carries the field's title, the name under which the filter bar shows it,
        // rather than the column name.
        QVERIFY(c.error.contains(QStringLiteral("人数")));
        // A refused condition must also stop the composer. An empty statement beside ok = false
        // leaves nothing that could run without the filter.
        const ComposedReport r = composeReport(def(QStringLiteral("select * from XFMaster"), {}, {}, {}), period(), c);
        QVERIFY(!r.ok);
        QVERIFY(r.sql.isEmpty());
    }

    // Fixed condition, period, filter: each in parentheses, in that order; then the order clause.
    void composeSelect_data()
    {
        QTest::addColumn<core::ReportDef>("report");
        QTest::addColumn<QString>("filterSql");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        const QString s0 = QStringLiteral("select * from XFMaster");
        // The fixed condition contains an "or". As "and" binds tighter, without the parentheses a
        // bill with isFinish=1 would pass whatever its payment date or number of guests.
        QTest::newRow("all three") << def(s0, QStringLiteral("GathDate"), QStringLiteral("isFinish=1 or isGD=1"), QStringLiteral("order by GathDate"))
                                   << QStringLiteral("MNum = :zqf0")
                                   << s0 + QStringLiteral(" where (isFinish=1 or isGD=1) and (GathDate >= :BeginDate and GathDate <= :EndDate) and (MNum = :zqf0)\n order by GathDate")
                                   << QStringList{QStringLiteral(":BeginDate"), QStringLiteral(":EndDate"), QStringLiteral(":zqf0")};
        // With no condition at all the word "where" is left out too. No period column also means
        // no period values, so the list of names is empty although a period is passed in.
        QTest::newRow("none") << def(s0, {}, {}, QStringLiteral("order by BNo")) << QString()
                              << s0 + QStringLiteral("\n order by BNo") << QStringList{};
        QTest::newRow("no order") << def(s0, {}, QStringLiteral("isFinish=1"), {}) << QString()
                                  << s0 + QStringLiteral(" where (isFinish=1)") << QStringList{};
        QTest::newRow("period only") << def(s0, QStringLiteral("M.GathDate"), {}, {}) << QString()
                                     << s0 + QStringLiteral(" where (M.GathDate >= :BeginDate and M.GathDate <= :EndDate)")
                                     << QStringList{QStringLiteral(":BeginDate"), QStringLiteral(":EndDate")};
    }
    void composeSelect()
    {
        QFETCH(core::ReportDef, report);
        QFETCH(QString, filterSql);
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        Condition c;
        c.sql = filterSql;
        // The value is added only when the text uses its placeholder, so the names compared below
        // match what the statement refers to.
        if (!filterSql.isEmpty())
            c.values.insert(QStringLiteral(":zqf0"), 3);
        const ComposedReport r = composeReport(report, period(), c);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.sql, sql);
        // The names are expected in sorted order, where the capitals of :BeginDate and :EndDate
        // come before :zqf0.
        QCOMPARE(r.values.keys(), names);
        // The finished statement has to pass the same check as the text it was built from, so the
        // added parts must not break it.
        QVERIFY(checkReportStatement(r.sql).isEmpty());
        if (names.contains(QStringLiteral(":EndDate")))
            QCOMPARE(r.values.value(QStringLiteral(":EndDate")).toString(), QStringLiteral("2026-03-31 23:59:59"));
    }

    void composeProcedure_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sWhere");
        QTest::addColumn<QString>("filterSql");
        QTest::addColumn<QString>("sql");
        // A stored text brings its own period comparison and marks with {{COND}} where the
        // conditions go.
        const QString t = QStringLiteral("select * from XFMaster where GathDate>=:BeginDate and GathDate<=:EndDate and {{COND}}");
        const QString head = QStringLiteral("select * from XFMaster where GathDate>=:BeginDate and GathDate<=:EndDate and ");
        // The slot follows an "and", so it cannot be left empty; 1=1 keeps the statement valid
        // without changing the result.
        QTest::newRow("no condition") << t << QString() << QString() << head + QStringLiteral("1=1");
        // The inner parentheses belong to the single part, the outer ones to the whole slot. They
        // keep the parts together even if the stored text has an "or" beside the slot.
        QTest::newRow("filter") << t << QString() << QStringLiteral("MNum = :zqf0") << head + QStringLiteral("((MNum = :zqf0))");
        QTest::newRow("fixed and filter") << t << QStringLiteral("isFinish=1") << QStringLiteral("MNum = :zqf0")
                                          << head + QStringLiteral("((isFinish=1) and (MNum = :zqf0))");
        // An empty expected statement marks a row that has to be refused. Without a slot the
        // conditions would be lost silently, so exactly one is required.
        QTest::newRow("no slot") << QStringLiteral("select 1") << QString() << QString() << QString();
        QTest::newRow("two slots") << t + QStringLiteral(" or {{COND}}") << QString() << QString() << QString();
    }
    void composeProcedure()
    {
        QFETCH(QString, text);
        QFETCH(QString, sWhere);
        QFETCH(QString, filterSql);
        QFETCH(QString, sql);
        Condition c;
        c.sql = filterSql;
        // No period column: the procedure still gets the period.
        const ComposedReport r = composeReport(def(QStringLiteral("RP_X"), {}, sWhere, QStringLiteral("order by 1"), true), period(), c, text);
        // "order by 1" is passed in but appears in none of the expected texts: a procedure's
        // sorting belongs in its stored text, and sOrder is not appended.
        QCOMPARE(r.ok, !sql.isEmpty());
        QCOMPARE(r.sql, sql);
        if (r.ok) {
            QCOMPARE(r.values.value(QStringLiteral(":BeginDate")).toString(), QStringLiteral("2026-03-01 00:00:00"));
            QCOMPARE(r.values.value(QStringLiteral(":EndDate")).toString(), QStringLiteral("2026-03-31 23:59:59"));
        } else {
            // The message names the slot marker, so whoever maintains the stored text can see what
            // to correct.
            QVERIFY(r.error.contains(QStringLiteral("{{COND}}")));
        }
    }

    // SQL0 is two blanks here, which count as empty. The period column is set, yet no "where" is
    // built around the missing statement.
    void composeEdges()
    {
        // An empty statement runs nothing and is no error.
        ComposedReport r = composeReport(def(QStringLiteral("  "), QStringLiteral("GathDate"), {}, {}), period(), Condition());
        QVERIFY(r.ok);
        QVERIFY(r.sql.isEmpty());
        // The period column is a column name.
        r = composeReport(def(QStringLiteral("select 1"), QStringLiteral("GathDate or 1=1"), {}, {}), period(), Condition());
        // The column name becomes part of the statement text, so an expression is refused in the
        // same way as in a filter field.
        QVERIFY(!r.ok);
    }

    // Weeks run Sunday to Saturday; times stay as they were.
    void periodMenu_data()
    {
        // The current day is passed in as a value, so the results do not depend on the clock of
        // the machine.
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        const QDate wed(2026, 1, 7);
        QTest::newRow("today") << wed << 0 << wed << wed;
        QTest::newRow("this week") << wed << 1 << QDate(2026, 1, 4) << QDate(2026, 1, 10);
        QTest::newRow("this month") << wed << 2 << QDate(2026, 1, 1) << QDate(2026, 1, 31);
        QTest::newRow("this year") << wed << 3 << QDate(2026, 1, 1) << QDate(2026, 12, 31);
        // This week starts on 4 January; seven days earlier is 28 December, so the range begins in
        // one year and ends in the next.
        QTest::newRow("last week over the new year") << wed << 4 << QDate(2025, 12, 28) << QDate(2026, 1, 3);
        // January has no earlier month in its own year, so both the month and the year have to
        // step back.
        QTest::newRow("last month in january") << wed << 5 << QDate(2025, 12, 1) << QDate(2025, 12, 31);
        QTest::newRow("last year") << wed << 6 << QDate(2025, 1, 1) << QDate(2025, 12, 31);
        // Qt numbers Sunday as day 7, but here it opens the week: it must go back no days, not
        // seven. The Saturday in the next row is the other end and goes back six.
        QTest::newRow("week of a sunday") << QDate(2026, 3, 1) << 1 << QDate(2026, 3, 1) << QDate(2026, 3, 7);
        QTest::newRow("week of a saturday") << QDate(2026, 2, 28) << 1 << QDate(2026, 2, 22) << QDate(2026, 2, 28);
        QTest::newRow("february of a leap year") << QDate(2028, 3, 15) << 5 << QDate(2028, 2, 1) << QDate(2028, 2, 29);
        // An unknown tag leaves the dates of the current period as they are.
        QTest::newRow("unknown tag") << wed << 9 << QDate(2020, 5, 1) << QDate(2020, 5, 2);
    }
    void periodMenu()
    {
        QFETCH(QDate, today);
        QFETCH(int, tag);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        // Dates far from the test days and times other than the defaults, so a value that was kept
        // can be told from one that was computed or reset.
        ReportPeriod current;
        current.beginDate = QDate(2020, 5, 1);
        current.endDate = QDate(2020, 5, 2);
        current.beginTime = QTime(6, 0, 0);
        current.endTime = QTime(5, 59, 59);
        const ReportPeriod p = periodForMenuTag(tag, today, current);
        QCOMPARE(p.beginDate, begin);
        QCOMPARE(p.endDate, end);
        QCOMPARE(p.beginTime, QTime(6, 0, 0));
        QCOMPARE(p.endTime, QTime(5, 59, 59));
    }

    // December is the month where finding the last day through the following month crosses into a
    // new year. The texts also pin the default times, from the first second of the month to its
    // last.
    void defaultPeriodIsTheMonth()
    {
        const ReportPeriod p = defaultPeriod(QDate(2026, 12, 17));
        QCOMPARE(p.beginDate, QDate(2026, 12, 1));
        QCOMPARE(p.endDate, QDate(2026, 12, 31));
        QCOMPARE(p.beginText(), QStringLiteral("2026-12-01 00:00:00"));
        QCOMPARE(p.endText(), QStringLiteral("2026-12-31 23:59:59"));
    }
};

// As the class is declared in this .cpp file, its generated .moc has to be included here, after
// the class.
ZQ_TEST_MAIN(TestReportConditions)
#include "tst_reportconditions.moc"
