#pragma once
#include "CardBatch.h"
#include "FrmBase.h"
#include "ItemTableModel.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStandardItemModel;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

// "编辑储值卡密码": the old card password and the new one twice. Hint holds the
// stored password; after an accepted close the caller takes the new one from
// the "确认密码" field.
class TFrmBaseVIPEditPWD : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseVIPEditPWD(QWidget *parent = nullptr);

    QString Hint;           // in: the stored card password (kept out of the tool tip)
    bool Accepted = false;  // out

    QLabel *Label1;         // 修改储值卡密码, and the error texts
    QLineEdit *edtOld, *edtNew, *edtConfirm;
    QPushButton *btnExit;

    QString newPassword() const;

public slots:
    void confirmEntered();

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;
};

// "制造会员卡": writes a client's Aut_ID onto the card on the reader and binds
// it; "初始化" puts the member card key on a card.
class TFrmBaseOpeVIPCard : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseOpeVIPCard(zq::Db &db, QWidget *parent = nullptr);

    QString ClientCode;     // in
    bool Written = false;   // out: a card was written and bound

    QPushButton *btnMake, *btnExit, *btnHelp, *btnInit;
    QGroupBox *grpInit;     // 卡初始化操作
    QLineEdit *edtOldKey;   // 原密码
    QLineEdit *edtNewKey;   // 新密码: the settings' key text, masked

    void MakeCard();
    void InitCard();

protected:
    void FormShow() override;

private:
    zq::Db &m_db;
    QString m_keyText;
    qint64 m_clientId = 0;
    QString m_baseTitle;
};

// "批量制会员卡": numbers a batch of member cards and saves it in one go.
class TFrmBaseCreateVIP : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseCreateVIP(zq::Db &db, QWidget *parent = nullptr);

    static constexpr int ModuleTag = 6107;

    QString OperatorName;
    QDateTime (*now)() = nullptr;   // the clock (null: the system's)

    QComboBox *cbVType, *cbPlan, *cbUseState;
    QCheckBox *chkGZ, *chkTime, *chkCZ, *chkExclude;
    QLineEdit *edtTimes, *edtFace, *edtPrefix, *edtStart, *edtEx1, *edtEx2;
    QSpinBox *spnCount;
    QDateEdit *dtExpiry;
    QRadioButton *rbGuest, *rbGroup, *rbMember;
    QPushButton *btnGenerate, *btnClose, *btnDelete, *btnSave, *btnHelp;
    zq::widgets::DataGrid *gridCards;
    zq::widgets::ItemTableModel *Cards;

    const QList<zq::members::BatchCard> &pending() const { return m_cards; }

    void Generate();
    void DeleteSelected();
    void SaveCards();

protected:
    void FormShow() override;

private:
    void fill();

    zq::Db &m_db;
    QList<zq::members::BatchCard> m_cards;
};

namespace zq::members {
// Shows the card password change; the new password when accepted, nullopt otherwise.
std::optional<QString> EditCardPassword(QWidget *parent, const QString &stored);
} // namespace zq::members
