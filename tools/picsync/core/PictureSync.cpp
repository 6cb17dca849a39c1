/*
 * Keeps the dish and set meal pictures of a program folder in step with the imgList table of a
 * picture database. runOnce takes the lock, picks the mode, opens the picture database and the
 * local list, and hands both to a PictureSync, which first uploads files and then downloads rows.
 * The local imglist table holds the fTime of the version last downloaded for a name and kind, and
 * both directions compare stored rows with it. A picture that cannot be used is logged and
 * skipped, while a failed query ends the run.
 */
#include "PictureSync.h"

#include "IniFile.h"
#include "PictureFolders.h"
#include "Registry.h"
#include "SchemaFiles.h"
#include "ScriptRunner.h"
#include "SingleInstance.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <memory>

namespace zq::picsync {

// A client is a folder with the net marker and without the maintenance tool. Without net the
// answer is Server, and runOnce then works on a database file in the folder.
Mode decideMode(const QString &appDir)
{
    const bool net = QFileInfo::exists(appDir + QStringLiteral("/net"));
    // The tool's program file is looked for under both names, with and without the Windows ending.
    const bool maintenance = QFileInfo::exists(appDir + QStringLiteral("/Vaultkeep"))
        || QFileInfo::exists(appDir + QStringLiteral("/Vaultkeep.exe"));
    return net && !maintenance ? Mode::Client : Mode::Server;
}

// Gives a folder relative to the program folder: callers put appDir and a slash in front. Any kind
// other than SetMealKind gets the dish folder.
QString kindFolder(int kind)
{
    // The folders every program reads its pictures from, under the shipped "img".
    const QString img = QStringLiteral("img");
    const QString folder = kind == SetMealKind ? zq::core::setMealPictureFolder(QString(), img)
                                               : zq::core::dishPictureFolder(QString(), img);
    return QDir::cleanPath(folder);
}

QString errorLogPath(const QString &appDir)
{
    return appDir + QStringLiteral("/imgerrorLog.INI");
}

// Adds one entry to the log. The lock file covers the whole read, change and save, since two
// programs doing this at once would lose one of the entries. If the lock is not free within 3
// seconds, the text is dropped and false returned.
bool logError(const QString &appDir, const QString &text)
{
    const QString path = errorLogPath(appDir);
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(3000))
        return false;
    IniFile ini(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString key = stamp;
    // Several errors can fall into one second, and the same key would overwrite the earlier entry.
    // The second one gets the stamp followed by " (2)", the third " (3)".
    for (int n = 2; ini.contains(QStringLiteral("log"), key); ++n)
        key = QStringLiteral("%1 (%2)").arg(stamp).arg(n);
    QString value = text;
    // An entry takes one line of the file, so each run of line breaks, as found in database
    // errors, becomes a single space.
    value.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));
    ini.setValue(QStringLiteral("log"), key, value);
    return ini.save();
}

// Accepts a name only if it names an entry directly in the folder it is joined to. This matters
// most for the download, where names come from the database: a separator or ".." would lead to
// another folder.
bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.size() > 255)
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// Decodes the picture instead of going by the file's ending or its first bytes, so the cost grows
// with the picture's size.
bool isPicture(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    QImage img;
    return reader.read(&img) && !img.isNull();
}

// Runs the schema script only when imgList is missing, so it can be called at each start. error is
// written only on failure and may be null.
bool ensurePictureSchema(zq::Db &db, QString *error)
{
    if (db.tableExists(QStringLiteral("imgList")))
        return true;
    const auto r = ScriptRunner::run(db, QString::fromUtf8(schema::fileText(QStringLiteral("local/dbkvimg.sql"))));
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

// Opens the list of downloaded versions kept in the program folder and creates its table on first
// use. It belongs to this folder alone; other computers keep their own.
bool openLocalList(zq::Db &db, const QString &appDir, QString *error)
{
    ConnectionParams p;
    p.file = appDir + QStringLiteral("/imglist.sys");
    if (!db.open(p)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    if (db.tableExists(QStringLiteral("imglist")))
        return true;
    const auto r = ScriptRunner::run(db, QString::fromUtf8(schema::fileText(QStringLiteral("local/imglist.sql"))));
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

// --- PictureSync ---------------------------------------------------------------------------

PictureSync::PictureSync(zq::Db &pictures, zq::Db &localList, const QString &appDir, Mode mode)
    : m_pictures(pictures), m_list(localList), m_appDir(appDir), m_mode(mode)
{
}

// The order matters: the upload only reads the local list. Rows it has inserted or replaced are
// read back by the download, which enters their fTime in the list. A failed upload leaves the
// download out.
bool PictureSync::run()
{
    return upload() && download();
}

bool PictureSync::upload()
{
    // Creates the folders first, so that a new installation has empty folders to list; folders
    // that exist are left as they are.
    for (const QString &f : {QStringLiteral("img"), kindFolder(DishKind), kindFolder(SetMealKind)})
        QDir().mkpath(m_appDir + QLatin1Char('/') + f);
    return uploadKind(DishKind) && uploadKind(SetMealKind);
}

bool PictureSync::download()
{
    return downloadKind(DishKind) && downloadKind(SetMealKind);
}

// Takes the database that failed, because the error text is read from it. The result is false in
// every case, so callers can log and leave in one statement.
bool PictureSync::dbFailed(zq::Db &db, const QString &what)
{
    // Both values go into one arg call, so a "%1" inside the database's error text is not taken
    // for a placeholder.
    logError(m_appDir, QStringLiteral("图片同步出错（%1）：%2").arg(what, db.lastError()));
    return false;
}

void PictureSync::skip(const QString &text)
{
    ++m_stats.skipped;
    logError(m_appDir, text);
}

// Has three outcomes: no value when the query failed, 0 with found false when nothing is recorded,
// and the recorded fTime with found true. On failure found is left untouched.
std::optional<qint64> PictureSync::recordedVersion(const QString &name, int kind, bool *found)
{
    const auto rec = m_list.firstRow(QStringLiteral("SELECT iTime FROM imglist WHERE fileName = ? AND fDate = ?"),
                                     {name, kind});
    if (!rec)
        return std::nullopt;
    *found = !rec->isEmpty();
    return *found ? rec->value(0).toLongLong() : 0;
}

// Offers each picture file of the kind to the database: a new name is inserted, a known one is
// replaced under the conditions below. Unusable files are skipped; a database error stops the
// loop, with earlier uploads staying stored.
bool PictureSync::uploadKind(int kind)
{
    const QDir dir(m_appDir + QLatin1Char('/') + kindFolder(kind));
    // Links are left out, so only files really lying in the folder are uploaded. Hidden files are
    // listed too.
    const auto files = dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo &fi : files) {
        const QString name = fi.fileName();
        if (!isPlainName(name)) {
            skip(QStringLiteral("跳过文件名不合规的图片：") + name);
            continue;
        }
        QFile f(fi.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly)) {
            skip(QStringLiteral("无法读取图片：") + fi.absoluteFilePath());
            continue;
        }
        const QByteArray bytes = f.readAll();
        if (!isPicture(bytes)) {
            skip(QStringLiteral("跳过不是图片的文件：") + fi.absoluteFilePath());
            continue;
        }
        // Whole seconds since 1970, the unit in which writePicture also stamps a downloaded file.
        const qint64 stamp = fi.lastModified().toSecsSinceEpoch();
        const auto row = m_pictures.firstRow(
            QStringLiteral("SELECT Aut_ID, fTime FROM imgList WHERE fileName = ? AND fDate = ? ORDER BY Aut_ID LIMIT 1"),
            {name, kind});
        // No value means the query failed; a name not yet stored gives an empty row instead.
        if (!row)
            return dbFailed(m_pictures, QStringLiteral("上传"));
        if (row->isEmpty()) {
            // Another computer may add the same name at once: the first one stays.
            QSqlQuery q;
            if (!m_pictures.exec(QStringLiteral("INSERT INTO imgList (fileName, fTime, fDate, imgFile) VALUES (?, ?, ?, ?) "
                                                "ON CONFLICT (fileName, fDate) DO NOTHING"),
                                 {name, stamp, kind, bytes}, &q))
                return dbFailed(m_pictures, QStringLiteral("上传"));
            // If another computer was first, the insert changes no row and is not counted as an
            // upload.
            if (q.numRowsAffected() > 0)
                ++m_stats.uploaded;
            continue;
        }
        if (m_mode != Mode::Server)
            continue;   // a client never changes a stored picture
        bool found = false;
        const auto recorded = recordedVersion(name, kind, &found);
        if (!recorded)
            return dbFailed(m_list, QStringLiteral("本地列表"));
        // The stored row is compared with the local record, not with the file. With a stored fTime
        // of 500, a record of 500 leaves the row alone; a record of 400, or 0 for none, lets this
        // file replace it.
        if (row->value(1).toLongLong() == *recorded)
            continue;
        // The new fTime goes in with the bytes, as it is what tells the downloads of other
        // computers that the version has changed.
        if (!m_pictures.exec(QStringLiteral("UPDATE imgList SET fTime = ?, imgFile = ? WHERE Aut_ID = ?"),
                             {stamp, bytes, row->value(0).toInt()}))
            return dbFailed(m_pictures, QStringLiteral("上传"));
        ++m_stats.replaced;
    }
    return true;
}

// Returns false when the picture was skipped. The caller then records nothing, so the next run
// tries the same picture again.
bool PictureSync::writePicture(const QString &folder, const QString &name, const QByteArray &bytes, qint64 fTime)
{
    const QString path = folder + QLatin1Char('/') + name;
    // A link in the folder would send the bytes elsewhere.
    if (QFileInfo(path).isSymLink() || QFileInfo(path).isDir()) {
        skip(QStringLiteral("跳过无法写入的图片：") + path);
        return false;
    }
    // QSaveFile writes to a temporary file and renames it in commit, so a failed or partial write
    // leaves the earlier picture in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        skip(QStringLiteral("无法写入图片：") + path);
        return false;
    }
    // The file carries the stamp of the version it holds.
    QFile f(path);
    // ReadWrite opens the file without emptying it, which WriteOnly alone would do. If the stamp
    // cannot be set, the picture still counts as written.
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(QDateTime::fromSecsSinceEpoch(fTime), QFileDevice::FileModificationTime);
    return true;
}

bool PictureSync::downloadKind(int kind)
{
    const QString folder = m_appDir + QLatin1Char('/') + kindFolder(kind);
    QDir().mkpath(folder);
    // The count taken here limits the number of pages, so rows added by others meanwhile cannot
    // keep the loop going. With 25 rows and a page size of 10, say, pages 0, 1 and 2 are read.
    const auto total = m_pictures.scalar(QStringLiteral("SELECT COUNT(Aut_ID) FROM imgList WHERE fDate = ?"), {kind});
    if (!total)
        return dbFailed(m_pictures, QStringLiteral("下载"));
    const qint64 count = total->toLongLong();
    struct Row {
        int autId;
        QString name;
        qint64 fTime;
        QByteArray bytes;
    };
    int last = 0;
    for (qint64 pagesRead = 0; pagesRead * PageSize < count; ++pagesRead) {
        QList<Row> page;
        // Continues after the last Aut_ID instead of skipping a number of rows, so deletions
        // between two pages do not shift the rest. The rows are copied out first, and only one
        // page of pictures is held at a time.
        if (!m_pictures.eachRow(QStringLiteral("SELECT Aut_ID, fileName, fTime, imgFile FROM imgList "
                                               "WHERE Aut_ID > ? AND fDate = ? ORDER BY Aut_ID LIMIT %1")
                                    .arg(PageSize),
                                {last, kind}, [&](const QSqlQuery &q) {
                                    page.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toLongLong(),
                                                 q.value(3).toByteArray()});
                                }))
            return dbFailed(m_pictures, QStringLiteral("下载"));
        m_stats.pages[kind].append(int(page.size()));
        if (page.isEmpty())
            break;
        for (const Row &r : page) {
            // Set before any continue: a page ending in skipped pictures would otherwise be
            // followed by one that reads them again.
            last = r.autId;
            bool found = false;
            const auto recorded = recordedVersion(r.name, kind, &found);
            if (!recorded)
                return dbFailed(m_list, QStringLiteral("本地列表"));
            // found has to be tested as well, because a missing record also gives 0 and a row with
            // fTime 0 would pass for downloaded.
            if (found && *recorded == r.fTime)
                continue;
            if (!isPlainName(r.name)) {
                skip(QStringLiteral("跳过文件名不合规的图片：") + r.name);
                continue;
            }
            if (!isPicture(r.bytes)) {
                skip(QStringLiteral("跳过不是图片的数据：") + r.name);
                continue;
            }
            if (!writePicture(folder, r.name, r.bytes, r.fTime))
                continue;
            ++m_stats.downloaded;
            // Recorded only after the file was written. The name may already be listed with an
            // older fTime, which the conflict clause then overwrites.
            if (!m_list.exec(QStringLiteral("INSERT INTO imglist (fileName, fDate, iTime) VALUES (?, ?, ?) "
                                            "ON CONFLICT (fileName, fDate) DO UPDATE SET iTime = excluded.iTime"),
                             {r.name, kind, r.fTime}))
                return dbFailed(m_list, QStringLiteral("本地列表"));
        }
    }
    return true;
}

// --- the run -------------------------------------------------------------------------------

namespace {

// Database names go into CREATE DATABASE: letters, digits and underscores only.
bool isDatabaseName(const QString &name)
{
    // One letter or underscore and up to 62 more characters make 63, the length PostgreSQL keeps
    // of a name.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

// Opens the database and, when create is set, makes it first if the server reports it missing.
// Other failures, such as a refused login, are returned at once with the server's text in error.
bool openServerDatabase(zq::Db &db, ConnectionParams p, bool create, QString *error)
{
    if (db.open(p))
        return true;
    *error = db.lastError();
    if (!create || !error->contains(QLatin1String("does not exist")))
        return false;
    Db admin;
    ConnectionParams ap = p;
    // CREATE DATABASE needs a connection to a database that exists, and this one is there on a
    // usual server.
    ap.database = QStringLiteral("postgres");
    if (!admin.open(ap)) {
        *error = admin.lastError();
        return false;
    }
    // The name cannot be bound as a parameter; runOnce has checked it with isDatabaseName before.
    // template0 allows an encoding other than that of the server's default template. "already
    // exists" counts as success, since another computer may have created it in between.
    if (!admin.execRaw(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(p.database))
        && !admin.lastError().contains(QLatin1String("already exists"))) {
        *error = admin.lastError();
        return false;
    }
    admin.close();
    if (!db.open(p)) {
        *error = db.lastError();
        return false;
    }
    return true;
}

} // namespace

Outcome runOnce(const Setup &setup, SyncStats *stats)
{
    // Declared at function level, so the lock is held until runOnce returns. With an empty
    // lockName the run goes ahead without one.
    std::unique_ptr<SingleInstance> lock;
    if (!setup.lockName.isEmpty()) {
        lock = std::make_unique<SingleInstance>(setup.lockName);
        if (!lock->tryAcquire())
            return Outcome::AlreadyRunning;
    }
    const QString &dir = setup.appDir;
    const Mode mode = decideMode(dir);
    Db pictures;
    QString err;
    if (!QFileInfo::exists(dir + QStringLiteral("/net"))) {
        const QString file = dir + QStringLiteral("/Data/DBKVIMG");
        QDir().mkpath(dir + QStringLiteral("/Data"));
        ConnectionParams p;
        p.file = file;
        // The template is copied only when no database file exists yet, so stored pictures are
        // never overwritten by it. Each step runs only if the one before succeeded.
        const bool ok = (QFileInfo::exists(file) || QFile::copy(dir + QStringLiteral("/Template/DBKVIMG"), file))
            && pictures.open(p) && ensurePictureSchema(pictures, &err);
        if (!ok) {
            logError(dir, QStringLiteral("创建图象数据库出错！"));
            return Outcome::AttachFailed;
        }
    } else {
        // Login data given in the setup goes before the registry, which is read only when there is
        // none.
        std::optional<ConnectionParams> server = setup.server;
        if (!server) {
            const QString host = Registry::read(QStringLiteral("DBServer"));
            if (!host.isEmpty())
                server = ConnectionParams::postgres(host, Registry::read(QStringLiteral("DBUser")),
                                                    Registry::readSecret(QStringLiteral("DBPWD")), QString());
        }
        if (!server) {
            logError(dir, QStringLiteral("无法连接！没有登陆信息！"));
            return Outcome::NoLogin;
        }
        // Has to come before openServerDatabase, which puts the name into the text of a statement.
        if (!isDatabaseName(setup.databaseName)) {
            logError(dir, QStringLiteral("图象数据库名称不合规：") + setup.databaseName);
            return Outcome::ConnectFailed;
        }
        ConnectionParams p = *server;
        p.engine = Engine::PostgreSQL;
        // PostgreSQL turns an unquoted name into lower case, so CREATE DATABASE PicDB makes picdb.
        // Connecting takes the name literally and would not find PicDB.
        p.database = setup.databaseName.toLower();
        if (mode == Mode::Client) {
            // A client passes false for create and leaves the schema alone: it depends on the
            // server's side having made both.
            if (!openServerDatabase(pictures, p, false, &err)) {
                logError(dir, QStringLiteral("无法连接图象数据库：") + err);
                return Outcome::ConnectFailed;
            }
        } else if (!openServerDatabase(pictures, p, true, &err) || !ensurePictureSchema(pictures, &err)) {
            logError(dir, QStringLiteral("创建图象数据库出错！"));
            return Outcome::AttachFailed;
        }
    }
    Db list;
    if (!openLocalList(list, dir, &err)) {
        logError(dir, QStringLiteral("无法打开本地图片列表：") + err);
        return Outcome::SyncFailed;
    }
    PictureSync sync(pictures, list, dir, mode);
    const bool ok = sync.run();
    // Copied after a failed run too, so the caller sees what was done before the error.
    if (stats)
        *stats = sync.stats();
    return ok ? Outcome::Done : Outcome::SyncFailed;
}

} // namespace zq::picsync
