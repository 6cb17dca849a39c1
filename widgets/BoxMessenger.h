#pragma once
#include "Messenger.h"

namespace zq::core {

// Message boxes, parented to the active window; numbered messages in the
// numbered message dialog.
class BoxMessenger : public Messenger {
public:
    void error(const QString &text, const QString &title) override;
    void info(const QString &text, const QString &title) override;
    bool confirm(const QString &text, const QString &title) override;
    bool numbered(const QString &id, bool withConfirm, QWidget *parent) override;

    // Makes message boxes the default messenger of this program.
    static void useAsDefault();
};

} // namespace zq::core
