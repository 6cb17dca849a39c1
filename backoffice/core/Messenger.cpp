/*
 * Holds the messenger in use and the message-box version that serves as default. An installed
 * messenger takes precedence until nullptr is installed.
 */
#include "Messenger.h"

#include <QApplication>
#include <QMessageBox>

namespace zq::core {

// Not owned: whoever installs an object must uninstall it before destroying it.
static Messenger *s_installed = nullptr;

Messenger &Messenger::current()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static BoxMessenger boxes;
    return s_installed ? *s_installed : boxes;
}

void Messenger::install(Messenger *m)
{
    s_installed = m;
}

static QString titleOr(const QString &title, const QString &fallback)
{
    return title.isEmpty() ? fallback : title;
}

void BoxMessenger::error(const QString &text, const QString &title)
{
    QMessageBox::critical(QApplication::activeWindow(), titleOr(title, QStringLiteral("错误")), text);
}

void BoxMessenger::info(const QString &text, const QString &title)
{
    QMessageBox::information(QApplication::activeWindow(), titleOr(title, QStringLiteral("信息提示")), text);
}

// Enter accepts, as OK is the default button; Escape gives Cancel and so false.
bool BoxMessenger::confirm(const QString &text, const QString &title)
{
    return QMessageBox::question(QApplication::activeWindow(), titleOr(title, QStringLiteral("信息提示")), text,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok;
}

} // namespace zq::core
