#pragma once
#include "Money.h"

#include <QString>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::core {

// What one sweep did.
struct SweepResult {
    bool ran = false;            // false: a sweep was already running on this thread
    bool ok = true;              // false: a database error (see error); that reservation's changes rolled back
    int tablesTaken = 0;         // tables put into state 3 for a due reservation
    int tablesFreed = 0;         // tables of lapsed reservations released
    int reservationsClosed = 0;  // lapsed reservations set to Status 3
    int conflicts = 0;           // new conflict rows in tmp_MDRoom
    bool showAnomalies = false;  // a reservation was arranged or met a conflict
    bool refresh = false;        // the table map / board should redraw
    QString error;
};

// Holds the tables of reservations due within orderHour hours (state 3) and
// releases those of arranged reservations whose guests are orderOverMinuter
// minutes late. Several stations may sweep at once: tables and reservations
// move only from the state the sweep read.
SweepResult SweepReservations(Db &db, const Clock &clock, const Money &orderHour, const Money &orderOverMinuter);

} // namespace zq::core
