#pragma once
#include "Db.h"

#include <QString>

namespace zq::core {

// Opening the station's databases, without any window: the stand-in for
// attaching the template database files and for the network login.
class DatabaseOpener {
public:
    static QString liveName() { return QStringLiteral("VaskDB101"); }
    static QString sampleName() { return QStringLiteral("VaskDBSample"); }

    // Stand-alone edition: Data/VaskDB101 and Data/VaskDBSample are copied from
    // Template/Template and Template/Sample when missing; an existing file is never
    // overwritten. False with *error when a template is missing or a copy fails.
    static bool attachStandalone(const QString &appDir, QString *error);
    static QString standaloneFile(const QString &appDir, const QString &databaseName);
    // Opens the stand-alone file of databaseName, holding its lock file shared.
    // With checkSchema a database of another schema version is refused: db is
    // closed and its lastError() holds schemaRefusal()'s text.
    static bool openStandalone(Db &db, const QString &appDir, const QString &databaseName, bool checkSchema = true);

    // Network edition: connects to databaseName on the server. A database that
    // does not exist yet is created; an empty one receives the schema (the
    // learning database with its learning set). With create false (programs that
    // only work on an installed database) it only connects.
    // checkSchema as for openStandalone (the text in *error).
    static bool openNetwork(Db &db, const QString &server, const QString &user, const QString &password,
                            const QString &databaseName, QString *error, bool create = true, bool checkSchema = true);

    // The schema version of an open database against the program's. Only the
    // repair and Vaultkeep work on a database of another version.
    struct SchemaFit {
        enum Kind { Same, Older, Newer, Unreadable } kind = Same;
        int database = 0;
        int program = 0;
    };
    static SchemaFit schemaFit(Db &db);
    // The refusal shown for fit (empty when it is Same): names both versions and
    // says what to do, which depends on the edition.
    static QString schemaRefusal(const SchemaFit &fit, bool network);
    // True when error is a refusal made by schemaRefusal().
    static bool isSchemaRefusal(const QString &error);

    // The database this station works on: the learning one with the marker "sample".
    static QString stationName();
    // Network edition with the machine settings DBServer, DBUser and DBPWD; false
    // (without an error) when no server is stored.
    static bool openStoredNetwork(Db &db, const QString &databaseName, QString *error, bool create = true);
    // Closes db and connects with these settings; once connected they become the
    // machine settings (the password kept scrambled).
    static bool linkNetwork(Db &db, const QString &server, const QString &user, const QString &password,
                            const QString &databaseName, QString *error, bool create = true);

    // A station file (tmp/Temp.db, Report/sysDit.db): opened, and created from the
    // compiled-in schema when missing or without its table.
    static bool openStationFile(Db &db, const QString &path, const QString &schemaFile, const QString &table,
                                QString *error);
};

} // namespace zq::core
