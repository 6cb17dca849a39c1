#pragma once
#include "ManagerAuth.h"
#include "PosDialogs.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace zq {
class Clock;
class Db;
class FingerprintEngine;
}

namespace zq::pos {

class ButtonPanel;

// "特权备注": a reason and a manager's authorisation before a gift, a discount or
// a void. A manager is chosen from the list (with his password when
// MangerMIMA), or with TCReadCard presents his card or finger; a stopped
// manager is never listed nor accepted. The result is the manager's name
// followed directly by the reason.
class TFrmBaseMemo : public QDialog {
    Q_OBJECT
public:
    TFrmBaseMemo(zq::Db &db, const zq::Clock &clock, PosDialogEnv env, QWidget *parent = nullptr);

    // In: 0 "赠送", 1 "退菜", 2 "作废", 3 "折扣".
    int ReasonKind = 0;
    // The options of the common object.
    bool TCReadCard = false;       // authorisation by card or finger
    bool TCMangerMIRemark = false; // a reason needs a manager
    bool MangerMIMA = false;       // a manager chosen from the list gives his password
    QString empCardPWD;            // key text of the employee cards
    // Out.
    bool Accepted = false;
    QString ReasonText;

    enum class Mode { Managers, Reasons };
    Mode mode() const { return m_mode; }

    ButtonPanel *pnlList;       // managers or reasons, 110 x 60
    QPushButton *btnManager;    // 经理允许
    QPushButton *btnReason;     // 特殊原因
    QPushButton *btnExit;       // 退出
    QLabel *lblSwipe;           // 请刷卡 (blinks while the reader is polled)
    QLineEdit *edtCard;         // keyboard-wedge card reader
    QLabel *imgFinger;
    QTimer *Timer1;             // card poll, one second
    zq::FingerprintEngine *ZKFPEngX;

public slots:
    void showManagers();
    void showReasons();
    void listClicked(int index);
    void Timer1Timer();
    void cardEntered();
    void fingerCaptured(bool actionResult, const QString &templ);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

public:
    void done(int r) override;

private:
    // A manager identified by card or finger: his name and the reason so far.
    bool consent(const zq::dinein::ManagerAuth::Result &r, bool tellRefusal);
    void finish(const QString &text);

    zq::dinein::ManagerAuth m_auth;
    PosDialogEnv m_env;
    Mode m_mode = Mode::Managers;
    QList<zq::dinein::ManagerAuth::Manager> m_managers;
    QList<zq::dinein::ManagerAuth::Reason> m_reasons;
    bool m_polling = false;
    bool m_fingerOn = false;
    QString m_refusedCard;
};

} // namespace zq::pos
