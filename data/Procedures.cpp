/*
 * Maps lower-cased procedure names to functions in one process-wide table and dispatches calls
 * through it. The stock procedures enter on the first lookup, listing or call, while adding does
 * not trigger them. One mutex guards the table and the name list, and call releases it before the
 * procedure runs.
 */
#include "Procedures.h"

#include <QHash>
#include <QMutex>

#include "StockProcedures.h"

#include <mutex>

namespace zq {

namespace {
struct Registry {
    QMutex mutex;
    QHash<QString, Procedures::RowFn> fns;
    QStringList names;
};
Registry &registry()
{
    static Registry r;
    return r;
}
// The template's own procedures are always there.
void ensureBuiltins()
{
    static std::once_flag once;
    // The registration comes back through addWithRow, which takes the registry mutex, so callers
    // must run this before they lock. For the same reason addWithRow must not call ensureBuiltins.
    std::call_once(once, [] { stockprocs::registerStockProcedures(); });
}
} // namespace

void Procedures::add(const QString &name, Fn fn)
{
    addWithRow(name, [fn = std::move(fn)](Db &db, const QVariantList &args, QVariantList *row, QString *error) {
        if (row)
            row->clear();
        return fn(db, args, error);
    });
}

void Procedures::addWithRow(const QString &name, RowFn fn)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const QString key = name.toLower();
    // Registering a name again replaces the function but keeps the first spelling, listed once.
    if (!r.fns.contains(key))
        r.names << name;
    r.fns.insert(key, std::move(fn));
}

bool Procedures::has(const QString &name)
{
    ensureBuiltins();
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.fns.contains(name.toLower());
}

QStringList Procedures::names()
{
    ensureBuiltins();
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.names;
}

bool Procedures::call(Db &db, const QString &name, const QVariantList &args, QString *error)
{
    QVariantList row;
    return call(db, name, args, &row, error);
}

bool Procedures::call(Db &db, const QString &name, const QVariantList &args, QVariantList *row, QString *error)
{
    ensureBuiltins();
    if (row)
        row->clear();
    RowFn fn;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        // The function is copied out under the lock, so a running procedure can itself use
        // Procedures without deadlocking.
        fn = r.fns.value(name.toLower());
    }
    if (!fn) {
        if (error)
            *error = QStringLiteral("unknown procedure %1").arg(name);
        return false;
    }
    // Procedures may write to row without a null check because of this substitute.
    QVariantList ignored;
    return fn(db, args, row ? row : &ignored, error);
}

} // namespace zq
