#pragma once
#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QWidget;

namespace zq::pos {

// What the touch dialogs take of the till's common object: the button colours
// of the station settings and the routines that show the till's own small
// dialogs. Unset routines fall back to plain behaviour (see each).
struct PosDialogEnv {
    QColor buttonColor, buttonFontColor; // panel1 / panel2: every button of a dialog
    QColor listColor, listFontColor;     // panel11 / panel12: buttons built from table rows
    QColor keyColor, keyFontColor;       // panel9 / panel10: the number keys

    // The numeric keypad; empty when closed without a value. Unset: nothing.
    std::function<QString(QWidget *parent)> softKeypadInput;
    // The masked touch keyboard asking a manager's password; nullopt when closed.
    // Unset: no password can be given.
    std::function<std::optional<QString>(QWidget *parent, const QString &managerName)> passwordPrompt;
    // The card on the Mifare reader read with a key text, without reader
    // messages; empty when there is none. Unset: no card.
    std::function<QString(const QString &keyText)> readCardText;
    // A fixed text in the till's message dialog without its OK button. Unset:
    // the messenger's information.
    std::function<void(QWidget *parent, const QString &text)> showDialogText;
    // The member card swipe: (require known card, local look-up only, ask
    // password) -> card text. Unset: no card.
    std::function<QString(QWidget *parent, bool, bool, bool)> swipeMemberCard;

    void showText(QWidget *parent, const QString &text) const;
};

// The masked touch keyboard for a manager's password, as passwordPrompt wants
// it: nullopt when it was closed without 确定 (no attempt at the password).
std::optional<QString> askManagerPassword(QWidget *parent, const QString &managerName);

// Colours one button (background, text); invalid colours leave it as it is.
void paintButton(QAbstractButton *button, const QColor &color, const QColor &fontColor);
// ApplyButtonColors: every push button of the form in the dialog colours.
void applyButtonColors(QWidget *form, const PosDialogEnv &env);

} // namespace zq::pos
