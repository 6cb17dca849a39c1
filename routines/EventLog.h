#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace zq {
class Clock;
class Db;
}

namespace zq::core {

// The operation log S_Log. Each call appends one row on its own (no transaction
// of its own, so a caller's transaction takes it along); a failure to store it
// is returned with the error in db.lastError().
class EventLog {
public:
    // Bill and table operations of the front desk, written always.
    static bool WriteLogRow(zq::Db &db, const zq::Clock &clock, const QString &operatorName,
                            const QString &tableCode, const QString &billNo, const QString &kind,
                            const QString &log, const QString &log1 = QString());

    // Events such as logins and the opening of modules, written only when isLog
    // (the option) is set; true without writing when it is not. Log = the
    // language text of messageId with argument in its placeholder.
    static bool WriteEventLog(zq::Db &db, const zq::Clock &clock, bool isLog, const QString &operatorName,
                              int tag, int kind, const QString &moduleName, const QString &argument,
                              const QString &messageId, const QString &log1 = QString());

    // sType of an event kind: the language text of key "100" for -1, "101" to
    // "111" for 0 to 10, empty for any other kind.
    static QString KindText(int kind);
    // A log format filled with one argument: "%1" takes it (QString::arg); an
    // older "%s" is replaced as plain text; a format without either stays as it is.
    static QString FormatText(const QString &format, const QString &argument);

    // Condition of the log browser. Dates count only when both are valid; the
    // end date includes its whole day. Texts match as plain substrings.
    struct Filter {
        QDate from, to;
        QString operatorText, moduleText, kindText;
    };
    // "WHERE ..." (or empty) with its values, for SELECT and DELETE on S_Log.
    static QString whereClause(const zq::Db &db, const Filter &f, QVariantList *values);
    // One row of the log as the browser lists it.
    struct Row {
        int autId = 0;
        QDateTime when;
        QString operatorName, moduleName, kind, log;
    };
    // The rows the filter selects, by time then Aut_ID; nothing on error (the
    // error in db.lastError()).
    static std::optional<QList<Row>> browse(zq::Db &db, const Filter &f);
    // Deletes the rows the filter selects; the number deleted, -1 on error.
    static int deleteMatching(zq::Db &db, const Filter &f);
    static bool deleteRow(zq::Db &db, int autId);
};

} // namespace zq::core
