/*
 * Declares two member-points dialogs built on the same base form: one edits the points rule and
 * its discount levels, the other books points by hand against a found member. Each window borrows
 * its database through a reference it does not own, so that database has to outlive the window.
 * The widget pointers are public and start null, while the grid models stay private and are handed
 * out as plain pointers through accessors.
 */
#pragma once
#include "FrmBase.h"
#include "ItemTableModel.h"
#include "MemberPoints.h"
#include "StoredValueDesk.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}
class MemberCardBox;

// "积分规则" (6105): points per amount spent and the point levels; the whole
// rule is saved in one transaction.
class TFrmBaseClientRecordRule : public TFrmBase {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 6105;
    explicit TFrmBaseClientRecordRule(zq::Db &db, QWidget *parent = nullptr);

    // Values count up from zero, so LvColumns, standing last, equals the number of real columns:
    // 6. A new column has to go before it.
    enum LevelColumn { LvId, LvPoints, LvPlanName, LvDiscount, LvRemark, LvPlanId, LvColumns };

    QLineEdit *edtTotal = nullptr;  // "消费金额达到"
    QLineEdit *edtRecord = nullptr; // "元积" … "分"
    zq::widgets::DataGrid *grdLevels = nullptr;
    QLineEdit *edtLevelPoints = nullptr; // "积分达到"
    QComboBox *cmbPlan = nullptr;        // "折扣方案"
    QLabel *lblDiscount = nullptr;       // "折扣"
    QLineEdit *edtLevelRemark = nullptr; // "备注"
    QPushButton *cbtAdd = nullptr, *cbtCancel = nullptr, *cbtDelete = nullptr, *cbtSave = nullptr,
                *cbtClose = nullptr;
    QStandardItemModel *levels() const { return m_levels; }

public slots:
    void cbtAddClick();
    void cbtCancelClick();
    void cbtDeleteClick();
    void cbtSaveClick();

protected:
    void FormShow() override;

private:
    void load();
    void showLevel();
    void postLevel();
    zq::Db &m_db;
    QStandardItemModel *m_levels = nullptr;
    QVector<zq::members::PlanChoice> m_plans;
    bool m_showing = false;
};

// "积分处理" (6111): points added or taken off by hand, with their history.
class TFrmBaseVIPRecordUse : public TFrmBase {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 6111;
    explicit TFrmBaseVIPRecordUse(zq::Db &db, QWidget *parent = nullptr);

    QLineEdit *edtCardNo = nullptr;
    QPushButton *btnFind = nullptr;
    MemberCardBox *cardBox = nullptr;
    QLineEdit *edtPoints = nullptr;      // "积分数量"
    QPlainTextEdit *memReason = nullptr; // "积分说明"
    zq::widgets::DataGrid *grdHistory = nullptr;
    QPushButton *cbtSave = nullptr, *cbtClose = nullptr;
    // The conversion to the base model type needs the complete ItemTableModel class, so its header
    // is included above and a forward declaration would not do.
    QStandardItemModel *history() const { return m_history; }

public slots:
    void btnFindClick();
    void cbtSaveClick();

private:
    void showMember(const QVector<zq::members::MemberCard> &found);
    zq::Db &m_db;
    zq::widgets::ItemTableModel *m_history = nullptr;
    QVector<zq::members::MemberCard> m_members;
};
