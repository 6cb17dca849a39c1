// Report exchange files, the password reset and the open-bill fix, on both engines.
#include "ReportTransfer.h"

#include "Clock.h"
#include "Passwords.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QFile>
#include <QTest>

using namespace zq;
using namespace zq::reptransfer;
using zqtest::TestDb;

namespace {

// When scalar() yields no value, the last database error comes back as text, so a failed text
// comparison prints the reason beside the expected value.
QVariant one(Db &db, const QString &sql, const QVariantList &p = {})
{
    const auto v = db.scalar(sql, p);
    return v ? *v : QVariant(QStringLiteral("<error: %1>").arg(db.lastError()));
}

// Reads ids and flags as well as counts. The error text of one() is no number and becomes 0 here,
// so only an expected value other than 0 also proves that the query ran.
int count(Db &db, const QString &sql, const QVariantList &p = {})
{
    return one(db, sql, p).toInt();
}

// The filter and layout rows of a report as text, to compare two databases.
QStringList detailRows(Db &db, const QString &rid, const QString &frm)
{
    QStringList out;
    // The fixed order makes lists from two databases comparable whatever order their rows were
    // inserted in. Aut_ID is left out because it may differ between them.
    db.eachRow(QStringLiteral("SELECT iOrder, FieldName, FieldTitle, DataType, iWidth, FTabName FROM S_RepFilter "
                              "WHERE RID = ? ORDER BY iOrder, FieldName"),
               {rid}, [&](const QSqlQuery &q) {
                   QStringList r;
                   // The bound 6 matches the number of selected columns; change both together,
                   // here and in the layout query.
                   for (int i = 0; i < 6; ++i)
                       r << q.value(i).toString();
                   out << r.join(QLatin1Char('|'));
               });
    // Layout rows hang on the form name, not on the RID, hence the separate frm argument. The
    // first layout row of R9001 reads "BNo|账单号|0|120|0|1".
    db.eachRow(QStringLiteral("SELECT Fileld, Caption, isOrder, iWidth, isSum, isCursor FROM dit_Grid "
                              "WHERE TableName = ? ORDER BY isOrder, Fileld"),
               {frm}, [&](const QSqlQuery &q) {
                   QStringList r;
                   for (int i = 0; i < 6; ++i)
                       r << q.value(i).toString();
                   out << r.join(QLatin1Char('|'));
               });
    return out;
}

// A report the seeded databases do not have, with two filter fields and a layout.
bool addNewReport(Db &db)
{
    // The doubled quote in 'x''y' stores x'y, a value that would break an import building its SQL
    // from text. The && chain stops at the first insert that fails.
    return db.exec(QStringLiteral("INSERT INTO S_Rep (iClass, RName, iTag, FrmName, RID, SQL0, sDate, sWhere, sOrder, "
                                  "isProce, SQL1, ProceSqL) VALUES ('新类', '新报表', 9001, 'FrmRep9001', 'R9001', "
                                  "'select BNo, Total from XFMaster', 'GathDate', 'isFinish=1', 'order by BNo', 0, "
                                  "'x''y', '')"))
        && db.exec(QStringLiteral("INSERT INTO S_RepFilter (RID, iOrder, FieldName, FieldTitle, DataType, iWidth) "
                                  "VALUES ('R9001', 1, 'BNo', '账单号', 1, 120), ('R9001', 2, 'Total', '金额', 2, 90)"))
        && db.exec(QStringLiteral("INSERT INTO dit_Grid (TableName, Fileld, Caption, isOrder, iWidth, isSum, isCursor) "
                                  "VALUES ('FrmRep9001', 'BNo', '账单号', 0, 120, 0, 1), "
                                  "('FrmRep9001', 'Total', '金额', 1, 90, 1, 0)"));
}

} // namespace

// The tests share only the scratch directory and the template path set in initTestCase(). Each one
// opens its own TestDb, so changed rows don't carry over between tests, and files are told apart
// by name.
class TestTransfer : public QObject {
    Q_OBJECT

    zqtest::TestAppDir m_app;
    QString m_template;

    // Builds a fresh exchange file and returns its path, or an empty string if creating, opening
    // or copying even one report fails. An empty rids list counts as success. The file's Db is
    // local, so callers open the path again with their own.
    QString exportFile(Db &live, const QStringList &rids, const QString &name)
    {
        const QString path = m_app.file(name);
        Db file;
        if (!createExchangeFile(m_template, path) || !openExchangeFile(file, path))
            return {};
        const auto r = exportReports(live, file, rids);
        return r.ok() ? path : QString();
    }

private slots:
    // QtTest runs this once before the other slots and skips them if it fails; exportFile() relies
    // on the template path set here.
    void initTestCase()
    {
        QVERIFY(m_app.copyFromBuild(QStringLiteral("REPtemplate")));
        m_template = templatePath(m_app.path());
    }

    // Export two reports, import them into another database twice: the new one
    // arrives with its rights, the existing one is replaced in place, and the
    // second import leaves one copy of each.
    void exportImportRoundTrip()
    {
        TestDb src, dst;
        ZQ_REQUIRE_DB(src);
        ZQ_REQUIRE_DB(dst);
        QVERIFY(addNewReport(src.db()));
        // A name that differs from the seeded one shows later that the import took the file's
        // columns.
        QVERIFY(src.db().exec(QStringLiteral("UPDATE S_Rep SET RName = '营业流水账（新）' WHERE RID = 'R8001'")));
        // The source now has no filter row 4 for R8001, so the later comparison holds only if the
        // import removes old filter rows instead of merging into them.
        QVERIFY(src.db().exec(QStringLiteral("DELETE FROM S_RepFilter WHERE RID = 'R8001' AND iOrder = 4")));
        QVERIFY(dst.db().exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES ('C1', 'c1', 3, '')")));
        const int cashier = count(dst.db(), QStringLiteral("SELECT U_ID FROM B_User WHERE UserID = 'C1'"));
        // Gives the cashier a closed rights row for each existing report, the state that the
        // import should extend to the new report.
        QVERIFY(dst.db().exec(QStringLiteral("INSERT INTO B_UMRRight (U_ID, BID, bBrower) SELECT ?, Aut_ID, 0 FROM S_Rep"),
                              {cashier}));
        const int r8001Id = count(dst.db(), QStringLiteral("SELECT Aut_ID FROM S_Rep WHERE RID = 'R8001'"));
        const int r8001Rights = count(dst.db(), QStringLiteral("SELECT COUNT(*) FROM B_UMRRight WHERE BID = ?"), {r8001Id});
        // The cashier's row plus at least one other, so an unchanged count after the import covers
        // more than the row added above.
        QVERIFY(r8001Rights >= 2);

        // R9001 was added to the source after R8001 but is named first; the listing below must
        // follow this order, not the source's.
        const QString path = exportFile(src.db(), {QStringLiteral("R9001"), QStringLiteral("R8001")},
                                        QStringLiteral("two.crp"));
        QVERIFY(!path.isEmpty());
        {
            Db file;
            QVERIFY(openExchangeFile(file, path));
            const auto listed = listReports(file);
            QCOMPARE(listed.size(), 2);
            QCOMPARE(listed.at(0).rid, QStringLiteral("R9001"));
            QCOMPARE(listed.at(1).name, QStringLiteral("营业流水账（新）"));
        }

        // Round 0 inserts R9001 and updates R8001; round 1 finds both present. The same checks
        // must hold each time, so the count stays 2 and does not grow to 4.
        for (int round = 0; round < 2; ++round) {
            Db file;
            QVERIFY(openExchangeFile(file, path));
            const auto r = importReports(dst.db(), file, {QStringLiteral("R9001"), QStringLiteral("R8001")});
            QVERIFY2(r.ok(), qPrintable(r.failures.join(QLatin1Char(';'))));
            QCOMPARE(r.copied, 2);

            QCOMPARE(count(dst.db(), QStringLiteral("SELECT COUNT(*) FROM S_Rep WHERE RID IN ('R9001', 'R8001')")), 2);
            // B_UMRRight.BID refers to this Aut_ID. Deleting and reinserting the report would give
            // it a new id and leave its rights rows pointing nowhere.
            QCOMPARE(count(dst.db(), QStringLiteral("SELECT Aut_ID FROM S_Rep WHERE RID = 'R8001'")), r8001Id);
            QCOMPARE(one(dst.db(), QStringLiteral("SELECT RName FROM S_Rep WHERE RID = 'R8001'")).toString(),
                     QStringLiteral("营业流水账（新）"));
            QCOMPARE(count(dst.db(), QStringLiteral("SELECT COUNT(*) FROM B_UMRRight WHERE BID = ?"), {r8001Id}),
                     r8001Rights);
            QCOMPARE(one(dst.db(), QStringLiteral("SELECT SQL1 FROM S_Rep WHERE RID = 'R9001'")).toString(),
                     QStringLiteral("x'y"));
            for (const auto &[rid, frm] : {std::pair{QStringLiteral("R9001"), QStringLiteral("FrmRep9001")},
                                           std::pair{QStringLiteral("R8001"), QStringLiteral("FrmRep8001")}})
                QCOMPARE(detailRows(dst.db(), rid, frm), detailRows(src.db(), rid, frm));

            // The new report: shown in the report centre, open to the administrators only.
            const int newId = count(dst.db(), QStringLiteral("SELECT Aut_ID FROM S_Rep WHERE RID = 'R9001'"));
            // The product is 1 when both flags are 1, and 0 as soon as one of them is 0.
            QCOMPARE(count(dst.db(), QStringLiteral("SELECT isShow * iVer0 FROM S_Rep WHERE Aut_ID = ?"), {newId}), 1);
            QCOMPARE(count(dst.db(), QStringLiteral("SELECT bBrower FROM B_UMRRight WHERE BID = ? AND U_ID = 1"), {newId}), 1);
            QCOMPARE(count(dst.db(), QStringLiteral("SELECT bBrower FROM B_UGRRight WHERE BID = ? AND R_ID = 1"), {newId}), 1);
            // Checked before the flag is read, since count() would turn a missing row into 0 as
            // well, just like a closed one.
            QCOMPARE(count(dst.db(), QStringLiteral("SELECT COUNT(*) FROM B_UMRRight WHERE BID = ? AND U_ID = ?"),
                           {newId, cashier}), 1);
            QCOMPARE(count(dst.db(), QStringLiteral("SELECT bBrower FROM B_UMRRight WHERE BID = ? AND U_ID = ?"),
                           {newId, cashier}), 0);
        }
    }

    // A report whose rows cannot all be read or written leaves the database's
    // previous definition, filters and layout as they were; the next report still comes.
    void failedReportIsRolledBack_data()
    {
        // Each row names one table to drop from the finished file, so the import fails while
        // reading a different part of the report.
        QTest::addColumn<QString>("breakFile");
        QTest::newRow("file without layout table") << "DROP TABLE dit_Grid";
        QTest::newRow("file without filter table") << "DROP TABLE S_RepFilter";
    }
    void failedReportIsRolledBack()
    {
        QFETCH(QString, breakFile);
        TestDb src, dst;
        ZQ_REQUIRE_DB(src);
        ZQ_REQUIRE_DB(dst);
        QVERIFY(src.db().exec(QStringLiteral("UPDATE S_Rep SET RName = 'changed' WHERE RID = 'R8002'")));
        const QString path = exportFile(src.db(), {QStringLiteral("R8002")}, QStringLiteral("broken.crp"));
        QVERIFY(!path.isEmpty());
        {
            // Db::open() is used directly, and the inner scope ends this connection before the
            // file is opened again for the import.
            Db file;
            ConnectionParams p;
            p.file = path;
            QVERIFY(file.open(p));
            QVERIFY(file.execRaw(breakFile));
        }
        const QStringList before = detailRows(dst.db(), QStringLiteral("R8002"), QStringLiteral("FrmRep8002"));
        // Without rows to begin with, the comparison after the failed import would prove nothing.
        QVERIFY(!before.isEmpty());
        Db file;
        ConnectionParams p;
        p.file = path;
        // openExchangeFile() would refuse this file for its missing table, as the end of the test
        // shows, and the import would never be reached.
        QVERIFY(file.open(p));
        const auto r = importReports(dst.db(), file, {QStringLiteral("R8002")});
        // The failure text carries the name from the file, not the one in the target database.
        QCOMPARE(r.failures, QStringList{QStringLiteral("changed 报表导入错误！")});
        QCOMPARE(one(dst.db(), QStringLiteral("SELECT RName FROM S_Rep WHERE RID = 'R8002'")).toString(),
                 QStringLiteral("收款明细"));
        QCOMPARE(detailRows(dst.db(), QStringLiteral("R8002"), QStringLiteral("FrmRep8002")), before);
        // Depth 0 means that the failed report's transaction was closed and not left open for
        // later work.
        QCOMPARE(dst.db().transactionDepth(), 0);
        // A file without the tables is no exchange file.
        Db again;
        QVERIFY(!openExchangeFile(again, path));
    }

    // A file with two rows of one RID brings the first, once, with all filter rows
    // of the RID; values of the file are data, never SQL; flags may come as text.
    void duplicateRidTakesFirst()
    {
        TestDb dst;
        ZQ_REQUIRE_DB(dst);
        const QString path = m_app.file(QStringLiteral("dup.crp"));
        QVERIFY(createExchangeFile(m_template, path));
        {
            Db file;
            QVERIFY(openExchangeFile(file, path));
            // The first row has an empty FrmName and flags as text, the second a form name and
            // numbers, so the checks below can tell which one was imported.
            QVERIFY(file.exec(QStringLiteral("INSERT INTO S_Rep (RID, RName, FrmName, iTag, isProce) VALUES "
                                             "('R7', 'first''); DROP TABLE B_User; --', '', 'True', 'False'), "
                                             "('R7', 'second', 'F7', 7, 0)")));
            QVERIFY(file.exec(QStringLiteral("INSERT INTO S_RepFilter (RID, iOrder, FieldName) VALUES "
                                             "('R7', 1, 'a'), ('R7', 2, 'b')")));
        }
        // A report without a form name leaves layout rows without one alone.
        QVERIFY(dst.db().exec(QStringLiteral("INSERT INTO dit_Grid (TableName, Fileld) VALUES ('', 'keep')")));
        Db file;
        QVERIFY(openExchangeFile(file, path));
        // The listing shows both rows; only the import reduces them to one.
        QCOMPARE(listReports(file).size(), 2);
        QVERIFY(importReports(dst.db(), file, {QStringLiteral("R7")}).ok());
        QCOMPARE(count(dst.db(), QStringLiteral("SELECT COUNT(*) FROM S_Rep WHERE RID = 'R7'")), 1);
        QCOMPARE(one(dst.db(), QStringLiteral("SELECT RName FROM S_Rep WHERE RID = 'R7'")).toString(),
                 QStringLiteral("first'); DROP TABLE B_User; --"));
        // The text 'True' arrives as 1; the second row would have given 7.
        QCOMPARE(count(dst.db(), QStringLiteral("SELECT iTag FROM S_Rep WHERE RID = 'R7'")), 1);
        QCOMPARE(count(dst.db(), QStringLiteral("SELECT COUNT(*) FROM S_RepFilter WHERE RID = 'R7'")), 2);
        QVERIFY(dst.db().tableExists(QStringLiteral("B_User")));
        // This row's TableName is empty, like the imported report's FrmName, so clearing old
        // layout rows by form name must skip an empty name.
        QCOMPARE(count(dst.db(), QStringLiteral("SELECT COUNT(*) FROM dit_Grid WHERE Fileld = 'keep'")), 1);
    }

    // Exporting replaces an existing file of that name; nothing ticked gives an empty file.
    void exportReplacesFile()
    {
        TestDb src;
        ZQ_REQUIRE_DB(src);
        QVERIFY(!exportFile(src.db(), {QStringLiteral("R8001"), QStringLiteral("R8002")}, QStringLiteral("x.crp")).isEmpty());
        // The same file name with no reports: had the export added to the old file, R8001 and
        // R8002 would still be listed.
        const QString path = exportFile(src.db(), {}, QStringLiteral("x.crp"));
        QVERIFY(!path.isEmpty());
        Db file;
        QVERIFY(openExchangeFile(file, path));
        QVERIFY(listReports(file).isEmpty());
        QCOMPARE(withExtension(QStringLiteral("/a/b")), QStringLiteral("/a/b.crp"));
        QCOMPARE(withExtension(QStringLiteral("/a/b.crp")), QStringLiteral("/a/b.crp"));
    }

    void passwordReset_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("existing");
        // The outcome travels as int, which spares declaring the enum to Qt's type system.
        QTest::addColumn<int>("outcome");
        QTest::newRow("new password") << "456" << true << int(ResetOutcome::Ok);
        QTest::newRow("empty box") << "" << true << int(ResetOutcome::EmptyPassword);
        QTest::newRow("operator gone") << "456" << false << int(ResetOutcome::NotFound);
    }
    void passwordReset()
    {
        QFETCH(QString, password);
        QFETCH(bool, existing);
        QFETCH(int, outcome);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(t.db().exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES ('C1', '收银', 3, 'old')")));
        // 999 stands for an operator who has no row, while C1 still exists to show that nobody
        // else's password changed.
        const int uId = existing ? count(t.db(), QStringLiteral("SELECT U_ID FROM B_User WHERE UserID = 'C1'")) : 999;
        FixedClock clock;
        const int logsBefore = count(t.db(), QStringLiteral("SELECT COUNT(*) FROM S_Log"));
        QCOMPARE(int(resetPassword(t.db(), clock, QStringLiteral("系统管理员"), uId, password)), outcome);
        // Looked up by UserID rather than uId, so the row is also found in the 999 case.
        const QString stored = one(t.db(), QStringLiteral("SELECT P_WD FROM B_User WHERE UserID = 'C1'")).toString();
        if (outcome == int(ResetOutcome::Ok)) {
            QCOMPARE(passwords::classify(stored), passwords::StoredKind::Hash);
            QVERIFY(passwords::verify(stored, password).ok);
            QCOMPARE(count(t.db(), QStringLiteral("SELECT COUNT(*) FROM S_Log")), logsBefore + 1);
            // The highest Aut_ID is the entry that the reset has just written.
            const QString log = one(t.db(), QStringLiteral("SELECT Log FROM S_Log ORDER BY Aut_ID DESC LIMIT 1")).toString();
            QVERIFY(log.contains(QStringLiteral("收银")));
            // Pick test passwords that cannot occur in the log text by chance, such as within the
            // operator's name.
            QVERIFY(!log.contains(password));
        } else {
            QCOMPARE(stored, QStringLiteral("old"));
            QCOMPARE(count(t.db(), QStringLiteral("SELECT COUNT(*) FROM S_Log")), logsBefore);
        }
    }

    // Only a bill still open is finished; one finished meanwhile is left alone.
    void openBillFix()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // B1 and B3 are open and B2 is finished, so the list holds two bills.
        QVERIFY(t.db().exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, isFinish, KType, Total) VALUES "
                                           "('B1', 'T1', 0, 1, 12.5), ('B2', 'T2', 1, 1, 3), ('B3', 'T3', 0, 2, 8)")));
        const auto open = listOpenBills(t.db());
        QCOMPARE(open.size(), 2);
        QCOMPARE(open.at(0).billNo, QStringLiteral("B1"));
        // 12.5 comes back with two decimals.
        QCOMPARE(open.at(0).total, QStringLiteral("12.50"));
        FixedClock clock;
        QCOMPARE(finishBill(t.db(), clock, QStringLiteral("管理员"), open.at(0).autId), FinishOutcome::Ok);
        QCOMPARE(count(t.db(), QStringLiteral("SELECT isFinish FROM XFMaster WHERE BNo = 'B1'")), 1);
        QCOMPARE(count(t.db(), QStringLiteral("SELECT COUNT(*) FROM S_Log WHERE BNo = 'B1' AND R_ID = 'T1'")), 1);
        // The list was read before: B1 is no longer open, B2 never was.
        QCOMPARE(finishBill(t.db(), clock, QStringLiteral("管理员"), open.at(0).autId), FinishOutcome::NotOpen);
        // B2 is not in the list of open bills, so its id is read from the table.
        const int b2 = count(t.db(), QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = 'B2'"));
        QCOMPARE(finishBill(t.db(), clock, QStringLiteral("管理员"), b2), FinishOutcome::NotOpen);
        // Still the one entry from B1's first call; the two refused calls logged nothing.
        QCOMPARE(count(t.db(), QStringLiteral("SELECT COUNT(*) FROM S_Log WHERE BNo IN ('B1', 'B2')")), 1);
        QCOMPARE(listOpenBills(t.db()).size(), 1);
    }
};

// Q_OBJECT in a .cpp file needs the moc include that follows; it supplies the meta-object through
// which QtTest finds the private slots.
ZQ_TEST_MAIN(TestTransfer)
#include "tst_db_transfer.moc"
