#pragma once
#include "Db.h"

#include <QString>

namespace bench {

// Opens a benchmark's database: an SQLite file or a PostgreSQL database on the
// server of conninfo ("host=... port=... user=..."). Unless reuse, what was
// there is removed and the schema installed afresh.
bool openBenchDatabase(zq::Engine engine, const QString &target, const QString &pgName, bool reuse, zq::Db &db,
                       QString *error);

} // namespace bench
