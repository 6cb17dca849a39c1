#pragma once
#include "FrmBase.h"
#include "Money.h"

#include <QHash>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QStandardItem;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

// Discount plans (module 5101): the plans with their factor on the receivable on
// the left, the factors of the dish categories of the current plan on the right.
// Plan edits and factor edits stay in the window until saved; each save is one
// transaction.
class TFrmBaseDisFA : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseDisFA(zq::Db &db, QWidget *parent = nullptr);

    // Plans grid columns.
    enum PlanColumn { PlanId, PlanName, PlanDiscount, PlanRemark, PlanColumns };
    // Category grid columns.
    enum DetailColumn { DetailId, DetailCode, DetailName, DetailDiscount, DetailColumns };

    QLabel *Label1 = nullptr;
    zq::widgets::DataGrid *DBGrid1 = nullptr; // plans
    zq::widgets::DataGrid *DBGrid2 = nullptr; // category factors
    QPushButton *cbtClose = nullptr;          // "关闭"
    QPushButton *bsSkinSpeedButton1 = nullptr; // plans "保存"
    QPushButton *bsSkinSpeedButton2 = nullptr; // plans "删除"
    QPushButton *bsSkinSpeedButton3 = nullptr; // "保存" (categories)
    QPushButton *bsSkinSpeedButton4 = nullptr; // "删除" (category row)
    QPushButton *bsSkinSpeedButton5 = nullptr; // "导入类别"
    QPushButton *bsSkinSpeedButton6 = nullptr; // plans "新增"
    QPushButton *bsSkinSpeedButton7 = nullptr; // "折扣设置"
    QPushButton *cbtHelp = nullptr;            // "帮助(&F1)"

    QStandardItemModel *plans() const { return m_plans; }
    QStandardItemModel *details() const { return m_details; }
    // Aut_ID of the current plan; 0 for none or a plan not yet saved.
    qint64 currentPlanId() const;

    // The one-line input of the front desk (prompt, initial text, hint); empty
    // when not confirmed. Unset: nothing is entered.
    static std::function<QString(QWidget *parent, const QString &prompt, const QString &initial,
                                 const QString &hint)>
        inputText;

public slots:
    void bsSkinSpeedButton6Click(); // new plan
    void bsSkinSpeedButton1Click(); // save plans
    void bsSkinSpeedButton2Click(); // delete plan
    void bsSkinSpeedButton3Click(); // save category factors
    void bsSkinSpeedButton4Click(); // delete category row
    void bsSkinSpeedButton5Click(); // import categories
    void bsSkinSpeedButton7Click(); // one factor for every category
    void cbtCloseClick();

protected:
    void FormShow() override;

private:
    bool loadPlans(int selectRow);
    void loadDetails();
    void planItemChanged(QStandardItem *item);
    void detailItemChanged(QStandardItem *item);
    // The factor typed into a cell; a text that is no number is put back to the
    // cell's last valid one and reported.
    std::optional<zq::Money> takeFactor(QStandardItem *item);
    void applyGridLook(zq::widgets::DataGrid *grid);
    bool message(const QString &id, bool confirm = false);
    // The grid's current row once the delete right is there and "1038" is
    // answered yes; -1 otherwise.
    int rowToDelete(zq::widgets::DataGrid *grid, const QStandardItemModel *model);

    zq::Db &m_db;
    QStandardItemModel *m_plans = nullptr;
    QStandardItemModel *m_details = nullptr;
    // Unsaved category factors by disFADetail Aut_ID, kept while moving between plans.
    QHash<qint64, zq::Money> m_pendingFactors;
    bool m_filling = false;
};

namespace zq::dinein {
// Registers TFrmBaseDisFA as module 5101.
void registerDiscountPlans();
} // namespace zq::dinein
