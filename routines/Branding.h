#pragma once
#include "Money.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zq {
class Db;
}

namespace zq::core {

// The branding of the installation: the row of DBOEM in the station file
// tmp/Temp.db (title, version, company, about text and picture, web address).
struct Branding {
    QString title;
    zq::Money version;
    QString company;
    QString about;
    QByteArray aboutImg;   // picture file bytes; empty when none
    QString http;

    // The branding row; nothing when the station file is not open, the look-up
    // fails or the table holds no row.
    static std::optional<Branding> load(zq::Db &oem);
};

} // namespace zq::core
