#pragma once
#include "Vault.h"

namespace zq::vault::upgradelist {

// The list the installation ships: every table it writes, the kept tables
// (whose template holds seed rows) emptied before their rows are copied.
QList<UpgradeRow> shipped();

// UpGradeTable of the station file tmp/Temp.db: created with the shipped list
// when it is missing.
bool ensure(zq::Db &stationFile, QString *error);
// Its rows in the order of OrderNum.
QList<UpgradeRow> read(zq::Db &stationFile, QString *error);
// The list rebuilt from the user tables of db in the order the catalogue gives
// them, OrderNum 1, 2, ...; isDelete as the shipped list has it for the table
// (else not set). One transaction.
bool rebuild(zq::Db &stationFile, zq::Db &db, QString *error);

} // namespace zq::vault::upgradelist
