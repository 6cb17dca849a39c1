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
// The live database's first-day rows ("live/..."), which the learning set does without.
QStringList liveFiles();
QByteArray fileText(const QString &name);

// The schema's version: the last line of versions.txt. A database carries the
// version it was made with (SchemaInstaller); programs refuse another one.
int version();
// SHA-256 (hex) of every compiled-in schema file, names and texts in name order:
// versions.txt records it beside each version, so that a changed file without a
// raised version fails a test.
QByteArray filesHash();
// The hash versions.txt records for its last version.
QByteArray recordedHash();
} // namespace zq::schema
