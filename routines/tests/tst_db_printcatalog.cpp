// The template catalogue keeps a row only together with its file.
#include "Db.h"
#include "PrintCatalog.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QDir>
#include <QFile>

using namespace zq;
using namespace zq::core;
using zqtest::TestDb;

namespace {

// The condition goes into the statement as plain text, so the tests pass literals there and bind
// changing values through the placeholders.
int rows(Db &db, const QString &where, const QVariantList &values = {})
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_MPrint WHERE ") + where, values)->toInt();
}

} // namespace

// Works on a temporary application folder and a test database side by side, since each rule here
// ties a row of B_MPrint to a file below rep.
class TestPrintCatalog : public QObject {
    Q_OBJECT

private slots:
    void addFormatNeedsItsFile_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("file written") << true;
        QTest::newRow("file refused") << false;
    }
    void addFormatNeedsItsFile()
    {
        QFETCH(bool, written);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        const QString folder = PrintCatalog::formatFolder(QStringLiteral("5903"));
        // The folder exists beforehand, so the callback is the only step meant to fail.
        QVERIFY(QDir().mkpath(folder));

        QString pathGiven;
        // The caller supplies the writer: it gets the full path and returns false with an error
        // text when it cannot write. The spaces around the title are there to be trimmed; the row
        // is looked up with the bare title below.
        const PrintCatalog::Added added = PrintCatalog(t.db()).addFormat(
            QStringLiteral("5903"), folder, QStringLiteral(" 新格式 "), [&](const QString &path, QString *error) {
                // Recorded before the refusal, so the path can be checked in both cases.
                pathGiven = path;
                if (!written) {
                    *error = QStringLiteral("磁盘已满");
                    return false;
                }
                QFile f(path);
                return f.open(QIODevice::WriteOnly) && f.write("<report/>") > 0;
            });

        // The file is named after the row: tag, then Aut_ID.
        QCOMPARE(added.fileName, QStringLiteral("5903%1.rmf").arg(added.id));
        // Joined without a separator, so formatFolder() has to return a path that ends in one.
        // With id 12 the file would be 590312.rmf.
        QCOMPARE(pathGiven, folder + added.fileName);
        if (written) {
            QCOMPARE(added.outcome, PrintCatalog::Added::Outcome::Added);
            QCOMPARE(rows(t.db(), "Aut_ID = ? AND FileName = ? AND FileTitle = ? AND Tag = 5903 AND isDefault = 0",
                          {added.id, added.fileName, QStringLiteral("新格式")}),
                     1);
        } else {
            // No row without its file.
            QCOMPARE(added.outcome, PrintCatalog::Added::Outcome::FileError);
            // The writer's own text must reach the caller unchanged.
            QCOMPARE(added.error, QStringLiteral("磁盘已满"));
            QCOMPARE(rows(t.db(), "Tag = 5903"), 0);
        }
    }

    void removeFormat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("rowKept");
        using R = PrintCatalog::Removal;
        QTest::newRow("file and row go") << "a.rmf" << true << int(R::Removed) << false;
        // A file that cannot be removed because it is missing counts as FileKept, and the row
        // stays.
        QTest::newRow("missing file keeps the row") << "gone.rmf" << false << int(R::FileKept) << true;
        // From rep/5903 this name leads to rep/victim.rmf, which does exist. The refusal therefore
        // comes from the name and not from a missing file.
        QTest::newRow("name outside the folder") << "../victim.rmf" << false << int(R::UnsafeName) << true;
    }
    void removeFormat()
    {
        QFETCH(QString, file);
        QFETCH(bool, present);
        QFETCH(int, result);
        QFETCH(bool, rowKept);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        dir.writeFile("rep/victim.rmf", "<report/>");
        if (present)
            dir.writeFile("rep/5903/" + file, "<report/>");
        // The row is inserted directly, so that even a name leading out of the folder gets into
        // the catalogue.
        const auto id = t.db().scalar("INSERT INTO B_MPrint (FileName, FileTitle, Tag) VALUES (?, ?, 5903) RETURNING Aut_ID",
                                      {file, file});
        QVERIFY2(id, qPrintable(t.db().lastError()));

        PrintCatalog catalog(t.db());
        QCOMPARE(int(catalog.removeFormat(PrintCatalog::formatFolder("5903"), id->toInt(), file)), result);
        QCOMPARE(rows(t.db(), "Aut_ID = ?", {id->toInt()}), rowKept ? 1 : 0);
        if (present)
            QVERIFY(!QFile::exists(dir.file("rep/5903/" + file)));
        // Checked in all cases: no removal may reach a file beside the tag's folder.
        QVERIFY(QFile::exists(dir.file("rep/victim.rmf")));
    }

    // A folder that cannot be listed must not read as empty: the tag's rows,
    // the shipped one included, stay as they are.
    void unreadableFolderKeepsCatalogue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder missing") << "missing";
        // The path exists but is no directory, so a mere check for existence would not notice the
        // problem.
        QTest::newRow("a file where the folder should be") << "file";
    }
    void unreadableFolderKeepsCatalogue()
    {
        QFETCH(QString, kind);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        if (kind == "file")
            dir.writeFile("rep/5102", "not a folder");
        // Beside the shipped 51021.rmf, one of the operator's own.
        QVERIFY(t.db().exec("INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys) VALUES"
                            " ('mine.rmf', 'mine', 5102, 0, 0)"));

        PrintCatalog catalog(t.db());
        // A marker value: a failed call must leave the output text alone, and an empty string
        // could not show that.
        QString added = QStringLiteral("untouched");
        QVERIFY(!catalog.syncWithFolder("5102", PrintCatalog::formatFolder("5102"), &added));
        QVERIFY(!catalog.lastError().isEmpty());
        QCOMPARE(added, QStringLiteral("untouched"));
        // The shipped row and mine.rmf. Had the folder been read as empty, both would look like
        // rows without a file.
        QCOMPARE(rows(t.db(), "Tag = 5102"), 2);
        QCOMPARE(rows(t.db(), "Tag = 5102 AND isSys = 1 AND isDefault = 1"), 1);

        // Once readable, the same call brings the rows in step with the files.
        QFile::remove(dir.file("rep/5102"));
        dir.writeFile("rep/5102/51021.rmf", "<report/>");
        QVERIFY2(catalog.syncWithFolder("5102", PrintCatalog::formatFolder("5102"), &added),
                 qPrintable(catalog.lastError()));
        // Only 51021.rmf is on disk now, so the row of mine.rmf goes and the count falls from 2 to
        // 1.
        QCOMPARE(rows(t.db(), "Tag = 5102"), 1);
        QCOMPARE(rows(t.db(), "Tag = 5102 AND FileName = '51021.rmf'"), 1);
    }
};

ZQ_TEST_MAIN(TestPrintCatalog)
#include "tst_db_printcatalog.moc"
