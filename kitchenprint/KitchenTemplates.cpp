#include "KitchenTemplates.h"
#include "AppPaths.h"
#include "Report.h"

#include <QFile>
#include <QFileInfo>

// The resources of a static library are registered by hand, once.
static void initKitchenTemplates()
{
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(kitchen_templates);
        done = true;
    }
}

namespace zq::kitchenprint {

namespace {

QString builtIn(const QString &file)
{
    initKitchenTemplates();
    return QStringLiteral(":/kitchen/") + file;
}

} // namespace

bool KitchenTemplates::hasDefault(const QString &file)
{
    return !file.isEmpty() && !file.contains(QLatin1Char('/')) && QFileInfo::exists(builtIn(file));
}

bool KitchenTemplates::load(printing::Report &report, const QString &file, QString *error, QString *detail)
{
    const QString path = printing::resolveTemplatePath(zq::appFile(file));
    const bool present = QFileInfo::exists(path);
    if (present && report.load(path))
        return true;
    // A damaged template is not replaced behind the designer's back: it fails,
    // and its tickets wait until it is fixed.
    const QString why = present ? report.errorString() : QString();
    if (!present && hasDefault(file) && report.load(builtIn(file)))
        return true;
    if (error)
        *error = present ? QStringLiteral("打印模板%1无法读取").arg(file) : QStringLiteral("打印模板%1不存在").arg(file);
    if (detail)
        *detail = present ? why : report.errorString();
    return false;
}

void KitchenTemplates::forDesign(const QString &file)
{
    const QString path = zq::appFile(file);
    if (!QFileInfo::exists(printing::resolveTemplatePath(path)) && hasDefault(file)) {
        QFile::copy(builtIn(file), path);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    }
}

} // namespace zq::kitchenprint
