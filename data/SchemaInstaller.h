#pragma once
#include "Db.h"

#include <QString>

#include <optional>

namespace zq {

// Gives a database the suite's schema from the compiled-in family files: the
// stand-in for attaching the template database.
class SchemaInstaller {
public:
    // A database without the options table counts as empty.
    static bool isEmpty(Db &db);
    // Creates every table family with its seed rows, and with the learning set
    // when withSample (and the day's bills of the learning set when
    // withSampleBills), all in one transaction. Error text in *error.
    // The database is stamped with the schema's version (S_DBVersion, one row).
    static bool install(Db &db, bool withSample, QString *error = nullptr, bool withSampleBills = false);

    // The live database: the schema and its first-day rows (payment ways, the
    // default consumption way and plan), as Template/Template holds them.
    static bool installLive(Db &db, QString *error = nullptr);

    // The schema version db was made with: 0 for a database made before the stamp
    // existed; nullopt when it cannot be read.
    static std::optional<int> stampedVersion(Db &db);
    // Writes version as db's stamp (creating the table when missing).
    static bool stamp(Db &db, int version, QString *error = nullptr);
};

} // namespace zq
