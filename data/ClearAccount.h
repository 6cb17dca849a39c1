#pragma once
#include <QStringList>

namespace zq::clearing {

// What the clearing procedures do with each table of the database.
// Business data: emptied by MP_ClearAccount1 and MP_ClearAccount.
QStringList emptiedTables();
// Base (master) data: emptied by MP_ClearAccount only.
QStringList masterTables();
// Options, operators, rights, modules, reports, numbering rules, print catalogue,
// layouts and settings rows: never emptied (the day counters are reset).
QStringList keptTables();

// Registers MP_ClearAccount, MP_ClearAccount1 and MP_ClearAccount2 with
// zq::Procedures (once; later calls do nothing).
//   MP_ClearAccount  - empties the business and the base data, resets the counters;
//   MP_ClearAccount1 - empties the business data, resets the counters;
//   MP_ClearAccount2 - readies a fresh copy of the template for a repair: empties
//                      the business and the base data, keeps the seed rows of the
//                      kept tables (the repair's list replaces those it carries).
// Each runs in one transaction (joining the caller's); tables missing from the
// database are passed over.
void registerClearAccountProcedures();

} // namespace zq::clearing
