// Report definitions written by the designer and carried in exchange files:
// saving with rights, the round trip of a file, every refusal of an import
// leaving the database as it was, the test run against the report window's run,
// and the rights fills a new report relies on.
#include "Dates.h"
#include "MenuModel.h"
#include "ReportConditions.h"
#include "ReportDefinitions.h"
#include "ReportRunner.h"
#include "RightsAdmin.h"
#include "SchemaFiles.h"
#include "ScriptRunner.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QFile>
#include <QTemporaryDir>

using namespace zq;
using namespace zq::reports;
using zqtest::TestDb;

namespace {

// Exports are written from this template, and unreadableFiles() copies it and then damages the
// copy.
QString templateFile() { return zqtest::TestAppDir::buildAppDir() + QStringLiteral("/CYREP.RP"); }

// The station's grid file.
struct StationFile {
    // Declared before db on purpose: members are destroyed in reverse order, so the database is
    // closed before its directory is removed.
    QTemporaryDir dir;
    Db db;
    bool open()
    {
        // The path lies in a new temporary directory, so the grid table has to be created by the
        // layout script. open() succeeds only when both the connection and the script do.
        ConnectionParams p;
        p.file = dir.filePath(QStringLiteral("sysDit.db"));
        return db.open(p)
               && ScriptRunner::run(db, QString::fromUtf8(schema::fileText(QStringLiteral("21_gridlayouts.sql")))).ok;
    }
};

// A complete definition that passes missingFieldText(). autId keeps its default because the
// database assigns the key. The quotes in SQL1 and the two separate iVer flags are there so that a
// text or flag damaged in storage or in the exchange file shows up in the comparison.
RepDefinition selectReport()
{
    RepDefinition d;
    d.iClass = QStringLiteral("测试报表");
    d.iTag = 8101;
    d.RID = QStringLiteral("R8101");
    d.RName = QStringLiteral("台位人数");
    d.FrmName = QStringLiteral("FrmRep8101");
    d.SQL0 = QStringLiteral("select BNo, R_ID, MNum from XFMaster");
    d.sWhere = QStringLiteral("isFinish=1");
    d.sOrder = QStringLiteral("order by BNo");
    d.sDate = QStringLiteral("GathDate");
    d.SQL1 = QStringLiteral("备注 'quoted'");
    d.iVer[2] = true;
    d.iVer[6] = true;
    return d;
}

// Same fields as selectReport() under other keys, but SQL0 now holds a procedure name instead of a
// statement. That name has to match R_ProSQL.ProName, where storeReport() puts the text. The date
// column and the flags are inherited.
RepDefinition procedureReport()
{
    RepDefinition d = selectReport();
    d.iTag = 8102;
    d.RID = QStringLiteral("R8102");
    d.RName = QStringLiteral("台位汇总");
    d.FrmName = QStringLiteral("FrmRep8102");
    d.isProce = true;
    d.SQL0 = QStringLiteral("RP_RoomCollect");
    d.sWhere.clear();
    d.sOrder.clear();
    return d;
}

// Holds the {{COND}} slot exactly once, since an import refuses a text with none or with two. Over
// the bills of addBills(), March gives one row for A01 and one for A02.
const QString roomCollect = QStringLiteral(
    "select R_ID, count(*) as BCount from XFMaster where isFinish=1 and GathDate>=:BeginDate and "
    "GathDate<=:EndDate and {{COND}} group by R_ID order by R_ID");

// Two filters tied to the report by its RID, the key exportReport() loads them by. The first fills
// the lookup fields, the second sets only a width and leaves the rest at defaults, so both kinds
// go through the round trip.
QList<ReportFilter> filtersOf(const RepDefinition &d)
{
    ReportFilter a;
    a.rid = d.RID;
    a.order = 1;
    a.fieldName = QStringLiteral("R_ID");
    a.fieldTitle = QStringLiteral("台号");
    a.dataType = 5;
    a.tabName = QStringLiteral("B_CRoom");
    a.keyField = QStringLiteral("R_ID");
    a.listField = QStringLiteral("R_ID");
    ReportFilter b;
    b.rid = d.RID;
    b.order = 2;
    b.fieldName = QStringLiteral("BNo");
    b.fieldTitle = QStringLiteral("账单号");
    b.width = 90;
    return {a, b};
}

// Three grid rows in the shape of dit_Grid, keyed by the form name. Caption, order and width
// differ per row (widths 70, 71, 72), so swapped rows cannot compare equal.
QList<QVariantMap> layoutOf(const RepDefinition &d)
{
    QList<QVariantMap> rows;
    const char *fields[] = {"BNo", "R_ID", "MNum"};
    for (int i = 0; i < 3; ++i) {
        // Every layout column is preset to 0 first, so the row has a value for columns not named
        // below. storeReport() and layoutTexts() walk the full column list.
        QVariantMap m;
        for (const QString &c : layoutColumns())
            m.insert(c, 0);
        m[QStringLiteral("TableName")] = d.FrmName;
        m[QStringLiteral("Fileld")] = QString::fromLatin1(fields[i]);
        m[QStringLiteral("Caption")] = QStringLiteral("列%1").arg(i);
        m[QStringLiteral("ECaption")] = QString();
        m[QStringLiteral("FCaption")] = QString();
        m[QStringLiteral("CusterCaption")] = QString();
        // Only the third column, MNum, gets the other data type and the sum flag, which makes it
        // differ from the two text columns.
        m[QStringLiteral("DataType")] = i == 2 ? 2 : 1;
        m[QStringLiteral("isShow")] = 1;
        m[QStringLiteral("isOrder")] = i;
        m[QStringLiteral("iWidth")] = 70 + i;
        m[QStringLiteral("isSum")] = i == 2 ? 1 : 0;
        rows << m;
    }
    return rows;
}

// Comparable texts of stored rows, without their keys.
QStringList layoutRows(Db &db, const QString &key)
{
    // Columns are read in the order of layoutColumns() and rows by isOrder. layoutTexts() uses the
    // same column order and separator, so the two results can be compared directly.
    QStringList out;
    db.eachRow(QStringLiteral("SELECT %1 FROM dit_Grid WHERE TableName = ? ORDER BY isOrder")
                   .arg(layoutColumns().join(QStringLiteral(", "))),
               {key}, [&](const QSqlQuery &q) {
                   QStringList v;
                   for (int i = 0; i < layoutColumns().size(); ++i)
                       v << q.value(i).toString();
                   out << v.join(QLatin1Char('|'));
               });
    return out;
}

// The in-memory counterpart of layoutRows(). Converting each value to text removes type
// differences, so an integer 0 and a stored 0 compare equal. Row order is taken as given, so the
// caller's list must already follow isOrder.
QStringList layoutTexts(const QList<QVariantMap> &rows)
{
    QStringList out;
    for (const QVariantMap &m : rows) {
        QStringList v;
        for (const QString &c : layoutColumns())
            v << m.value(c).toString();
        out << v.join(QLatin1Char('|'));
    }
    return out;
}

// One line per filter in list order, so a lost, doubled or reordered filter changes the result.
// The number and width go in as text.
QStringList filterTexts(const QList<ReportFilter> &filters)
{
    QStringList out;
    for (const ReportFilter &f : filters)
        out << QStringList{f.rid, QString::number(f.order), f.fieldName, f.fieldTitle, QString::number(f.dataType),
                           QString::number(f.width), f.tabName, f.keyField, f.listField, f.where}
                   .join(QLatin1Char('|'));
    return out;
}

// Row counts of every table an import writes, database and station file.
QString state(Db &db, Db &station)
{
    // The result is one string, so a failed comparison prints which table grew or shrank. It sees
    // counts only: an edit, or one row added and another removed in the same table, leaves it
    // unchanged.
    QStringList parts;
    for (const char *t : {"S_Rep", "S_RepFilter", "R_ProSQL", "dit_Grid", "B_UGRRight", "B_UMRRight", "B_GMRight"}) {
        // A count that cannot be read appears as "?" instead of a number, so it differs from a
        // real count.
        const auto n = db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t)));
        parts << QStringLiteral("%1=%2").arg(QLatin1String(t), n ? n->toString() : QStringLiteral("?"));
    }
    const auto n = station.scalar(QStringLiteral("SELECT count(*) FROM dit_Grid"));
    parts << QStringLiteral("station=%1").arg(n ? n->toString() : QStringLiteral("?"));
    return parts.join(QLatin1Char(' '));
}

// Reads the browse right of one group or operator for one report. The owner column is R_ID for
// B_UGRRight and U_ID for B_UMRRight. Table and column names cannot be bound, so they go into the
// text, while the ids are bound.
int browse(Db &db, const char *table, const char *owner, int ownerId, qint64 report)
{
    const auto v = db.scalar(QStringLiteral("SELECT bBrower FROM %1 WHERE %2 = ? AND BID = ?")
                                 .arg(QLatin1String(table), QLatin1String(owner)),
                             {ownerId, report});
    // -1 means that no right was read, which keeps a missing row apart from a closed one, 0.
    return v ? v->toInt() : -1;
}

// A second group with one operator, an administrator beside operator 1.
bool addOperators(Db &db, int *group, int *clerk, int *admin)
{
    // RETURNING hands back the generated key in the same statement. The clerk's RType below needs
    // this group id, so the group has to be inserted first.
    const auto g = db.scalar(QStringLiteral("INSERT INTO B_UGroup (UGroup) VALUES ('收银组') RETURNING R_ID"));
    if (!g)
        return false;
    *group = g->toInt();
    const auto c = db.scalar(QStringLiteral("INSERT INTO B_User (UserID, UName, RType) VALUES ('901', '收银员', ?) "
                                            "RETURNING U_ID"),
                             {*group});
    // RType 1 puts this operator into group 1, the one the tests expect to see a new report opened
    // for. No rights rows are written here; the tests check what the library adds.
    const auto a = db.scalar(QStringLiteral("INSERT INTO B_User (UserID, UName, RType) VALUES ('902', '经理', 1) "
                                            "RETURNING U_ID"));
    if (!c || !a)
        return false;
    *clerk = c->toInt();
    *admin = a->toInt();
    return true;
}

// Three paid bills around the end of March. T001 is well inside the month, T002 is paid in its
// last second and T003 at midnight of 1 April, so a run over 1 to 31 March must give two rows.
bool addBills(Db &db)
{
    struct Bill {
        const char *bno, *rid;
        int guests;
        QDateTime paid;
    };
    const Bill bills[] = {
        {"T001", "A01", 4, QDateTime(QDate(2026, 3, 5), QTime(12, 0))},
        {"T002", "A02", 2, QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59))},
        {"T003", "A01", 6, QDateTime(QDate(2026, 4, 1), QTime(0, 0))},
    };
    for (const Bill &b : bills) {
        // X_Date is set an hour before payment, which puts T003 at 23:00 on 31 March while its
        // GathDate is already April. A run that filtered on X_Date would therefore return three
        // bills instead of two.
        if (!db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, MNum, Total, isFinish, X_Date, GathDate) "
                                    "VALUES (?, ?, '', ?, 10, 1, ?, ?)"),
                     {QString::fromLatin1(b.bno), QString::fromLatin1(b.rid), b.guests,
                      dates::toDb(b.paid.addSecs(-3600)), dates::toDb(b.paid)}))
            return false;
    }
    return true;
}

// What most tests work on: the database, the station's grid file, a runner on the same database
// and a directory for exported files. The constructor cannot report failure, so a test has to
// check ok before it uses the rest.
struct Fixture {
    TestDb tdb{TestDb::Schema::Full};
    StationFile station;
    ReportRunner runner;
    QTemporaryDir files;
    bool ok = false;
    // The chain stops at the first failure, and the runner is opened last because it takes its
    // connection parameters from the test database.
    Fixture() { ok = tdb.ok() && station.open() && runner.open(tdb.params()); }
};

// Stores def with its filters, procedure text and station layout, as the
// designer leaves them before an export.
qint64 storeReport(Fixture &f, const RepDefinition &def)
{
    // The definition goes through the library's own save, so it also gets its rights. A return of
    // 0 stands for failure at any step; the steps already done are not undone.
    DefinitionChanges ch;
    ch.inserted << def;
    QList<qint64> ids;
    if (!saveDefinitions(f.tdb.db(), ch, &ids))
        return 0;
    FilterChanges fc;
    fc.inserted = filtersOf(def);
    if (!saveFilters(f.tdb.db(), fc))
        return 0;
    // Only a procedure report has a text in R_ProSQL. A select report carries its statement in
    // SQL0 itself.
    if (def.isProce
        && !f.tdb.db().exec(QStringLiteral("INSERT INTO R_ProSQL (ProName, ProText) VALUES (?, ?)"),
                            {def.SQL0, roomCollect}))
        return 0;
    // The layout goes to the station file only, not to the dit_Grid of the database, so an export
    // has to fetch it from the station.
    for (const QVariantMap &m : layoutOf(def)) {
        // Values and placeholders are both built from layoutColumns(), which keeps them in step
        // with the column list of the insert.
        QVariantList v;
        for (const QString &c : layoutColumns())
            v << m.value(c);
        QStringList q;
        for (int i = 0; i < v.size(); ++i)
            q << QStringLiteral("?");
        if (!f.station.db.exec(QStringLiteral("INSERT INTO dit_Grid (%1) VALUES (%2)")
                                   .arg(layoutColumns().join(QStringLiteral(", ")), q.join(QLatin1Char(','))),
                               v))
            return 0;
    }
    // value(0) gives 0 on an empty list, which callers read as failure.
    return ids.value(0);
}

// Removes the definition, its procedure text and every layout row of its key.
bool dropReport(Fixture &f, const RepDefinition &def, qint64 id)
{
    // Clears the way for an import of the same report, which would otherwise be refused because
    // the name exists. For a select report SQL0 is a whole statement that matches no ProName, so
    // that delete removes nothing and still succeeds.
    DefinitionChanges ch;
    ch.deleted << id;
    return saveDefinitions(f.tdb.db(), ch)
           && f.tdb.db().exec(QStringLiteral("DELETE FROM R_ProSQL WHERE ProName = ?"), {def.SQL0})
           && f.tdb.db().exec(QStringLiteral("DELETE FROM dit_Grid WHERE TableName = ?"), {def.FrmName})
           && f.station.db.exec(QStringLiteral("DELETE FROM dit_Grid WHERE TableName = ?"), {def.FrmName});
}

// Takes the same steps as an export from the designer: filters from the database, then definition,
// procedure text and station layout gathered into one content, then the file. An empty string
// means that gathering or writing failed.
QString exportReport(Fixture &f, const RepDefinition &def, const QString &name)
{
    QList<ReportFilter> filters;
    loadReportFilters(f.tdb.db(), def.RID, &filters);
    ExchangeContent c;
    QString error;
    if (!gatherExchange(f.tdb.db(), &f.station.db, def, filters, &c, &error))
        return QString();
    // exchangeFileName() may add the extension, so the path returned can differ from the name
    // passed in.
    const QString file = f.files.filePath(exchangeFileName(name));
    return writeExchangeFile(templateFile(), file, c, &error) ? file : QString();
}

} // namespace

// The class has no members: the tests build what they need as locals and can run alone or in any
// order. A slot with a _data partner runs once per row of that table.
class TestReportDefinitions : public QObject {
    Q_OBJECT
private slots:
    void rightsFillAndNewReport();
    void savingDefinitions();
    void requiredFields_data();
    void requiredFields();
    void exchangeFileNames_data();
    void exchangeFileNames();
    void roundTrip_data();
    void roundTrip();
    void importRefusals_data();
    void importRefusals();
    void unreadableFiles_data();
    void unreadableFiles();
    void testRunMatchesReportWindow();
    void tableBrowsing();
};

// Covers the two steps behind a new report's rights: adding the missing rows, closed by default,
// and then opening the report to the administrators. Running the first step twice must add
// nothing.
void TestReportDefinitions::rightsFillAndNewReport()
{
    TestDb tdb;
    ZQ_REQUIRE_DB(tdb);
    Db &db = tdb.db();
    int group = 0, clerk = 0, admin = 0;
    QVERIFY(addOperators(db, &group, &clerk, &admin));
    // Inserted with plain SQL instead of saveDefinitions(), so the rights rows found later come
    // from the calls under test.
    const auto rep = db.scalar(QStringLiteral("INSERT INTO S_Rep (iClass, RName, iTag, FrmName, RID, SQL0) "
                                              "VALUES ('x', '新报表', 8199, 'FrmRep8199', 'R8199', 'select 1') "
                                              "RETURNING Aut_ID"));
    QVERIFY(rep);
    const int id = rep->toInt();

    QString error;
    QVERIFY2(core::rightsadmin::addMissingRights(db, &error), qPrintable(error));
    // Every group and operator has a row for every module and report; none twice.
    for (const char *sql : {"SELECT count(*) FROM B_UGroup G CROSS JOIN B_Model M WHERE NOT EXISTS "
                            "(SELECT 1 FROM B_GMRight R WHERE R.R_ID = G.R_ID AND R.BID = M.BID)",
                            "SELECT count(*) FROM B_User U CROSS JOIN S_Rep S WHERE NOT EXISTS "
                            "(SELECT 1 FROM B_UMRRight R WHERE R.U_ID = U.U_ID AND R.BID = S.Aut_ID)",
                            "SELECT count(*) FROM (SELECT R_ID, BID FROM B_UGRRight GROUP BY R_ID, BID "
                            "HAVING count(*) > 1) D"}) {
        // The queries count what is wrong, namely missing group and module pairs, missing operator
        // and report pairs, and doubled pairs, so 0 is the expected answer for each.
        const auto n = db.scalar(QString::fromLatin1(sql));
        QVERIFY2(n, qPrintable(db.lastError()));
        QCOMPARE(n->toInt(), 0);
    }
    // New rows carry the defaults: closed until opened.
    QCOMPARE(browse(db, "B_UGRRight", "R_ID", 1, id), 0);
    // There is no station file in this test, so the database stands in for both arguments and its
    // dit_Grid is simply counted twice.
    const QString before = state(db, db);
    QVERIFY(core::rightsadmin::addMissingRights(db, &error));
    QCOMPARE(state(db, db), before);

    // Opens the report to group 1 and its operators. The second group and its clerk keep 0, and
    // because browse() gives -1 for a missing row, the checks also prove that their rows exist.
    QVERIFY2(core::rightsadmin::openNewReportToAdministrators(db, id, &error), qPrintable(error));
    QCOMPARE(browse(db, "B_UGRRight", "R_ID", 1, id), 1);
    QCOMPARE(browse(db, "B_UGRRight", "R_ID", group, id), 0);
    QCOMPARE(browse(db, "B_UMRRight", "U_ID", 1, id), 1);
    QCOMPARE(browse(db, "B_UMRRight", "U_ID", admin, id), 1);
    QCOMPARE(browse(db, "B_UMRRight", "U_ID", clerk, id), 0);
    // Other reports keep what they had.
    QCOMPARE(browse(db, "B_UMRRight", "U_ID", 1, 1), 1);
}

// Saves an insertion, an edit and a deletion in one batch and checks contents and rights, then
// forces a batch to fail and checks that nothing of it was kept.
void TestReportDefinitions::savingDefinitions()
{
    Fixture f;
    QVERIFY2(f.ok, qPrintable(f.tdb.error()));
    Db &db = f.tdb.db();
    int group = 0, clerk = 0, admin = 0;
    QVERIFY(addOperators(db, &group, &clerk, &admin));
    QList<RepDefinition> all;
    QVERIFY(loadDefinitions(db, &all));
    // The first stored definition is deleted and the second edited, so two must be there.
    QVERIFY(all.size() >= 2);

    // One batch: a new one, an edit and a deletion.
    DefinitionChanges ch;
    RepDefinition added = selectReport();
    ch.inserted << added;
    RepDefinition edited = all.at(1);
    edited.RName = QStringLiteral("改过的名字");
    edited.iVer[4] = true;
    ch.updated << edited;
    ch.deleted << all.at(0).autId;
    QList<qint64> ids;
    QString error;
    QVERIFY2(saveDefinitions(db, ch, &ids, &error), qPrintable(error));
    // Only insertions yield ids; the update and the deletion add none.
    QCOMPARE(ids.size(), 1);

    QList<RepDefinition> after;
    QVERIFY(loadDefinitions(db, &after));
    // One definition came and one went, so the number is unchanged. With the old first entry gone,
    // the edited second one moves to the front, and the new one comes last.
    QCOMPARE(after.size(), all.size());
    QCOMPARE(after.first(), edited);
    // The database chose the key, so the expected copy takes it over before the comparison.
    added.autId = ids.first();
    QCOMPARE(after.last(), added);
    QCOMPARE(browse(db, "B_UMRRight", "U_ID", admin, ids.first()), 1);
    QCOMPARE(browse(db, "B_UMRRight", "U_ID", clerk, ids.first()), 0);
    QCOMPARE(browse(db, "B_UGRRight", "R_ID", group, ids.first()), 0);
    // An edit is not a new report: the administrator keeps what he had.
    QCOMPARE(browse(db, "B_UMRRight", "U_ID", 1, edited.autId), 1);

    // A failing statement leaves the whole batch unwritten.
    const QString before = state(db, f.station.db);
    // The insertion and the deletion are valid by themselves. Only the update fails, so any trace
    // of the other two would mean that the batch was not rolled back as a whole.
    DefinitionChanges bad;
    bad.inserted << procedureReport();
    bad.deleted << after.last().autId;
    // The update violates a check only the database knows about.
    QVERIFY2(db.execRaw(QStringLiteral("CREATE UNIQUE INDEX UX_zq_guard ON S_Rep (RName, iTag, RID)")), qPrintable(db.lastError()));
    // Takes name, tag and number from the second definition but keeps its own key, so the update
    // would create a second row with the same three values and hit the unique index.
    RepDefinition clash = after.first();
    clash.RName = after.at(1).RName;
    clash.iTag = after.at(1).iTag;
    clash.RID = after.at(1).RID;
    bad.updated << clash;
    QVERIFY(!saveDefinitions(db, bad, &ids, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(state(db, f.station.db), before);
    // The counts alone are not enough here: one insertion and one deletion would leave S_Rep at
    // the same number. Reloading compares the contents as well.
    QList<RepDefinition> still;
    QVERIFY(loadDefinitions(db, &still));
    QCOMPARE(still, after);
}

// The rows stand in the order in which the fields are checked. An empty text means that nothing is
// missing.
void TestReportDefinitions::requiredFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << "" << "";
    QTest::newRow("tag") << "iTag" << "tag不能为空！";
    QTest::newRow("number") << "RID" << "编号不能为空！";
    QTest::newRow("name") << "RName" << "报表名称不能为空！";
    QTest::newRow("form") << "FrmName" << "窗体名称不能为空！";
    QTest::newRow("sql") << "SQL0" << "SQL内容不能为空！";
    QTest::newRow("blanks only") << "SQL0 blank" << "SQL内容不能为空！";
}

void TestReportDefinitions::requiredFields()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    // Starts from a complete definition and empties one field, so the message can come from that
    // field alone. A tag of 0 counts as empty, and so does SQL made of blanks and line breaks.
    RepDefinition d = selectReport();
    if (field == QLatin1String("iTag"))
        d.iTag = 0;
    else if (field == QLatin1String("RID"))
        d.RID.clear();
    else if (field == QLatin1String("RName"))
        d.RName.clear();
    else if (field == QLatin1String("FrmName"))
        d.FrmName.clear();
    else if (field == QLatin1String("SQL0"))
        d.SQL0.clear();
    else if (field == QLatin1String("SQL0 blank"))
        d.SQL0 = QStringLiteral("  \n ");
    QCOMPARE(missingFieldText(d), text);
    // The first empty box is named, in the window's order.
    d.RName.clear();
    // With the name empty too, a missing tag or number must still be reported first, because both
    // come before the name. The later fields are left out, since the name would now be reported in
    // their place.
    if (field == QLatin1String("iTag") || field == QLatin1String("RID"))
        QCOMPARE(missingFieldText(d), text);
}

// The extension is added only when the name does not contain it yet, in either case and at any
// position: a.CRF.bak stays as it is, while a.txt becomes a.txt.CRF.
void TestReportDefinitions::exchangeFileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("used");
    QTest::newRow("plain") << "/tmp/报表" << "/tmp/报表.CRF";
    QTest::newRow("has it") << "/tmp/a.CRF" << "/tmp/a.CRF";
    QTest::newRow("lower case") << "/tmp/a.crf" << "/tmp/a.crf";
    QTest::newRow("inside") << "/tmp/a.CRF.bak" << "/tmp/a.CRF.bak";
    QTest::newRow("other extension") << "/tmp/a.txt" << "/tmp/a.txt.CRF";
}

void TestReportDefinitions::exchangeFileNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, used);
    QCOMPARE(exchangeFileName(chosen), used);
}

// The last row checks that a report without any grid rows can still be exported and imported, with
// an empty layout on both sides.
void TestReportDefinitions::roundTrip_data()
{
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<bool>("withLayout");
    QTest::newRow("select report") << false << true;
    QTest::newRow("procedure report") << true << true;
    QTest::newRow("no layout rows") << false << false;
}

// Stores a report, exports it, reads the file back, has a second import refused, removes the
// report and imports it again. The definition, filters, procedure text, layout, rights and result
// rows must then match what was there at the start.
void TestReportDefinitions::roundTrip()
{
    QFETCH(bool, procedure);
    QFETCH(bool, withLayout);
    Fixture f;
    QVERIFY2(f.ok, qPrintable(f.tdb.error()));
    Db &db = f.tdb.db();
    QVERIFY(addBills(db));
    int group = 0, clerk = 0, admin = 0;
    QVERIFY(addOperators(db, &group, &clerk, &admin));
    const RepDefinition def = procedure ? procedureReport() : selectReport();
    const qint64 id = storeReport(f, def);
    QVERIFY2(id > 0, qPrintable(db.lastError()));
    if (!withLayout)
        QVERIFY(f.station.db.exec(QStringLiteral("DELETE FROM dit_Grid")));
    const QStringList layoutBefore = layoutRows(f.station.db, def.FrmName);
    // Guards the setup: without this check a failed layout insert would make the later comparisons
    // pass with two empty lists.
    QCOMPARE(layoutBefore.isEmpty(), !withLayout);

    const QString file = exportReport(f, def, QStringLiteral("交换"));
    QVERIFY(!file.isEmpty());
    QVERIFY(file.endsWith(QStringLiteral("交换.CRF")));
    // No temporary file may remain beside the finished export.
    QVERIFY(!QFile::exists(file + QStringLiteral(".tmp")));

    // What the file carries, read back without the database.
    ExchangeContent read;
    QString error;
    QVERIFY2(readExchangeFile(file, &read, &error), qPrintable(error));
    RepDefinition expected = def;
    // The key belongs to the database the report came from, so the file does not carry it.
    expected.autId = 0;
    QCOMPARE(read.def, expected);
    QCOMPARE(read.procedure.has_value(), procedure);
    if (procedure)
        QCOMPARE(*read.procedure, roomCollect);
    QCOMPARE(filterTexts(read.filters), filterTexts(filtersOf(def)));
    QCOMPARE(layoutTexts(read.layout), layoutBefore);

    // The same file a second time refuses with the name, before writing anything.
    const QString full = state(db, f.station.db);
    // Name, tag and number are all taken at this point, and the refusal must be for the name,
    // which shows that it is checked first.
    ImportResult again = importExchange(db, &f.station.db, f.runner, read);
    QCOMPARE(again.refusal, ImportRefusal::NameExists);
    QCOMPARE(again.text, def.RName + QStringLiteral(" 已经存在！"));
    QCOMPARE(state(db, f.station.db), full);

    // Gone from the database and the station, then imported back.
    QVERIFY(dropReport(f, def, id));
    // A layout row of the key already in the database is replaced, not doubled.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO dit_Grid (TableName, Fileld, Caption) VALUES (?, 'Old', '旧')"),
                    {def.FrmName}));
    // The summary has to show the SQL, and for a procedure report also the text that would be
    // stored.
    const QString summary = importSummary(read);
    QVERIFY(summary.contains(def.SQL0));
    if (procedure)
        QVERIFY(summary.contains(roomCollect));
    const ImportResult r = importExchange(db, &f.station.db, f.runner, read);
    QVERIFY2(r.ok(), qPrintable(r.text));
    // Must be true for the report without layout rows as well.
    QVERIFY(r.layoutFileWritten);

    QList<RepDefinition> all;
    QVERIFY(loadDefinitions(db, &all));
    expected.autId = r.newId;
    QCOMPARE(all.last(), expected);
    QList<ReportFilter> filters;
    QVERIFY(loadReportFilters(db, def.RID, &filters));
    QCOMPARE(filterTexts(filters), filterTexts(filtersOf(def)));
    // Collecting the texts in a list catches a doubled row as well as a missing one: exactly one
    // text for a procedure report, none for a select report.
    QStringList texts;
    QVERIFY(db.eachRow(QStringLiteral("SELECT ProText FROM R_ProSQL WHERE ProName = ?"), {def.SQL0},
                       [&](const QSqlQuery &q) { texts << q.value(0).toString(); }));
    QCOMPARE(texts, procedure ? QStringList{roomCollect} : QStringList());
    // The 'Old' row inserted above must be gone even when the file brings no layout, because
    // layoutBefore is empty in that case.
    QCOMPARE(layoutRows(db, def.FrmName), layoutBefore);
    QCOMPARE(layoutRows(f.station.db, def.FrmName), layoutBefore);
    // An import grants the same rights as saving a new report: open for the administrators, closed
    // for the other group and its clerk.
    QCOMPARE(browse(db, "B_UMRRight", "U_ID", admin, r.newId), 1);
    QCOMPARE(browse(db, "B_UGRRight", "R_ID", 1, r.newId), 1);
    QCOMPARE(browse(db, "B_UMRRight", "U_ID", clerk, r.newId), 0);
    QCOMPARE(browse(db, "B_UGRRight", "R_ID", group, r.newId), 0);

    // The imported report runs as it did before.
    const ReportResult run = testRun(f.runner, all.last(), QDate(2026, 3, 1), QDate(2026, 3, 31), Condition());
    QVERIFY2(run.ok, qPrintable(run.error));
    QCOMPARE(run.rows.size(), 2);
}

// The first four rows clash with entries the test database already has; the others spoil the
// procedure text. The last column is a part of the message that must appear, not the whole of it.
void TestReportDefinitions::importRefusals_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("named");
    QTest::newRow("name present") << "name" << int(ImportRefusal::NameExists) << "营业流水账 已经存在！";
    QTest::newRow("tag present") << "tag" << int(ImportRefusal::TagExists) << "tag 8001 已经存在！";
    QTest::newRow("number present") << "rid" << int(ImportRefusal::RidExists) << "编号 R8001 已经存在！";
    QTest::newRow("procedure present") << "proname" << int(ImportRefusal::ProcedureExists) << "RP_PayCollect";
    QTest::newRow("two statements") << "twostatements" << int(ImportRefusal::BadProcedure) << "RP_RoomCollect";
    QTest::newRow("no condition slot") << "noslot" << int(ImportRefusal::BadProcedure) << "{{COND}}";
    QTest::newRow("two condition slots") << "twoslots" << int(ImportRefusal::BadProcedure) << "{{COND}}";
    QTest::newRow("writes") << "writes" << int(ImportRefusal::BadProcedure) << "RP_RoomCollect";
    QTest::newRow("does not prepare") << "noprepare" << int(ImportRefusal::BadProcedure) << "RP_RoomCollect";
    QTest::newRow("no text") << "notext" << int(ImportRefusal::BadProcedure) << "RP_RoomCollect";
}

// The content is built in memory, with no file involved. Each data row changes one thing in an
// otherwise importable report, so the refusal can only come from that change.
void TestReportDefinitions::importRefusals()
{
    QFETCH(QString, change);
    QFETCH(int, refusal);
    QFETCH(QString, named);
    Fixture f;
    QVERIFY2(f.ok, qPrintable(f.tdb.error()));
    Db &db = f.tdb.db();
    ExchangeContent c;
    // A procedure report is used throughout, because the checks of the procedure text apply only
    // to that kind.
    c.def = procedureReport();
    c.procedure = roomCollect;
    c.filters = filtersOf(c.def);
    c.layout = layoutOf(c.def);
    if (change == QLatin1String("name"))
        c.def.RName = QStringLiteral("营业流水账");
    else if (change == QLatin1String("tag"))
        c.def.iTag = 8001;
    else if (change == QLatin1String("rid"))
        c.def.RID = QStringLiteral("R8001");
    else if (change == QLatin1String("proname"))
        c.def.SQL0 = QStringLiteral("RP_PayCollect");
    else if (change == QLatin1String("twostatements"))
        c.procedure = roomCollect + QStringLiteral("; delete from XFMaster");
    else if (change == QLatin1String("noslot"))
        c.procedure = QStringLiteral("select R_ID from XFMaster");
    else if (change == QLatin1String("twoslots"))
        c.procedure = QStringLiteral("select R_ID from XFMaster where {{COND}} or {{COND}}");
    else if (change == QLatin1String("writes"))
        c.procedure = QStringLiteral("delete from XFMaster where {{COND}}");
    else if (change == QLatin1String("noprepare"))
        c.procedure = QStringLiteral("select NoSuchColumn from XFMaster where {{COND}}");
    else if (change == QLatin1String("notext"))
        c.procedure.reset();

    const QString before = state(db, f.station.db);
    const ImportResult r = importExchange(db, &f.station.db, f.runner, c);
    // The enum travels through the data table as an int, so the result is converted before
    // comparing.
    QCOMPARE(int(r.refusal), refusal);
    QVERIFY2(r.text.contains(named), qPrintable(r.text));
    QCOMPARE(state(db, f.station.db), before);
    const auto bills = db.scalar(QStringLiteral("SELECT count(*) FROM XFMaster"));
    QVERIFY(bills);
}

// The kinds go from no file at all, through a file that is no database, to proper databases with a
// table, a column or the definition missing.
void TestReportDefinitions::unreadableFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("not a database") << "garbage";
    QTest::newRow("other tables") << "othertables";
    QTest::newRow("column missing") << "nocolumn";
    QTest::newRow("no definition") << "empty";
}

void TestReportDefinitions::unreadableFiles()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.CRF"));
    if (kind == QLatin1String("garbage")) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("this is no database file at all, but it is long enough to look like one.");
    } else if (kind != QLatin1String("missing")) {
        // The remaining kinds start from a proper template, so they fail only through the one
        // thing changed below.
        QVERIFY(QFile::copy(templateFile(), file));
        // QFile::copy() takes over the permissions of the source, so a read-only template would
        // give a copy that cannot be altered.
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
        Db db;
        ConnectionParams p;
        p.file = file;
        QVERIFY(db.open(p));
        if (kind == QLatin1String("othertables"))
            QVERIFY(db.exec(QStringLiteral("DROP TABLE S_RepFilter")));
        if (kind == QLatin1String("nocolumn")) {
            // The table is replaced rather than dropped, so it is found under its name and only
            // its columns are wrong.
            QVERIFY(db.exec(QStringLiteral("DROP TABLE R_ProSQL")));
            QVERIFY(db.exec(QStringLiteral("CREATE TABLE R_ProSQL (Other TEXT)")));
        }
        // The kinds with a broken table get a definition, so that its absence cannot be the reason
        // they are refused.
        if (kind != QLatin1String("empty"))
            QVERIFY(db.exec(QStringLiteral("INSERT INTO S_Rep (iTag, RID, RName, FrmName, SQL0) "
                                           "VALUES (8150, 'R8150', 'x', 'FrmRep8150', 'select 1')")));
        // Leaves WAL mode if the file is in it, so the whole content sits in the one file and none
        // in a side file. Closing comes next, before the bytes are read.
        db.execRaw(QStringLiteral("PRAGMA journal_mode=DELETE"));
        db.close();
    }
    // Kept for the comparison at the end. For the missing file this stays empty and the comparison
    // is skipped.
    const QByteArray bytes = QFile::exists(file) ? [&] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }() : QByteArray();
    ExchangeContent c;
    QString error;
    QVERIFY(!readExchangeFile(file, &c, &error));
    // Only the beginning is fixed, so a detail may follow it.
    QVERIFY2(error.startsWith(QStringLiteral("无法打开报表存储文件，不可以导入!")), qPrintable(error));
    // A failed read must not hand out a definition name from a file it refused.
    QCOMPARE(c.def.RName, QString());
    // Read-only: the file is left as it came.
    if (!bytes.isEmpty()) {
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), bytes);
    }
}

// The designer's test run must give the same columns and rows as the report window for the same
// days, including the times that bound the first and last day.
void TestReportDefinitions::testRunMatchesReportWindow()
{
    Fixture f;
    QVERIFY2(f.ok, qPrintable(f.tdb.error()));
    Db &db = f.tdb.db();
    QVERIFY(addBills(db));
    RepDefinition d = selectReport();
    d.sDate = QStringLiteral("GathDate");
    // The report window's run over its default times.
    ReportPeriod window;
    // Only the dates are set; the times stay at the defaults of ReportPeriod. testRun() receives
    // just the two dates, so it has to arrive at the same times itself.
    window.beginDate = QDate(2026, 3, 1);
    window.endDate = QDate(2026, 3, 31);
    const ReportResult expected = runReport(f.runner, d.toReportDef(), window, Condition());
    QVERIFY2(expected.ok, qPrintable(expected.error));
    // Starts as true so that the check below proves testRun() wrote false.
    bool truncated = true;
    const ReportResult got = testRun(f.runner, d, window.beginDate, window.endDate, Condition(), &truncated);
    QVERIFY2(got.ok, qPrintable(got.error));
    QVERIFY(!truncated);
    QCOMPARE(got.columns, expected.columns);
    QCOMPARE(got.rows, expected.rows);
    // The bill paid in the last second of the last day is in.
    QCOMPARE(got.rows.size(), 2);
    // The rows are ordered by BNo, so the last one is T002, paid at 23:59:59 on 31 March.
    QCOMPARE(got.rows.last().value(0).toString(), QStringLiteral("T002"));

    // A filter reaches the test run bound, as in the window.
    ReportFilter byRoom;
    byRoom.fieldName = QStringLiteral("R_ID");
    byRoom.fieldTitle = QStringLiteral("台号");
    byRoom.dataType = 1;
    FilterValue v;
    // Pasted into the statement, this text would close the quote and make the condition true for
    // every bill. Bound, it is compared as one odd room number, so no row matches.
    v.text = QStringLiteral("A01' or '1'='1");
    const Condition c = filterCondition({byRoom}, {v}, f.runner.dialect());
    QVERIFY(c.ok);
    const ReportResult none = testRun(f.runner, d, window.beginDate, window.endDate, c);
    QVERIFY2(none.ok, qPrintable(none.error));
    QCOMPARE(none.rows.size(), 0);

    // The grid keeps the first rows only, and says so.
    ReportResult big;
    big.ok = true;
    // One row over the limit, numbered from 0. Cutting drops only the last, so the highest number
    // left is TestRowLimit - 1.
    for (int i = 0; i < TestRowLimit + 1; ++i)
        big.rows << QVariantList{i};
    QVERIFY(limitRows(&big));
    QCOMPARE(big.rows.size(), TestRowLimit);
    QCOMPARE(big.rows.last().value(0).toInt(), TestRowLimit - 1);
    // Exactly TestRowLimit rows are left now, and a full grid is not reported as cut.
    QVERIFY(!limitRows(&big));
}

// Checks the designer's table list and table view, and that neither a made-up table name nor a
// typed statement can change data.
void TestReportDefinitions::tableBrowsing()
{
    Fixture f;
    QVERIFY2(f.ok, qPrintable(f.tdb.error()));
    QString error;
    const QStringList names = tableNames(f.runner, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(names.contains(QStringLiteral("S_Rep"), Qt::CaseInsensitive));
    // SQLite's own internal tables must not be offered in the list.
    QVERIFY(!names.filter(QStringLiteral("sqlite_")).size());

    const ReportResult ok = browseTable(f.runner, QStringLiteral("S_Rep"));
    QVERIFY2(ok.ok, qPrintable(ok.error));
    QVERIFY(ok.rows.size() >= 5);
    // These cover an added statement, an added condition, an unknown table and an empty name.
    // "S_Rep where 1=0" would run if pasted into a select, so its refusal shows that the argument
    // has to be a table name as a whole.
    for (const char *bad : {"S_Rep; delete from S_Rep", "S_Rep where 1=0", "NoSuchTable", ""}) {
        const ReportResult r = browseTable(f.runner, QString::fromLatin1(bad));
        QVERIFY2(!r.ok, bad);
    }
    // The read-only runner refuses a write typed into the SQL memo.
    const QString before = state(f.tdb.db(), f.station.db);
    // The refusal alone would not prove that nothing was written, so the row counts are compared
    // as well.
    QVERIFY(!f.runner.run(QStringLiteral("delete from S_Rep")).ok);
    QCOMPARE(state(f.tdb.db(), f.station.db), before);
}

// The class is declared in a source file and uses Q_OBJECT, so the moc include has to follow its
// declaration; without it the link would lack the meta-object code.
ZQ_TEST_MAIN(TestReportDefinitions)
#include "tst_db_reportdefinitions.moc"
