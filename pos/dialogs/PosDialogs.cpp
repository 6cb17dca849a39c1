/*
 * Shared helpers of the touch dialogs: they show a text, ask for a manager's password and colour
 * buttons from the settings in PosDialogEnv.
 */
#include "PosDialogs.h"

#include "FrmBaseKeyBoard.h"
#include "Messenger.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QWidget>

namespace zq::pos {

void PosDialogEnv::showText(QWidget *parent, const QString &text) const
{
    if (showDialogText)
        showDialogText(parent, text);
    else
        core::Messenger::current().info(text);
}

std::optional<QString> askManagerPassword(QWidget *parent, const QString &managerName)
{
    TFrmBaseKeyBoard kb(parent);
    kb.Masked = true;
    kb.setWindowTitle(QStringLiteral("【") + managerName + QStringLiteral("】确认操作"));
    kb.exec();
    // Closing the keyboard must stay distinct from an entered text, even an empty one, hence
    // nullopt.
    if (!kb.ResultOk)
        return std::nullopt;
    return kb.ResultText;
}

void paintButton(QAbstractButton *button, const QColor &color, const QColor &fontColor)
{
    QStringList style;
    if (color.isValid())
        style << QStringLiteral("background-color: %1;").arg(color.name());
    if (fontColor.isValid())
        style << QStringLiteral("color: %1;").arg(fontColor.name());
    // setStyleSheet replaces the button's whole own sheet, so it is not called when both colours
    // are invalid.
    if (!style.isEmpty())
        button->setStyleSheet(style.join(QLatin1Char(' ')));
}

void applyButtonColors(QWidget *form, const PosDialogEnv &env)
{
    // The search is recursive, so buttons in nested panels are painted too; buttons created after
    // this call are not.
    for (QPushButton *b : form->findChildren<QPushButton *>()) {
        // Buttons built from rows carry their own colours.
        if (b->property("zqRowButton").toBool())
            continue;
        paintButton(b, env.buttonColor, env.buttonFontColor);
    }
}

} // namespace zq::pos
