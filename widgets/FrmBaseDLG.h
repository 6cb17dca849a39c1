#pragma once
#include "FrmBase.h"

class QLabel;
class QPushButton;

// The numbered-message box ("信息提示"): the text in large red letters, "退出" and,
// when asked for, "确定". Confirmed tells whether "确定" closed it.
class TFrmBaseDLG : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseDLG(QWidget *parent = nullptr);

    QLabel *lblMsg = nullptr;
    QPushButton *bsSkinSpeedButton1 = nullptr;   // "确定", hidden unless asked for
    QPushButton *sbtClose = nullptr;             // "退出"

    bool Confirmed = false;

protected:
    void FormShow() override;
};
