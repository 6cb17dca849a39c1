/*
 * Fetches the station's title, version, company and web page from the first DBOEM row, opening the
 * local database beforehand if the connection is still closed.
 */
#include "ServerBranding.h"
#include "AppPaths.h"
#include "DatabaseOpener.h"
#include "Db.h"
#include "Money.h"

#include <QSqlQuery>

namespace zq::kitchenprint {

bool readServerBranding(Db &oem, ServerBranding *out)
{
    QString error;
    if (!oem.isOpen()
        && !zq::core::DatabaseOpener::openStationFile(oem, zq::appFile(QStringLiteral("tmp/Temp.db")),
                                                      QStringLiteral("local/temp.sql"), QStringLiteral("DBOEM"), &error))
        return false;
    QSqlQuery q = oem.newQuery();
    // A failed query and an empty table both end here, before anything in out is changed.
    if (!oem.exec(QStringLiteral("SELECT Title, Version, Company, Http FROM DBOEM"), {}, &q) || !q.next())
        return false;
    out->title = q.value(0).toString();
    out->version = zq::Money::fromDb(q.value(1)).toPlainString();
    out->company = q.value(2).toString();
    out->http = q.value(3).toString();
    return true;
}

} // namespace zq::kitchenprint
