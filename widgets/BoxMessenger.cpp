/*
 * Shows messages as modal Qt boxes over the active window, with a default title when the caller
 * gives none, and can register itself as Messenger's default.
 */
#include "BoxMessenger.h"
#include "MessageDialog.h"

#include <QApplication>
#include <QMessageBox>

namespace zq::core {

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

// Ok is the default button, so Enter agrees; Escape or closing the box counts as Cancel and
// returns false.
bool BoxMessenger::confirm(const QString &text, const QString &title)
{
    return QMessageBox::question(QApplication::activeWindow(), titleOr(title, QStringLiteral("信息提示")), text,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok;
}

bool BoxMessenger::numbered(const QString &id, bool withConfirm, QWidget *parent)
{
    return MessageDialog::showMessageById(id, withConfirm, parent);
}

void BoxMessenger::useAsDefault()
{
    // Static because Messenger receives its address, which must stay valid after this function
    // returns.
    static BoxMessenger boxes;
    Messenger::setDefault(&boxes);
}

} // namespace zq::core
