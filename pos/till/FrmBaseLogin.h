#pragma once
#include "TillFrmBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zq::pos {

class TCanYinPublic;

// "操作员登陆": number and password of an operator of B_User. In administrator
// mode only an administrator passes. On success the operator fields of the
// common object hold the operator and LoginOk is set.
class TFrmBaseLogin : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseLogin(TCanYinPublic &pub, QWidget *parent = nullptr);

    bool AdminMode = false;   // set before showing
    bool LoginOk = false;

    QLabel *Image1;
    QLineEdit *Edit1;                 // 编号
    QLineEdit *Edit2;                 // 口令
    QPushButton *bsSkinSpeedButton1;  // 确定
    QPushButton *bsSkinSpeedButton2;  // 退出

public slots:
    void bsSkinSpeedButton1Click();
    void bsSkinSpeedButton2Click();

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void clearAndRestart();

    TCanYinPublic &m_pub;
};

} // namespace zq::pos
