#pragma once
#include "FrmBase.h"
#include "ItemTableModel.h"
#include "StoredValueDesk.h"

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

// The found member's card as the recharge and enquiry dialogs show it.
class MemberCardBox : public QWidget {
    Q_OBJECT
public:
    explicit MemberCardBox(QWidget *parent = nullptr);
    void setMember(const zq::members::MemberCard *member);
    QLabel *lblCode = nullptr, *lblName = nullptr, *lblState = nullptr, *lblBirth = nullptr, *lblDocument = nullptr,
           *lblTel = nullptr, *lblMobile = nullptr, *lblBalance = nullptr, *lblSpent = nullptr, *lblPoints = nullptr,
           *lblLastVisit = nullptr;
};

// What the recharge and enquiry dialogs share: the search by card number or
// card read, the found members, the bonus rules grid.
class TFrmBaseVIPMoneyBase : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseVIPMoneyBase(zq::Db &db, bool editableRules, QWidget *parent);

    QTabWidget *pcTop = nullptr;
    QPushButton *btnReadCard = nullptr; // "读卡"
    QLineEdit *edtCardNo = nullptr;     // "卡号"
    QPushButton *btnFind = nullptr;     // "查找"
    MemberCardBox *cardBox = nullptr;
    zq::widgets::DataGrid *grdRules = nullptr;
    QPushButton *cbtClose = nullptr;

    // The members the last search found.
    const QVector<zq::members::MemberCard> &members() const { return m_members; }
    // The one member found, or nullptr.
    const zq::members::MemberCard *member() const;

    // The swipe dialog: the card text read, empty when cancelled. Default: the
    // front desk's swipe dialog for a known card without password.
    static std::function<QString(QWidget *parent)> swipeCard;

public slots:
    void btnFindClick();
    void btnReadCardClick();

protected:
    void FormShow() override;
    // Reads the members with the card text and shows them; false when none.
    bool findByCardText(const QString &text);
    void showMembers(const QVector<zq::members::MemberCard> &found);
    virtual void membersChanged() {}
    bool loadRules();
    zq::Db &m_db;
    QStandardItemModel *m_rules = nullptr;
    zq::members::ValueSettings m_settings;
    QVector<zq::members::MemberCard> m_members;
};

// "储值卡充值" (6109): recharge with bonus, the bonus rules, the receipt switch.
class TFrmBaseVIPMoneyCZ : public TFrmBaseVIPMoneyBase {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 6109;
    explicit TFrmBaseVIPMoneyCZ(zq::Db &db, QWidget *parent = nullptr);

    QPushButton *btnRuleAdd = nullptr, *btnRuleCancel = nullptr, *btnRuleSave = nullptr, *btnRuleDelete = nullptr;
    QTabWidget *pcBottom = nullptr;
    QLineEdit *edtAmount = nullptr;    // "充值金额"
    QPlainTextEdit *memRemark = nullptr; // "充值说明"
    QPushButton *btnRecharge = nullptr; // "充值"
    QCheckBox *chkPrint = nullptr;     // "打印充值单"
    QPushButton *btnDesign = nullptr;  // "设计打印格式"
    QComboBox *cmbCardType = nullptr;  // "储值卡类型"
    QLabel *lblBalance = nullptr;      // "卡内余额"
    QPushButton *btnSaveSettings = nullptr; // "保存设置"

    // Prints the receipt of a recharge (after its commit); default: the
    // template CZPrint.rmf of the program folder with the member and the
    // amounts written (no template: nothing printed).
    static std::function<void(QWidget *parent, const zq::members::MemberCard &member, const zq::Money &amount,
                              const zq::dinein::RechargeResult &result)>
        printReceipt;

public slots:
    void btnRechargeClick();
    void btnRuleAddClick();
    void btnRuleCancelClick();
    void btnRuleSaveClick();
    void btnRuleDeleteClick();
    void btnSaveSettingsClick();
    void btnDesignClick();

protected:
    void FormShow() override;
    void membersChanged() override;

private:
    QList<qint64> m_deletedRules;
};

// "储值卡查询" (6110): the card's history with its sum, the password change, export.
class TFrmBaseVIPMoneyFind : public TFrmBaseVIPMoneyBase {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 6110;
    explicit TFrmBaseVIPMoneyFind(zq::Db &db, QWidget *parent = nullptr);

    QLabel *lblBigCardNo = nullptr;
    QPushButton *btnChangePwd = nullptr; // "修改储值卡密码"
    zq::widgets::DataGrid *grdHistory = nullptr;
    QPushButton *btnExport = nullptr;    // "导出excel"
    QStandardItemModel *history() const { return m_history; }

    // The password dialog: old, new and confirmation, or nothing when cancelled.
    struct PasswordInput {
        QString oldPassword, newPassword, confirmation;
    };
    static std::function<std::optional<PasswordInput>(QWidget *parent)> askPassword;
    // The export file chosen (empty: cancelled); default: a file dialog.
    static std::function<QString(QWidget *parent)> exportFileName;

public slots:
    void btnChangePwdClick();
    void btnExportClick();

protected:
    void membersChanged() override;

private:
    zq::widgets::ItemTableModel *m_history = nullptr;
};

// "储值卡设置" (6108): the settings row; the card key saved on its own, masked.
class TFrmBaseVIPMoneySet : public TFrmBase {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 6108;
    explicit TFrmBaseVIPMoneySet(zq::Db &db, QWidget *parent = nullptr);

    QComboBox *cmbCardType = nullptr, *cmbSharing = nullptr;
    QCheckBox *chkNotShared = nullptr, *chkRechargeCard = nullptr, *chkEnquiryCard = nullptr, *chkOffline = nullptr,
              *chkPassword = nullptr, *chkPrint = nullptr;
    QLineEdit *edtCardKey = nullptr; // "读写卡密码", masked
    QPushButton *btnSaveKey = nullptr;
    QLineEdit *edtServer = nullptr, *edtAccount = nullptr, *edtServerPwd = nullptr, *edtPort = nullptr;
    QPushButton *cbtSave = nullptr, *cbtClose = nullptr;

public slots:
    void cbtSaveClick();
    void btnSaveKeyClick();

protected:
    void FormShow() override;

private:
    zq::Db &m_db;
    zq::members::ValueSettings m_settings;
};
