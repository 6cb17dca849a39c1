#pragma once
#include <QString>

namespace zq {
class Db;
}

namespace zq::kitchenprint {

// The branding of the station (DBOEM in tmp/Temp.db) that the main window shows.
struct ServerBranding {
    QString title;
    QString version;   // as text, without trailing zeros
    QString company;
    QString http;      // web page of the help menu
};

// Opens tmp/Temp.db on oem when it is closed (creating it when missing) and reads
// the branding; false when there is none.
bool readServerBranding(Db &oem, ServerBranding *out);

} // namespace zq::kitchenprint
