#pragma once
#include "Fingerprint.h"
#include "LoginService.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace zq {
class Clock;
}

// Login window of the back office ("登录系统"): operator number and password, a
// Mifare card whose text is the operator number, a read-only card, or a finger.
class TFrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget *parent = nullptr);

    bool LoginOk = false;
    zq::core::OperatorRow LoggedIn;   // the operator, once LoginOk

    // Clock of the password waits (tests replace it); the system clock by default.
    const zq::Clock *clock = nullptr;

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
    zq::FingerprintEngine *ZKFPEngX;   // fingerprint engine

    // True while fingerprint identification runs.
    bool fingerprintOn() const { return m_fingerOn; }
    // True when the number-and-password group was brought back by Ctrl+Alt+F1
    // after being hidden: then only an administrator may log in through it.
    bool adminOnlyGroup() const { return m_adminOnly; }
    // The hint label was double-clicked: caption capture starts when an
    // administrator logs in.
    bool captionCaptureRequested() const { return m_captureRequested; }

public slots:
    void bsSkinSpeedButton1Click();
    void bsSkinSpeedButton2Click();
    void Timer1Timer();
    void Edit1Enter();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void opened();
    void fingerCaptured();
    void loginSucceeded(const zq::core::OperatorRow &op);
    void hideGroup();
    const zq::Clock &theClock() const;

    bool m_opened = false;
    bool m_fingerOn = false;
    bool m_groupHidden = false;
    bool m_adminOnly = false;
    bool m_captureRequested = false;
    bool m_polling = false;
    QList<zq::FingerprintRow> m_fingerRows;
};
