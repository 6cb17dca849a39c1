#pragma once
#include <QString>

class QWidget;

namespace zq::core {

// How services and start-up report to the user. The program uses message boxes;
// tests install a recorder so nothing modal blocks them.
class Messenger {
public:
    virtual ~Messenger() = default;
    virtual void error(const QString &text, const QString &title = QString()) = 0;
    virtual void info(const QString &text, const QString &title = QString()) = 0;
    // OK / Cancel; true for OK.
    virtual bool confirm(const QString &text, const QString &title = QString()) = 0;

    // The messenger in use (a message-box one unless replaced).
    static Messenger &current();
    // Replaces it; pass nullptr to go back to message boxes. Not owned.
    static void install(Messenger *m);
};

// Message boxes, parented to the active window.
class BoxMessenger : public Messenger {
public:
    void error(const QString &text, const QString &title) override;
    void info(const QString &text, const QString &title) override;
    bool confirm(const QString &text, const QString &title) override;
};

} // namespace zq::core
