#pragma once
#include "Db.h"

#include <QString>
#include <QVariantList>
#include <functional>

namespace zq {

// The database's named procedures (stock posting, clearing, report procedures) as
// C++ functions registered by name. They run in the caller's transaction and
// behave the same on both engines.
class Procedures {
public:
    using Fn = std::function<bool(Db &db, const QVariantList &args, QString *error)>;
    // A procedure that hands back one result row (empty: no row).
    using RowFn = std::function<bool(Db &db, const QVariantList &args, QVariantList *row, QString *error)>;

    static void add(const QString &name, Fn fn);
    static void addWithRow(const QString &name, RowFn fn);
    static bool has(const QString &name);
    static QStringList names();
    // Unknown name → false with an error; names compare case-insensitively.
    static bool call(Db &db, const QString &name, const QVariantList &args, QString *error = nullptr);
    // The same, with the procedure's result row in *row (empty when it gave none).
    static bool call(Db &db, const QString &name, const QVariantList &args, QVariantList *row, QString *error);
};

} // namespace zq
