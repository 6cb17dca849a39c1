#pragma once
#include "FrmBase.h"

#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace zq {
class Db;
}

namespace zq::dinein {

struct CardHolderLookup;

// "会员卡密码": asks the member for the card password. Enter compares the field
// with the stored value handed over in Hint; a wrong password empties the field
// and the prompt stays open; "退出" (or Esc) leaves without accepting.
class TFrmVIPPWD : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmVIPPWD(QWidget *parent = nullptr);

    // In: the member's stored card password (a hash, or an older scrambled value).
    // A plain field on purpose: the widget's tool tip would show it.
    QString Hint;
    // Out.
    bool Accepted = false;
    // Accepted against an older stored form, which the caller replaces by a hash.
    bool NeedsRehash = false;

    QLabel *Label1;        // 请会员输入储值卡密码
    QLineEdit *Edit1;      // masked
    QPushButton *btnExit;  // 退出

public slots:
    void passwordEntered();

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;
};

// "刷卡": reads a member card from the Mifare reader (polled every second) or
// from the edit field (keyboard-wedge reader or typing, then Enter), checks it
// against the client file and, as the settings and the caller ask, the card
// password. The accepted card text is left in CardText.
class TFrmBaseVIPSK : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseVIPSK(zq::Db &db, QWidget *parent = nullptr);

    // Set by the caller before showing.
    bool RequireKnownCard = true;   // false: the card must not belong to a client yet
    bool LocalLookupOnly = true;    // false: looked up through RemoteLookup when it is set
    bool AskPassword = false;       // with P_VIPSet.isUMIMa: ask the card password
    // A card that is to pay (SwipeMemberCard sets it for a known card not
    // restricted to the local file, the card payment's call): a card without an
    // inner code is found by its card number too, and a card whose client is not
    // in use ("停用", "挂失") is refused with the label saying so.
    bool PayingCard = false;
    // Result: the card text, empty after "关闭" or a refused password.
    QString CardText;

    // Read from P_VIPSet when shown.
    QString CardKeyText;            // CardPWD: key text of the cards' sector
    bool UsePassword = false;       // isUMIMa

    // Where the card is looked up when LocalLookupOnly is off and this is set
    // (the point of sale's card server); otherwise in the local client file.
    struct RemoteHolder {
        enum class Outcome { Found, Unknown, Unreachable };
        Outcome outcome = Outcome::Unreachable;
        QString storedPassword; // Found: the card password as stored there
        QString useState;       // Found: the member's UseState there
    };
    std::function<RemoteHolder(const QString &cardText)> RemoteLookup;
    // Reads the Mifare card with the key text; by default the card routine.
    std::function<QString(const QString &keyText)> ReadCard;

    // Shows a numbered message of the dialog ("1183"); the back office routes it
    // through its module dispatcher, the point of sale through its start screen.
    static std::function<void(const QString &id, QWidget *parent)> &numberedHook();

    QLabel *Label1;        // 请刷卡.... (blinks)
    QLineEdit *Edit1;      // the keyboard-wedge reader types here
    QPushButton *btnClose; // 关闭
    QTimer *Timer1;        // reader poll, one second

public slots:
    void Timer1Timer();
    void cardEntered();

public:
    void done(int r) override;

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    enum class Lookup { Valid, Unknown, Refused, NotInUse, Failed };
    // Finds the card's client and asks the password when required.
    Lookup lookUp(const QString &text);
    Lookup judge(const QString &text, const CardHolderLookup &holder, bool local);
    void readSettings();

    zq::Db &m_db;
    bool m_busy = false;         // a read, prompt or message of a card is under way
    bool m_closed = false;
    bool m_keyReported = false;  // the missing card key was reported for this showing
};

// Shows the swipe dialog modally on the data module's connection and returns the
// accepted card text (empty when it was closed or the password refused).
QString SwipeMemberCard(QWidget *parent, bool requireKnownCard, bool localLookupOnly, bool askPassword);

} // namespace zq::dinein
