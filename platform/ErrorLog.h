#pragma once
#include <QDateTime>
#include <QString>

namespace zq {

// <AppPath>/errorlog.ini: one section per program, one entry per error,
// key = local time "YYYY-MM-DD HH:MM:SS", value = the message on one line.
// A second error in the same second gets the key "<time> (2)", then " (3)"...,
// so no entry replaces an earlier one.
class ErrorLog {
public:
    static QString filePath();
    // False when the file cannot be written or the section name is unusable.
    static bool append(const QString &programSection, const QString &message,
                       const QDateTime &when = QDateTime::currentDateTime());
};

} // namespace zq
