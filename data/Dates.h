#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// Date-times reach SQL as text "yyyy-MM-dd HH:mm:ss" in local time, which both
// engines store and compare correctly (SQLite keeps TEXT, PostgreSQL casts to
// TIMESTAMP). A raw QDateTime would reach SQLite with a "T" and milliseconds.
namespace zq::dates {

// "yyyy-MM-dd HH:mm:ss", local time, whole seconds; empty for an invalid value.
QString toDbText(const QDateTime &dt);
// "yyyy-MM-dd"; empty for an invalid date.
QString toDbText(const QDate &d);

// The text above as a bindable value; a NULL string for an invalid value.
QVariant toDb(const QDateTime &dt);
QVariant toDb(const QDate &d);

// Reads what either engine returns: QDateTime (converted to local time), QDate
// (start of that day), or text "yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss[.fff]]" with
// a blank or "T" between date and time, optionally followed by "Z" or an offset
// (±HH, ±HHMM, ±HH:MM), which is converted to local time. Fractions beyond
// milliseconds are cut. NULL, empty or unreadable values give an invalid QDateTime.
QDateTime fromDb(const QVariant &v);
// The date part of fromDb(v); invalid when v is.
QDate dateFromDb(const QVariant &v);

QDate firstOfMonth(QDate d);
QDate lastOfMonth(QDate d);
// 00:00:00 and 23:59:59 of d, local time.
QDateTime startOfDay(QDate d);
QDateTime endOfDay(QDate d);

} // namespace zq::dates
