#pragma once
#include <QString>

namespace zq {
class Db;
}

namespace zq::monitor {

// How the monitor reaches its database, as the print server does: with the marker
// file "net", PostgreSQL with the machine settings DBServer, DBUser and DBPWD of
// registry.ini (the link dialog when they are missing or fail); without it, the
// stand-alone SQLite file. The marker "sample" picks the learning database.
struct StationConnection {
    enum class Outcome {
        Connected,
        ShowLinkDialog,   // network edition without a working stored login: the frame
                          // shows TFrmLinkDB and ends when it closes unlinked
        Failed,           // stand-alone file missing or unreadable: message, the program ends
    };
    Outcome outcome = Outcome::Failed;
    QString databaseName;   // VaskDB101 or VaskDBSample
    bool network = false;
    QString message;        // Failed: the text to show
    QString error;          // the driver's error, when there was one
};
StationConnection connectStation(Db &db, const QString &appDir);

// The station's branding (DBOEM of tmp/Temp.db, opened on oem when closed).
struct StationBranding {
    bool found = false;
    QString title;          // application title
    QString caption;        // frame caption: Title + " ver:" + Version
    QString company;        // status panel 1
};
StationBranding readStationBranding(Db &oem);

} // namespace zq::monitor
