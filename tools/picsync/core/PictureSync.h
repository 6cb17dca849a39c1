#pragma once
#include "Db.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Picferry without windows: the pictures of img/chupin and img/TalCan of a
// program folder kept in step with the picture database DBKVIMG, the version
// each computer holds recorded in its imglist.sys.
namespace zq::picsync {

constexpr int DishKind = 2000;
constexpr int SetMealKind = 2001;
// Rows read per page when downloading.
constexpr int PageSize = 100;

// Client: the marker "net" without Vaultkeep beside the program. Server: the
// computer of the database.
enum class Mode { Server, Client };
Mode decideMode(const QString &appDir);

// The folder of a kind inside the program folder ("img/chupin", "img/TalCan").
QString kindFolder(int kind);

// <appDir>/imgerrorLog.INI, section "log", key = local time.
QString errorLogPath(const QString &appDir);
bool logError(const QString &appDir, const QString &text);

// A bare file name: no folder part, not "." or "..", no control characters.
bool isPlainName(const QString &name);
// Bytes an image reader takes for a picture.
bool isPicture(const QByteArray &bytes);

// Gives the picture database its table when it lacks it.
bool ensurePictureSchema(zq::Db &db, QString *error = nullptr);
// Opens <appDir>/imglist.sys, creating it (and its table) when missing.
bool openLocalList(zq::Db &db, const QString &appDir, QString *error = nullptr);

struct SyncStats {
    int uploaded = 0;      // new rows
    int replaced = 0;      // server rows given the server's file
    int downloaded = 0;    // files written
    int skipped = 0;       // names or bytes refused (logged)
    QMap<int, QList<int>> pages;   // kind -> rows of each page read
};

// One synchronisation of a program folder: upload, then download. A database
// error ends it (false), written to the error log.
class PictureSync {
public:
    PictureSync(zq::Db &pictures, zq::Db &localList, const QString &appDir, Mode mode);

    bool run();
    bool upload();
    bool download();
    const SyncStats &stats() const { return m_stats; }

private:
    bool uploadKind(int kind);
    bool downloadKind(int kind);
    bool writePicture(const QString &folder, const QString &name, const QByteArray &bytes, qint64 fTime);
    std::optional<qint64> recordedVersion(const QString &name, int kind, bool *found);
    bool dbFailed(zq::Db &db, const QString &what);
    void skip(const QString &text);

    zq::Db &m_pictures;
    zq::Db &m_list;
    QString m_appDir;
    Mode m_mode;
    SyncStats m_stats;
};

// Where the picture database lives: stand-alone, Data/DBKVIMG (a copy of
// Template/DBKVIMG); network, the database of that name on the server.
struct Setup {
    QString appDir;
    QString databaseName = QStringLiteral("DBKVIMG");
    // The one-copy lock; tests give each run its own; empty when the caller holds it.
    QString lockName = QStringLiteral("Boatframe");
    // The server of the network edition; read from the machine settings when unset.
    std::optional<zq::ConnectionParams> server;
};

enum class Outcome { Done, AlreadyRunning, NoLogin, AttachFailed, ConnectFailed, SyncFailed };
// The whole run of the program: one copy at a time ("Boatframe"), the mode, the
// picture database, the local list, the synchronisation. Failures are logged;
// the lock is released when it returns.
Outcome runOnce(const Setup &setup, SyncStats *stats = nullptr);

} // namespace zq::picsync
