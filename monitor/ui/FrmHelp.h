#pragma once
#include "FrmBase.h"

class QLabel;
class QPushButton;

namespace zq::cookboard {

// "操作帮助": the commands of the command box.
class TFrmHelp : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmHelp(QWidget *parent = nullptr);

    static QStringList lines();

    QLabel *lblText;
    QPushButton *btnClose;   // 关闭 (also Enter and Esc)

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace zq::cookboard
