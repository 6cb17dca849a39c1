#include "Procedures.h"

#include <QHash>
#include <QMutex>

namespace zq {

namespace {
struct Registry {
    QMutex mutex;
    QHash<QString, Procedures::Fn> fns;
    QStringList names;
};
Registry &registry()
{
    static Registry r;
    return r;
}
} // namespace

void Procedures::add(const QString &name, Fn fn)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const QString key = name.toLower();
    if (!r.fns.contains(key))
        r.names << name;
    r.fns.insert(key, std::move(fn));
}

bool Procedures::has(const QString &name)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.fns.contains(name.toLower());
}

QStringList Procedures::names()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.names;
}

bool Procedures::call(Db &db, const QString &name, const QVariantList &args, QString *error)
{
    Fn fn;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        fn = r.fns.value(name.toLower());
    }
    if (!fn) {
        if (error)
            *error = QStringLiteral("unknown procedure %1").arg(name);
        return false;
    }
    return fn(db, args, error);
}

} // namespace zq
