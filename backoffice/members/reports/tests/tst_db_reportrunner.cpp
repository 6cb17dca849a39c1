// The read-only report runner on a real database: report runs with bound period
// and filters, statements that would write, injection texts, procedure reports
// and the lookup lists of the filter bar.
#include "Dates.h"
#include "MenuModel.h"
#include "ReportConditions.h"
#include "ReportRunner.h"
#include "TestDb.h"
#include "ZqTest.h"

using namespace zq;
using namespace zq::reports;
using zqtest::TestDb;

namespace {

// Four bills: two paid in March (the second in its last second), one paid on
// the first of April, one still open.
bool addBills(Db &db)
{
    // Local row type for the inserts. total is text, so a value like 100.5 is bound exactly as
    // written, and a null payName marks a bill without a payment row.
    struct Bill {
        const char *bno, *rid, *rname;
        int guests;
        const char *total;
        int finished;
        QDateTime paid;
        const char *payName;
    };
    // The totals add up to 535.75. The payment times sit on both sides of the end of March:
    // 23:59:59 on the 31st and 00:00:00 on 1 April are one second apart, so a period end that is
    // off by a second changes the result.
    const Bill bills[] = {
        {"T001", "A01", "Hall One", 4, "100.5", 1, QDateTime(QDate(2026, 3, 5), QTime(12, 0)), "现金"},
        {"T002", "A02", "大厅 50%", 2, "80", 1, QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)), "Card"},
        {"T003", "B01", "VIP Room", 6, "300.25", 1, QDateTime(QDate(2026, 4, 1), QTime(0, 0)), "现金"},
        {"T004", "B02", "Garden", 3, "55", 0, QDateTime(), nullptr},
    };
    for (const Bill &b : bills) {
        // RETURNING hands back the new key in the same statement, and the payment row below needs
        // it as XFMasterAut_ID. X_Date is the same for the four bills, so only GathDate can tell
        // them apart by period.
        const auto id = db.scalar(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, MNum, Total, isFinish, X_Date, GathDate) "
                                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING Aut_ID"),
                                  {QString::fromUtf8(b.bno), QString::fromUtf8(b.rid), QString::fromUtf8(b.rname), b.guests,
                                   QString::fromLatin1(b.total), b.finished,
                                   dates::toDb(QDateTime(QDate(2026, 3, 1), QTime(9, 0))), dates::toDb(b.paid)});
        // The insert stops at the first failure; init() then shows lastError() of the same
        // connection.
        if (!id)
            return false;
        // The open bill T004 has no payment name and so adds nothing to XFPayList. The paid bills
        // get one payment each over the full total.
        if (b.payName
            && !db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, PName, PTotal) VALUES (?, ?, ?)"),
                        {id->toInt(), QString::fromUtf8(b.payName), QString::fromLatin1(b.total)}))
            return false;
    }
    return true;
}

// Fingerprint of XFMaster as "count/sum", taken before and after a run to show that nothing was
// written. The integer cast handles the fraction of 535.75 by the engine's own rule, so compare
// the text only with another one from the same database. A failed query gives a text starting with
// "error: ".
QString billState(Db &db)
{
    const auto v = db.scalar(QStringLiteral("SELECT CAST(count(*) AS TEXT) || '/' || CAST(CAST(sum(Total) AS INTEGER) AS TEXT) FROM XFMaster"));
    return v ? v->toString() : QStringLiteral("error: ") + db.lastError();
}

// The times are left at the ReportPeriod defaults. The expected rows rely on those reaching
// 23:59:59 on the last day, or T002 would drop out.
ReportPeriod march()
{
    ReportPeriod p;
    p.beginDate = QDate(2026, 3, 1);
    p.endDate = QDate(2026, 3, 31);
    return p;
}

// Finds a seeded definition by its tag with a linear search. An unknown tag or a failed load gives
// a default-built definition rather than an error, so a caller notices it through its own checks,
// such as the one on sOrder or isProce.
core::ReportDef report(Db &db, int tag)
{
    QList<core::ReportDef> all;
    core::loadReports(db, 0, &all);
    for (const core::ReportDef &r : all)
        if (r.iTag == tag)
            return r;
    return {};
}

// Flattens one result column to text in row order, so comparing it checks the sorting as well as
// the rows. value() gives an empty string for an index outside the row, so an unknown field shows
// up as a failed comparison and not as a crash.
QStringList column(const ReportResult &r, const QString &field)
{
    QStringList out;
    const int c = r.columnIndex(field);
    for (const QVariantList &row : r.rows)
        out << row.value(c).toString();
    return out;
}

// The field name doubles as the title here, since these tests do not look at the title. dataType
// holds the kind as a plain int.
ReportFilter filter(const QString &field, FilterKind kind)
{
    ReportFilter f;
    f.fieldName = field;
    f.fieldTitle = field;
    f.dataType = int(kind);
    return f;
}

// Sets just the text. The other members keep their defaults, which is why the check box row below
// counts as unticked.
FilterValue text(const QString &t)
{
    FilterValue v;
    v.text = t;
    return v;
}

} // namespace

// Works with two connections to one database: db() prepares data and inspects it, m_runner runs
// the reports. Checks on what was written go through db(), so they do not depend on the connection
// being tested. Qt Test calls init() and cleanup() around each test function and each data row, so
// no row sees changes made by another.
class TestReportRunner : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDb> m_tdb;
    // Declared after m_tdb, so it is also destroyed before it, the same order cleanup() uses.
    std::unique_ptr<ReportRunner> m_runner;
    Db &db() { return m_tdb->db(); }

private slots:
    void init()
    {
        // The database has to exist and hold the bills before the runner opens, because the runner
        // connects with the parameters of this very database.
        m_tdb = std::make_unique<TestDb>();
        ZQ_REQUIRE_DB(*m_tdb);
        QVERIFY2(addBills(db()), qPrintable(db().lastError()));
        m_runner = std::make_unique<ReportRunner>();
        QVERIFY2(m_runner->open(m_tdb->params()), qPrintable(m_runner->lastError()));
    }
    void cleanup()
    {
        // The runner goes first, as its connection points at the database that m_tdb holds.
        // Resetting an empty pointer does nothing, so this also works after an init() that stopped
        // early.
        m_runner.reset();
        m_tdb.reset();
    }

    // The seeded day book: fixed condition, period up to its last second, order clause.
    void selectReportRunsForThePeriod()
    {
        // T003 is paid one second after the period ends and T004 is not finished, so T001 and T002
        // remain, in the order of their payment times.
        const core::ReportDef def = report(db(), 8001);
        QCOMPARE(def.sOrder, QStringLiteral("order by GathDate"));
        const ReportResult r = runReport(*m_runner, def, march(), Condition());
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(column(r, QStringLiteral("BNo")), (QStringList{QStringLiteral("T001"), QStringLiteral("T002")}));
        // Read as a number, so the check does not depend on the type the driver returns for Total.
        // 100.5 has an exact binary form, so comparing doubles is sound here.
        QCOMPARE(r.rows.first().value(r.columnIndex(QStringLiteral("Total"))).toDouble(), 100.5);
    }

    // Values of every kind reach the statement bound, and find what they should.
    void filtersFindTheirRows_data()
    {
        // The filter is added to report 8001 for March, so T001 and T002 are the only candidates;
        // an expected list is always a subset of these two.
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("bills");
        // "hALL" has to be found inside "Hall One": a text filter looks for a part of the value
        // and folds case on both sides.
        QTest::newRow("text ignores case") << "R_Name" << int(FilterKind::Text) << "hALL" << QStringList{"T001"};
        // The percent sign is part of the searched text and matches the one in the name of T002.
        QTest::newRow("text percent is literal") << "R_Name" << int(FilterKind::Text) << "50%" << QStringList{"T002"};
        // A list filter compares the whole value, unlike a text filter, but still folds case:
        // "a02" equals "A02".
        QTest::newRow("list ignores case") << "R_ID" << int(FilterKind::List) << "a02" << QStringList{"T002"};
        QTest::newRow("number decimal") << "Total" << int(FilterKind::Number) << "100.5" << QStringList{"T001"};
        QTest::newRow("number whole") << "MNum" << int(FilterKind::Number) << "2" << QStringList{"T002"};
        // T002 was paid at 23:59:59 on that day. The filter compares just the date part, so the
        // time does not matter.
        QTest::newRow("date is the whole day") << "GathDate" << int(FilterKind::Date) << "2026-03-31" << QStringList{"T002"};
        // An unticked box is a condition of its own, isGD = 0. addBills() does not set isGD, so
        // both bills match through the column's default.
        QTest::newRow("check box unticked") << "isGD" << int(FilterKind::Check) << "" << QStringList{"T001", "T002"};
        // Texts that try to leave their literal are searched for as they stand.
        QTest::newRow("quote or true") << "R_Name" << int(FilterKind::Text) << "' or '1'='1" << QStringList{};
        // If this text became part of the statement, "or 1=1" would bring rows back. Bound as a
        // value it is merely a name that no bill has, hence the empty list.
        QTest::newRow("comment out") << "R_Name" << int(FilterKind::Text) << "%' or 1=1 --" << QStringList{};
        QTest::newRow("second statement") << "R_Name" << int(FilterKind::Text) << "x'); delete from XFMaster; --" << QStringList{};
        QTest::newRow("union") << "R_Name" << int(FilterKind::List) << "' union select BNo from XFMaster --" << QStringList{};
    }
    void filtersFindTheirRows()
    {
        QFETCH(QString, field);
        QFETCH(int, kind);
        QFETCH(QString, value);
        QFETCH(QStringList, bills);
        // Taken through the other connection before the run and compared at the end, so a row such
        // as "second statement" fails if a bill disappears, even when the result itself is empty.
        const QString before = billState(db());
        // The dialect comes from the runner, because the text of a condition differs between
        // SQLite and PostgreSQL.
        const Condition c = filterCondition({filter(field, FilterKind(kind))}, {text(value)}, m_runner->dialect());
        QVERIFY2(c.ok, qPrintable(c.error));
        const ReportResult r = runReport(*m_runner, report(db(), 8001), march(), c);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(column(r, QStringLiteral("BNo")), bills);
        QCOMPARE(billState(db()), before);
    }

    // Nothing the runner is handed changes the database; the error says why.
    void writesAreRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("delete") << "delete from XFMaster";
        QTest::newRow("two statements") << "select 1; delete from XFMaster";
        // "with" is an accepted first word, yet it can lead into a write. connectionIsReadOnly()
        // shows a text of this form passing the statement check and being stopped by the engine.
        QTest::newRow("with insert") << "with x as (select 1 as a) insert into XFMaster (BNo) select 'Z' from x";
        QTest::newRow("with update") << "with x as (select 1 as a) update XFMaster set Total = 0";
        QTest::newRow("with delete") << "with x as (select 1 as a) delete from XFMaster";
        QTest::newRow("pragma") << "pragma query_only = 0";
    }
    void writesAreRefused()
    {
        QFETCH(QString, sql);
        const QString before = billState(db());
        const ReportResult r = m_runner->run(sql);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.trimmed().isEmpty());
        QCOMPARE(billState(db()), before);
        // As a report definition too.
        core::ReportDef def;
        // With just SQL0 set there is no period column, fixed condition or order clause, so the
        // composer has nothing to add and the same text takes the longer way through runReport().
        def.SQL0 = sql;
        const ReportResult viaReport = runReport(*m_runner, def, march(), Condition());
        QVERIFY(!viaReport.ok);
        QCOMPARE(billState(db()), before);
        // The runner stays usable.
        QVERIFY(m_runner->run(QStringLiteral("select count(*) from XFMaster")).ok);
    }

    // Past the statement check, the engine itself refuses: the connection is read-only.
    void connectionIsReadOnly()
    {
        // Each engine gets a statement that passes the check and still writes. On PostgreSQL this
        // is a plain select whose nextval() advances a sequence, which a read-only transaction
        // refuses.
        const QString sql = m_tdb->engine() == Engine::SQLite
            ? QStringLiteral("with x as (select 1 as a) insert into S_RepFilter (RID) select 'Z' from x")
            : QStringLiteral("select nextval(pg_get_serial_sequence('s_rep', 'aut_id'))");
        // Needed for the test to mean anything: had the check refused the text, the error below
        // would not come from the engine.
        QVERIFY(checkReportStatement(sql).isEmpty());
        const ReportResult r = m_runner->run(sql);
        QVERIFY(!r.ok);
        // The engines word the refusal differently, but both messages contain "read".
        QVERIFY2(r.error.contains(QLatin1String("read"), Qt::CaseInsensitive), qPrintable(r.error));
    }

    // Each run sees what other connections committed before it.
    void runsSeeNewRows()
    {
        // The insert goes through the other connection. If the runner kept one transaction open
        // between runs, the second count could still be 4. value() turns a missing row into 0, so
        // a failed run fails the comparison.
        const QString sql = QStringLiteral("select count(*) from XFMaster");
        QCOMPARE(m_runner->run(sql).rows.value(0).value(0).toInt(), 4);
        QVERIFY(db().exec(QStringLiteral("INSERT INTO XFMaster (BNo) VALUES ('T005')")));
        QCOMPARE(m_runner->run(sql).rows.value(0).value(0).toInt(), 5);
    }

    void valuesAreChecked()
    {
        // A filter value of the wrong kind runs nothing.
        const Condition c = filterCondition({filter(QStringLiteral("MNum"), FilterKind::Number)}, {text(QStringLiteral("2 or 1=1"))},
                                            m_runner->dialect());
        // The condition is already refused, and runReport() has to pass that on. Running without
        // the filter instead would return both March bills.
        const ReportResult r = runReport(*m_runner, report(db(), 8001), march(), c);
        QVERIFY(!r.ok);
        QVERIFY(r.rows.isEmpty());
        // A placeholder without a value is an error, not a NULL.
        const ReportResult missing = m_runner->run(QStringLiteral("select * from XFMaster where BNo = :bno"));
        QVERIFY(!missing.ok);
        // The message names the placeholder. Bound as NULL, the comparison would match no row and
        // the mistake would look like an empty report.
        QVERIFY(missing.error.contains(QStringLiteral(":bno")));
        // An empty statement gives no rows and no error.
        core::ReportDef empty = report(db(), 8001);
        // The period column and order clause stay set; the empty SQL0 alone decides that nothing
        // runs.
        empty.SQL0.clear();
        const ReportResult none = runReport(*m_runner, empty, march(), Condition());
        QVERIFY(none.ok);
        QVERIFY(none.rows.isEmpty());
        QVERIFY(none.columns.isEmpty());
    }

    // The seeded procedure report: period bound, condition in its slot.
    void procedureReport()
    {
        // For a procedure report SQL0 is not a statement but a name, looked up as ProName in
        // R_ProSQL; the text to run is in ProText.
        const core::ReportDef def = report(db(), 8006);
        QVERIFY(def.isProce);
        ReportResult r = runReport(*m_runner, def, march(), Condition());
        QVERIFY2(r.ok, qPrintable(r.error));
        // Cash also has 300.25 from T003, paid in April. The expected 100.5 instead of 400.75
        // shows that the period reached the stored statement.
        QCOMPARE(column(r, QStringLiteral("PName")), (QStringList{QStringLiteral("Card"), QStringLiteral("现金")}));
        QCOMPARE(column(r, QStringLiteral("PTotal")), (QStringList{QStringLiteral("80"), QStringLiteral("100.5")}));

        // The prefix P has to be an alias inside the stored statement, since the condition is put
        // into that text.
        const Condition card = filterCondition({filter(QStringLiteral("P.PName"), FilterKind::List)}, {text(QStringLiteral("CARD"))},
                                               m_runner->dialect());
        r = runReport(*m_runner, def, march(), card);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(column(r, QStringLiteral("PName")), QStringList{QStringLiteral("Card")});

        // A stored statement without exactly one slot, or no stored statement at all.
        QVERIFY(db().exec(QStringLiteral("INSERT INTO R_ProSQL (ProName, ProText) VALUES ('RP_Two', 'select 1 where {{COND}} and {{COND}}')")));
        // A copy of the seeded definition with another name, so the stored text is what differs.
        // The error must name the procedure in both cases.
        core::ReportDef two = def;
        two.SQL0 = QStringLiteral("RP_Two");
        r = runReport(*m_runner, two, march(), Condition());
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains(QStringLiteral("RP_Two")));
        two.SQL0 = QStringLiteral("RP_Missing");
        r = runReport(*m_runner, two, march(), Condition());
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains(QStringLiteral("RP_Missing")));
    }

    // Lookup lists read only tables and columns the catalogue knows.
    void lookupLists_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("ok");
        // isFinish=1 leaves out the open bill T004, so three entries remain.
        QTest::newRow("table and columns") << "XFMaster" << "BNo" << "R_Name" << "isFinish=1" << true;
        // The table name is found regardless of case. Without a key field or condition the four
        // different R_ID values come back.
        QTest::newRow("list only") << "xfmaster" << "" << "R_ID" << "" << true;
        QTest::newRow("no such table") << "NoTable" << "BNo" << "R_Name" << "" << false;
        // Starts with a real table name, but the whole text has to be a known name, not just its
        // beginning.
        QTest::newRow("table text") << "XFMaster where 1=1 --" << "BNo" << "R_Name" << "" << false;
        QTest::newRow("no such column") << "XFMaster" << "BNo" << "Nothing" << "" << false;
        QTest::newRow("column text") << "XFMaster" << "BNo" << "R_Name from S_Rep --" << "" << false;
        // The condition is free text and cannot be looked up as a name; here the second statement
        // gets it refused.
        QTest::newRow("condition with a statement") << "XFMaster" << "BNo" << "R_Name" << "1=1; delete from XFMaster" << false;
    }
    void lookupLists()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, list);
        QFETCH(QString, where);
        QFETCH(bool, ok);
        ReportFilter f = filter(QStringLiteral("BNo"), FilterKind::Lookup);
        f.tabName = table;
        f.keyField = key;
        f.listField = list;
        f.where = where;
        QList<LookupEntry> entries;
        QString error;
        const QString before = billState(db());
        QCOMPARE(lookupEntries(*m_runner, f, &entries, &error), ok);
        QCOMPARE(billState(db()), before);
        if (!ok) {
            QVERIFY(!error.isEmpty());
            return;
        }
        // The empty key stands in for the "list only" row, which has no condition and gives 4.
        // Another accepted row with a different condition needs its own expected count.
        QCOMPARE(entries.size(), key.isEmpty() ? 4 : 3);
    }

    // The order matters beyond display, because filterCondition() pairs filters and values by
    // position. The rows are found under "R8001", not under the bare tag 8001.
    void filterRowsInOrder()
    {
        QList<ReportFilter> filters;
        QVERIFY(loadReportFilters(db(), QStringLiteral("R8001"), &filters));
        QStringList fields;
        for (const ReportFilter &f : filters)
            fields << f.fieldName;
        QCOMPARE(fields, (QStringList{QStringLiteral("BNo"), QStringLiteral("R_ID"), QStringLiteral("GathName"), QStringLiteral("MNum")}));
        QCOMPARE(filters.at(1).dataType, int(FilterKind::List));
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included at the end of that same file, or the
// class's meta-object code is missing at link time.
ZQ_TEST_MAIN(TestReportRunner)
#include "tst_db_reportrunner.moc"
