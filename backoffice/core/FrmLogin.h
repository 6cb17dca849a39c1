#pragma once
#include "LoginService.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// Login window of the back office ("登录系统"). Operator number and password;
// the card edit, finger image and card poll are present for the card and
// fingerprint ways of logging in.
class TFrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget *parent = nullptr);

    bool LoginOk = false;
    zq::core::OperatorRow LoggedIn;   // the operator, once LoginOk

    QGroupBox *bsSkinGroupBox1;
    QLineEdit *bsSkinEdit1;            // 编号
    QLineEdit *bsSkinPasswordEdit1;    // 口令
    QPushButton *bsSkinSpeedButton1;   // 确定
    QPushButton *bsSkinSpeedButton2;   // 退出
    QPushButton *sptHelp;              // 帮助(&F1)
    QLabel *lblHint;
    QLineEdit *Edit1;                  // read-only card
    QLabel *Logo;
    QLabel *imgFinger;
    QTimer *Timer1;                    // card poll

public slots:
    void bsSkinSpeedButton1Click();
    void bsSkinSpeedButton2Click();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void loginSucceeded(const zq::core::OperatorRow &op);
    bool m_opened = false;
};
