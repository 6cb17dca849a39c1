#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zq {
class Db;
}

namespace zq::dinein {

// A dish whose code other dishes share.
struct DuplicateDish {
    qint64 id = 0;
    QString code;
    QString name;
    QString jianPin;
};

// A reservation that found its table in use (a tmp_MDRoom row).
struct ReservationConflict {
    qint64 id = 0;            // Aut_ID of the row
    QString tableCode;
    QDateTime arrival;
    QString nowStatus;
    QString remark;
    QString reservation;      // the reservation's Aut_ID as text
};

// The two lists of the anomaly window.
class Anomalies {
public:
    // Every dish whose C_ID occurs more than once, by code.
    static std::optional<QList<DuplicateDish>> duplicateDishes(Db &db, QString *error = nullptr);
    // Every conflict row, oldest first.
    static std::optional<QList<ReservationConflict>> conflicts(Db &db, QString *error = nullptr);
    // Deletes exactly the conflict rows ids (a row recorded since stays); the
    // number deleted, nullopt on a database error.
    static std::optional<int> clearConflicts(Db &db, const QList<qint64> &ids, QString *error = nullptr);
};

} // namespace zq::dinein
