/*
 * Opens the station's database and reads its branding, reporting results as plain structs so that
 * the frame decides what to show. Marker files in the program folder choose the database name and
 * the network or stand-alone route. A failed network login leads to the link dialog, whereas a
 * failed stand-alone opening or a schema refusal ends as Failed with a message. Branding comes
 * from a separate database and is optional: each failure there just leaves found false.
 */
#include "MonitorConnection.h"

#include "AppPaths.h"
#include "Branding.h"
#include "DatabaseOpener.h"
#include "Db.h"
#include "Registry.h"

#include <QDir>
#include <QFileInfo>

namespace zq::monitor {

namespace {
bool marker(const QString &appDir, const QString &name)
{
    return QFileInfo::exists(QDir(appDir).filePath(name));
}
} // namespace

StationConnection connectStation(Db &db, const QString &appDir)
{
    StationConnection r;
    r.databaseName = marker(appDir, QStringLiteral("sample")) ? core::DatabaseOpener::sampleName()
                                                              : core::DatabaseOpener::liveName();
    r.network = marker(appDir, QStringLiteral("net"));
    // A connection that is already open is kept as it is; the name and network flag are set before
    // this return so that they are filled in here too.
    if (db.isOpen()) {
        r.outcome = StationConnection::Outcome::Connected;
        return r;
    }
    if (r.network) {
        const QString server = zq::Registry::read(QStringLiteral("DBServer"));
        // With no DBServer stored the && stops before any connection attempt, and r.error stays
        // empty.
        if (!server.isEmpty()
            && core::DatabaseOpener::openNetwork(db, server, zq::Registry::read(QStringLiteral("DBUser")),
                                                 zq::Registry::readSecret(QStringLiteral("DBPWD")), r.databaseName,
                                                 &r.error)) {
            r.outcome = StationConnection::Outcome::Connected;
            return r;
        }
        // A schema refusal bypasses the link dialog and shows its own text instead.
        if (core::DatabaseOpener::isSchemaRefusal(r.error)) {
            r.outcome = StationConnection::Outcome::Failed;
            r.message = r.error;
            return r;
        }
        r.outcome = StationConnection::Outcome::ShowLinkDialog;
        return r;
    }
    // The order matters: openStandalone is tried only after attachStandalone has succeeded.
    if (!core::DatabaseOpener::attachStandalone(appDir, &r.error)
        || !core::DatabaseOpener::openStandalone(db, appDir, r.databaseName)) {
        // openStandalone is given no error argument, so its reason has to be fetched from db.
        if (r.error.isEmpty())
            r.error = db.lastError();
        r.outcome = StationConnection::Outcome::Failed;
        r.message = core::DatabaseOpener::isSchemaRefusal(r.error) ? r.error
                                                                   : QStringLiteral("无法连接数据库，请向启动软件后台或服务器！");
        return r;
    }
    r.outcome = StationConnection::Outcome::Connected;
    return r;
}

StationBranding readStationBranding(Db &oem)
{
    StationBranding b;
    QString error;
    if (!oem.isOpen()
        && !core::DatabaseOpener::openStationFile(oem, zq::appFile(QStringLiteral("tmp/Temp.db")),
                                                  QStringLiteral("local/temp.sql"), QStringLiteral("DBOEM"), &error))
        return b;
    const auto brand = core::Branding::load(oem);
    if (!brand)
        return b;
    b.found = true;
    b.title = brand->title;
    b.caption = brand->title + QStringLiteral(" ver:") + brand->version.toPlainString();
    b.company = brand->company;
    return b;
}

} // namespace zq::monitor
