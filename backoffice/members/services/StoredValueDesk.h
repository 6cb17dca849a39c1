#pragma once
#include "Money.h"
#include "Passwords.h"
#include "StoredValue.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::members {

// A member as the recharge and enquiry dialogs show him (never his password
// or photo).
struct MemberCard {
    qint64 id = 0;
    QString code;      // C_ID, the card number
    QString name;      // C_Name
    QString useState;  // UseState
    QDate birthDate;
    QString document;  // CarNo
    QString tel, mobile;
    Money balance;     // YMoney
    Money spent;       // XFTotal
    Money points;      // RecordTotal
    QDateTime lastVisit; // ZhXFDate
    QString cardText;  // CCIP
};

// One recharge bonus rule (P_VIPMoneyCL); id 0 for one not yet written.
struct BonusRule {
    qint64 id = 0;
    QString name;   // CLName
    Money threshold; // CMoney
    Money bonus;    // SMoney
    QString remark;
};

// One row of a card's history (P_VIPMoney).
struct HistoryRow {
    qint64 id = 0;
    QString number;  // M_ID
    QDateTime when;  // MDate
    QString kind;    // CZTT
    Money amount;    // CMoney
    QString operatorName;
    QString reference; // XFID
    QString remark;
};

struct History {
    QVector<HistoryRow> rows; // newest first
    Money total;
};

// The stored-value settings row (P_VIPSet) without the card key, which is
// saved on its own.
struct ValueSettings {
    QString cardType = QStringLiteral("IC卡");
    bool notShared = false;   // isFDSelf
    QString sharing = QStringLiteral("各店通用"); // UseState
    bool rechargeNeedsCard = false; // isCZCard
    bool enquiryNeedsCard = false;  // isFindCard
    bool offline = false;           // isNotNet
    bool paymentNeedsPassword = false; // isUMIMa
    QString server, account, serverPassword, port; // DServer, DUser, DPwd, DPort
    bool printReceipt = false;      // isPrint
    bool hasCardKey = false;        // CardPWD is set (its text is never read out)
};

// The recharge, enquiry and settings dialogs' work; every write goes through
// the one ledger routine or one transaction of its own.
class StoredValueDesk {
public:
    // Members whose C_ID equals code, or whose CCIP equals a card text (case
    // ignored); values are bound.
    static std::optional<QVector<MemberCard>> FindByCode(Db &db, const QString &code, QString *error = nullptr);
    static std::optional<QVector<MemberCard>> FindByCardText(Db &db, const QString &cardText,
                                                             QString *error = nullptr);

    // A recharge from the amount as typed: "1177" for an empty amount or 0,
    // "1092" for text that is not a number, "1680" for a negative one, nothing
    // written for those; else the ledger's recharge with its bonus.
    struct RechargeOutcome {
        QString messageId; // "1179" done, "1178" failed, or the refusal
        dinein::RechargeResult result;
        bool ok() const { return messageId == QStringLiteral("1179"); }
    };
    static RechargeOutcome Recharge(Db &db, const Clock &clock, const QString &memberCode, const QString &amountText,
                                    const QString &remark, const QString &operatorName);

    static std::optional<QVector<BonusRule>> BonusRules(Db &db, QString *error = nullptr);
    // Writes the rules' changes in one transaction: rules with id 0 are added,
    // others updated, deleted ones removed. A rule without a name, or with a
    // negative threshold or bonus, refuses the whole save with its row in *badRow.
    static bool SaveBonusRules(Db &db, const QVector<BonusRule> &rules, const QList<qint64> &deleted,
                               int *badRow = nullptr, QString *error = nullptr);

    static std::optional<History> CardHistory(Db &db, const QString &memberCode, QString *error = nullptr);

    static std::optional<ValueSettings> Settings(Db &db, QString *error = nullptr);
    // Writes every column but the card key (the server password only when
    // keepServerPassword is false).
    static bool SaveSettings(Db &db, const ValueSettings &settings, bool keepServerPassword, QString *error = nullptr);
    // Records the key's digest in S_CardPwdHistory (once) and writes it as the
    // member card key. An empty key writes nothing and gives false.
    static bool SaveCardKey(Db &db, const QString &keyText, QString *error = nullptr);

    // Changes a member's card password: the old one checked against the stored
    // value, the new one stored as a hash, isShenHe set.
    static passwords::Change ChangeCardPassword(Db &db, qint64 memberId, const QString &oldPassword,
                                                const QString &newPassword, const QString &confirmation,
                                                QString *error = nullptr);
};

} // namespace zq::members
