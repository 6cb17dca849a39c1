#pragma once
#include <QString>

class QWidget;

namespace zq::core {

// How services and start-up report to the user. Programs install message boxes
// (BoxMessenger::useAsDefault); tests install a recorder so nothing modal blocks
// them. Without either, messages go to the error output and confirmations are refused.
class Messenger {
public:
    virtual ~Messenger() = default;
    virtual void error(const QString &text, const QString &title = QString()) = 0;
    virtual void info(const QString &text, const QString &title = QString()) = 0;
    // OK / Cancel; true for OK.
    virtual bool confirm(const QString &text, const QString &title = QString()) = 0;
    // Numbered message id of language.ini (section "china"): with withConfirm a
    // confirmation, otherwise information. The message boxes show the numbered
    // message dialog instead.
    virtual bool numbered(const QString &id, bool withConfirm, QWidget *parent = nullptr);

    // The messenger in use: the installed one, else the program's default.
    static Messenger &current();
    // Replaces it; pass nullptr to go back to the default. Not owned.
    static void install(Messenger *m);
    // The program's own messenger, used while none is installed. Not owned.
    static void setDefault(Messenger *m);
};

} // namespace zq::core
