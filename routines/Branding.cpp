/*
 * Reads the branding from the first row the DBOEM query returns; columns are taken by position, so
 * the SELECT list and the indexes below have to change together.
 */
#include "Branding.h"
#include "Db.h"

#include <QSqlQuery>

namespace zq::core {

std::optional<Branding> Branding::load(Db &oem)
{
    if (!oem.isOpen())
        return std::nullopt;
    QSqlQuery q;
    if (!oem.exec(QStringLiteral("SELECT Title, Version, Company, About, AboutImg, Http FROM DBOEM"), {}, &q)
        || !q.next())
        return std::nullopt;
    Branding b;
    b.title = q.value(0).toString();
    b.version = Money::fromDb(q.value(1));
    b.company = q.value(2).toString();
    b.about = q.value(3).toString();
    b.aboutImg = q.value(4).toByteArray();
    b.http = q.value(5).toString();
    return b;
}

} // namespace zq::core
