#pragma once
#include <QList>
#include <QString>

namespace zq {
class Db;
}

namespace zq::core {

struct BusinessShift {
    int autId = 0;
    QString name;
    QString begin, end, orderTime;   // "HH:mm:ss" of the stored times; empty when not set
};

// The business shifts of B_BC, as the bill audit offers them.
class BusinessShifts {
public:
    // All rows in table order; false with error on a database failure.
    static bool List(Db &db, QList<BusinessShift> &out, QString *error = nullptr);

    // Found exactly once: the three texts are set and the result is true. Not
    // found (or a database failure, see error): false and the texts stay as passed.
    static bool GetBusinessShiftTimes(Db &db, int shiftId, QString &begin, QString &end, QString &orderTime,
                                      QString *error = nullptr);

};

} // namespace zq::core
