#pragma once
#include <QStringList>
#include <QByteArray>

namespace zq::schema {
// Names of the table-family files compiled in, in installation order
// ("00_core.sql", ...), and of the learning-set files ("sample/...").
QStringList familyFiles();
QStringList sampleFiles();
QByteArray fileText(const QString &name);
} // namespace zq::schema
