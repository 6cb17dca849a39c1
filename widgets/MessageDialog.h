#pragma once
#include <QString>

class QWidget;

namespace zq::core {

// The numbered message dialog.
class MessageDialog {
public:
    // Shows message id (section "china") modally. With withConfirm the "确定" button
    // is offered and the result is true exactly when it was pressed.
    static bool showMessageById(const QString &id, bool withConfirm, QWidget *parent = nullptr);

};

} // namespace zq::core
