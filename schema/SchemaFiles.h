#pragma once
#include <QStringList>
#include <QByteArray>

namespace zq::schema {
// Names of the table-family files compiled in, in installation order
// ("00_core.sql", ...), and of the learning-set files ("sample/..."). The
// learning set's bills of the day ("sample/*_bills.sql") come only with
// withBills: tests build on the learning set's tables all idle.
QStringList familyFiles();
QStringList sampleFiles(bool withBills = false);
QByteArray fileText(const QString &name);
} // namespace zq::schema
