#pragma once
#include "Db.h"

#include <QString>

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
    static bool install(Db &db, bool withSample, QString *error = nullptr, bool withSampleBills = false);
};

} // namespace zq
