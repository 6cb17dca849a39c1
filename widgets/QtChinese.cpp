#include "QtChinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zq::widgets {

bool installQtChinese(QCoreApplication &app)
{
    // Dates, month and day names follow the default locale, not the machine's
    // LANG, which is often C or English on a till.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // A desktop's own file dialog speaks the desktop's language; Qt's speaks ours.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace zq::widgets
