#pragma once
#include "CachedRecordSet.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QTime>

#include <optional>

namespace zq {
class Db;
}

namespace zq::masterdata {

// The four lists of the room set-up, each pending until its own save, and the
// read-only copy of the saved consumption ways that a room picks from.
struct RoomSetup {
    CachedRecordSet ways{QStringLiteral("B_XF")};
    CachedRecordSet bands{QStringLiteral("B_XFTime")};   // of one way
    CachedRecordSet types{QStringLiteral("B_CRoomType")};
    CachedRecordSet rooms{QStringLiteral("B_CRoom")};
    QList<QPair<qint64, QString>> wayChoices;            // (Aut_ID, XWay)
    qint64 bandsWay = 0;                                  // the way whose bands are loaded
};

class RoomService {
public:
    // Ways by code, types by TypeID, rooms by R_ID, the way copy, and the
    // bands of the first way.
    static bool open(zq::Db &db, RoomSetup &s, QString *error = nullptr);
    static bool loadWayChoices(zq::Db &db, RoomSetup &s, QString *error = nullptr);
    // The bands of wayId (0: a way not saved, no bands).
    static bool loadBands(zq::Db &db, RoomSetup &s, qint64 wayId, QString *error = nullptr);

    // The kinds offered for XType (free text allowed).
    static QStringList wayKinds();

    // New rows, pending until their list is saved.
    static int addWay(RoomSetup &s);
    static int addType(RoomSetup &s);
    // A table under typeId with wayId (0: none) and 8 seats; its state columns
    // are left to their defaults (idle, no bill). -1 when typeId is 0: no
    // saved type to put it under ("1121").
    static int addRoom(RoomSetup &s, qint64 typeId, qint64 wayId);
    // A band of the loaded way, "当天"; -1 when that way is not saved ("1147").
    static int addBand(RoomSetup &s);

    // Band times are typed as HH:MM and kept as that time of day on
    // 2000-01-01, which the room-time recalculation reads.
    static std::optional<QTime> parseBandTime(const QString &text);
    static QString bandTimeText(const QVariant &dbValue);
    // False (nothing changed) when text is not HH:MM.
    static bool setBandTime(RoomSetup &s, int row, const QString &column, const QString &text);

    // Whether the table of autId may go: idle and holding no bill.
    static bool roomRemovable(zq::Db &db, qint64 autId);
    // Whether a way or a type is still named by a table (pending rooms count).
    static bool wayInUse(const RoomSetup &s, qint64 wayId);
    static bool typeInUse(const RoomSetup &s, qint64 typeId);

    struct SaveResult {
        enum Outcome { Saved, InUse, Duplicate, Failed } outcome = Saved;
        QString code;    // the duplicate table code
        QString error;
    };
    // Each applies one list in one transaction; a refusal writes nothing and
    // keeps the pending changes. Ways take their bands along when deleted and
    // refuse while a table uses them; types refuse while a table uses them;
    // tables refuse to go unless idle without a bill, and refuse a code
    // another table has (compared without regard to case).
    static SaveResult saveWays(zq::Db &db, RoomSetup &s);
    static SaveResult saveBands(zq::Db &db, RoomSetup &s);
    static SaveResult saveTypes(zq::Db &db, RoomSetup &s);
    static SaveResult saveRooms(zq::Db &db, RoomSetup &s);
    // Tells the user: "1029", "有数据关联不可以删除！", the duplicate code, "1030".
    static void report(const SaveResult &r);
};

} // namespace zq::masterdata
