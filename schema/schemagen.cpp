// Build step: generates the template databases of <AppPath> from the schema files.
//   zq_schemagen <AppPath>
//   zq_schemagen --hash   (prints the line versions.txt needs for the schema files as they are)
// Template/Template (live) and Template/Sample (learning set) are always rebuilt,
// as are the empty report exchange files REPtemplate and CYREP.RP and the picture
// database Template/DBKVIMG; the station files tmp/Temp.db and Report/sysDit.db
// are created only when missing, since they hold the station's own branding and grid layouts (an existing
// sysDit.db only gains the default layouts of forms it has none of). Learn/Sample.cbt
// (the learning set offered at start) is rebuilt; Account.ini, which lists the
// sets, only when missing. Seeded rows without a caption get the default one.
#include "Db.h"
#include "SchemaFiles.h"
#include "SchemaInstaller.h"
#include "ScriptRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

using namespace zq;

static bool build(const QString &target, const QStringList &scripts, bool sample, bool onlyIfMissing);

// Adds to an existing station layout file the default layouts of forms it has no
// rows of: a window added since the file was made gets its captions, and what the
// station set for the others stays.
static bool addMissingLayouts(const QString &target)
{
    const QString defaults = target + QStringLiteral(".defaults");
    QFile::remove(defaults);
    if (!build(defaults, {QStringLiteral("21_gridlayouts.sql")}, false, false))
        return false;
    Db db;
    ConnectionParams p;
    p.file = target;
    bool ok = db.open(p);
    const QString cols = QStringLiteral("TableName, Fileld, DataType, Caption, ECaption, FCaption, CusterCaption, isShow, "
                                        "isOrder, iWidth, isMoney, isGridMoney, isFoot, isLable, isSum, isCount, isCursor, "
                                        "isSet, isReadOnly");
    ok = ok && db.exec(QStringLiteral("ATTACH DATABASE ? AS defaults"), {defaults})
         && db.exec(QStringLiteral("INSERT INTO dit_Grid (%1) SELECT %1 FROM defaults.dit_Grid WHERE TableName NOT IN "
                                   "(SELECT TableName FROM main.dit_Grid)")
                        .arg(cols))
         // Rows the station seeded without captions take the default caption of
         // their column (and whether it shows): a grid hides uncaptioned columns.
         && db.exec(QStringLiteral("UPDATE main.dit_Grid SET "
                                   "Caption = (SELECT d.Caption FROM defaults.dit_Grid d WHERE d.TableName = dit_Grid.TableName "
                                   "AND lower(d.Fileld) = lower(dit_Grid.Fileld) AND d.Caption <> '' ORDER BY d.Aut_ID LIMIT 1), "
                                   "isShow = (SELECT d.isShow FROM defaults.dit_Grid d WHERE d.TableName = dit_Grid.TableName "
                                   "AND lower(d.Fileld) = lower(dit_Grid.Fileld) AND d.Caption <> '' ORDER BY d.Aut_ID LIMIT 1), "
                                   "isSet = 1 "
                                   "WHERE COALESCE(Caption, '') = '' AND COALESCE(CusterCaption, '') = '' AND EXISTS "
                                   "(SELECT 1 FROM defaults.dit_Grid d WHERE d.TableName = dit_Grid.TableName "
                                   "AND lower(d.Fileld) = lower(dit_Grid.Fileld) AND d.Caption <> '')"))
         && db.exec(QStringLiteral("DETACH DATABASE defaults"));
    if (!ok)
        std::fprintf(stderr, "schemagen: %s: %s\n", qPrintable(target), qPrintable(db.lastError()));
    db.close();
    QFile::remove(defaults);
    return ok;
}

static bool build(const QString &target, const QStringList &scripts, bool sample, bool onlyIfMissing)
{
    if (onlyIfMissing && QFileInfo::exists(target))
        return true;
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString tmp = target + QStringLiteral(".gen");
    QFile::remove(tmp);
    bool ok = true;
    {
        Db db;
        ConnectionParams p;
        p.file = tmp;
        if (!db.open(p)) {
            std::fprintf(stderr, "schemagen: %s: %s\n", qPrintable(tmp), qPrintable(db.lastError()));
            return false;
        }
        QString err;
        if (scripts.isEmpty()) {
            ok = sample ? SchemaInstaller::install(db, true, &err, true) : SchemaInstaller::installLive(db, &err);
        } else {
            for (const QString &s : scripts) {
                const auto r = ScriptRunner::run(db, QString::fromUtf8(schema::fileText(s)));
                if (!r.ok) {
                    ok = false;
                    err = QStringLiteral("%1:%2: %3").arg(s).arg(r.failedLine).arg(r.error);
                    break;
                }
            }
        }
        if (!ok)
            std::fprintf(stderr, "schemagen: %s: %s\n", qPrintable(target), qPrintable(err));
        // A template is copied as one file: leave no write-ahead log beside it.
        db.execRaw(QStringLiteral("PRAGMA journal_mode=DELETE"));
        db.close();
    }
    QFile::remove(tmp + QStringLiteral("-wal"));
    QFile::remove(tmp + QStringLiteral("-shm"));
    if (!ok) {
        QFile::remove(tmp);
        return false;
    }
    QFile::remove(target);
    return QFile::rename(tmp, target);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The line versions.txt needs after a change to the schema files.
    if (argc == 2 && qstrcmp(argv[1], "--hash") == 0) {
        const bool same = schema::filesHash() == schema::recordedHash();
        std::printf("%d %s\n", same ? schema::version() : schema::version() + 1, schema::filesHash().constData());
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: zq_schemagen <AppPath>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    bool ok = build(dir + QStringLiteral("/Template/Template"), {}, false, false)
              && build(dir + QStringLiteral("/Template/Sample"), {}, true, false)
              && build(dir + QStringLiteral("/tmp/Temp.db"), {QStringLiteral("local/temp.sql")}, false, true)
              && (QFileInfo::exists(dir + QStringLiteral("/Report/sysDit.db"))
                      ? addMissingLayouts(dir + QStringLiteral("/Report/sysDit.db"))
                      : build(dir + QStringLiteral("/Report/sysDit.db"), {QStringLiteral("21_gridlayouts.sql")}, false, false))
              && build(dir + QStringLiteral("/REPtemplate"), {QStringLiteral("local/reptemplate.sql")}, false, false)
              && build(dir + QStringLiteral("/Template/DBKVIMG"), {QStringLiteral("local/dbkvimg.sql")}, false, false)
              && build(dir + QStringLiteral("/CYREP.RP"), {QStringLiteral("local/cyrep.sql")}, false, false);
    // The learning sets offered by the chooser: the learning database as a backup
    // file in Learn/, listed in Account.ini (kept when the installation has its own).
    if (ok) {
        QDir().mkpath(dir + QStringLiteral("/Learn"));
        const QString learn = dir + QStringLiteral("/Learn/Sample.cbt");
        QFile::remove(learn);
        ok = QFile::copy(dir + QStringLiteral("/Template/Sample"), learn);
        const QString ini = dir + QStringLiteral("/Account.ini");
        if (ok && !QFileInfo::exists(ini)) {
            QFile f(ini);
            ok = f.open(QIODevice::WriteOnly)
                 && f.write(QStringLiteral("[Account]\nCount=1\n\n[0]\nName=餐饮学习帐套\nfile=Sample.cbt\nimage=img\n").toUtf8()) > 0;
        }
        if (!ok)
            std::fprintf(stderr, "schemagen: %s: cannot write the learning set\n", qPrintable(learn));
    }
    return ok ? 0 : 1;
}
