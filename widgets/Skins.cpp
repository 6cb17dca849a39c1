/*
 * Keeps style sheet texts in one process-wide hash keyed by skin number, filled by sheet() on
 * first use or by loadStored(). Numbers pass through storedFor() first, so 0 or 9 means skin 1.
 */
#include "Skins.h"

#include "AppPaths.h"

#include <QApplication>
#include <QFile>
#include <QHash>

namespace zq::core {

namespace {
QHash<int, QString> &loaded()
{
    static QHash<int, QString> sheets;
    return sheets;
}
// Stays 0 until the first apply().
int s_current = 0;

bool readText(const QString &file, QString *text, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    *text = QString::fromUtf8(f.readAll());
    return true;
}
} // namespace

int Skins::storedFor(int option)
{
    return option >= 1 && option <= Count ? option : 1;
}

QString Skins::sheet(int n)
{
    n = storedFor(n);
    auto it = loaded().constFind(n);
    if (it != loaded().constEnd())
        return *it;
    QString text;
    // A failed read leaves text empty, and that is cached too, so the file is not tried again.
    readText(zq::appFile(QStringLiteral("skins/skin%1.qss").arg(n)), &text, nullptr);
    loaded().insert(n, text);
    return text;
}

void Skins::apply(int n)
{
    n = storedFor(n);
    s_current = n;
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(sheet(n));
}

int Skins::current()
{
    return s_current;
}

bool Skins::loadStored(int n, const QString &file, QString *error)
{
    QString text;
    if (!readText(file, &text, error))
        return false;
    // Changes the cache alone; the application shows the new text after the next apply(n).
    loaded().insert(storedFor(n), text);
    return true;
}

} // namespace zq::core
