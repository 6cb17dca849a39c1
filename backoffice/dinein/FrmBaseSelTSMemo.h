#pragma once
#include "FrmBase.h"
#include "ManagerAuth.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace zq {
class Clock;
class Db;
class FingerprintEngine;
}

// "特权备注": a canned reason for a gift, return, void or discount and, as the
// options ask, a manager's consent by list (with password), card or finger.
// The result is the manager's name followed directly by the reason.
class TFrmBaseSelTSMemo : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseSelTSMemo(zq::Db &db, const zq::Clock &clock, QWidget *parent = nullptr);

    // In: 0 gift, 1 return, 2 void, 3 discount (and write-off).
    int ReasonMode = 0;
    // Out.
    QString ResultText;
    bool Accepted = false;

    // Options read at show; the common object's when it exists.
    bool TCReadCard = false;         // 特权使用卡确认
    bool TCMangerMIRemark = false;   // 特权备注需经理
    bool MangerMIMA = false;         // 经理需输密码
    QString empCardPWD;              // card key text

    QTabWidget *PageControl1;        // 特权备注
    QTabWidget *PageControl2;        // 经理允许 / 特殊原因
    QWidget *tsManager;              // "  经理允许  "
    QWidget *tsMemo;                 // "  特殊原因  "
    QTableWidget *dbgManager;        // 编号 姓名 性别 经理
    QTableWidget *dbgMemo;           // 类别 特权备注
    QGroupBox *Panel1;               // 点这里刷卡
    QPushButton *btnClose;           // 关闭
    QPushButton *btnOk;              // 确定(F4)
    QPushButton *btnHelp;            // 帮助(&F1)
    QLabel *imgFinger;               // finger image, hidden until the engine is ready
    QLabel *lblSwipe;                // 请刷卡 (blinks)
    QLineEdit *edtCard;              // keyboard-wedge card reader input
    QTimer *Timer1;                  // card poll, one second
    zq::FingerprintEngine *ZKFPEngX;

    bool fingerprintOn() const { return m_fingerOn; }

    // Shows the window modally on the data module's connection; the result text
    // when a reason (and, as the options ask, a manager) was given, else nothing.
    static std::optional<QString> Authorise(int reasonMode, QWidget *parent = nullptr);

    // Asks a manager's password; nothing when the prompt was closed. Replaceable
    // in tests; by default the touch keypad, masked.
    static std::function<std::optional<QString>(QWidget *parent, const QString &managerName)> passwordPrompt;

public slots:
    void confirm();
    void Timer1Timer();
    void cardEntered();
    void fingerCaptured(bool actionResult, const QString &templ);

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

public:
    void done(int r) override;

private:
    void loadLists();
    QString currentReason() const;
    // A manager identified by card or finger: takes the current reason. False
    // when refused (the message is shown).
    bool consentWithCurrentReason(const zq::dinein::ManagerAuth::Result &r);
    bool reasonMissing(const QString &reason);
    void refuse(const zq::dinein::ManagerAuth::Result &r);
    void finish(const QString &text);
    void drawFinger();

    zq::dinein::ManagerAuth m_auth;
    QList<zq::dinein::ManagerAuth::Manager> m_managers;
    QList<zq::dinein::ManagerAuth::Reason> m_reasons;
    bool m_reasonConfirmed = false;
    bool m_fingerOn = false;
    bool m_polling = false;
    QString m_refusedCard;   // a refused card lying on the reader is reported once
};
