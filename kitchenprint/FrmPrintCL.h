#pragma once
#include "FrmBase.h"
#include "KitchenForms.h"
#include "PrintStrategies.h"

#include <QList>
#include <QVariant>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace zq {
class Db;
}

namespace zq::kitchenprint {

// "打印策略": the print strategy of each dish, up to three kitchen departments
// with remark and ticket format (B_ChuPinPrint).
class TFrmPrintCL : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmPrintCL(zq::Db &db, QWidget *parent = nullptr);

    QTableWidget *grdCategories;   // 类别过滤: 编号, 出品类别
    QRadioButton *rbAll;           // 全部
    QRadioButton *rbArranged;      // 已安排
    QRadioButton *rbUnarranged;    // 未安排
    QLineEdit *edtDishCode;        // 编号
    QLineEdit *edtDishName;        // 名称
    QTableWidget *grdDishes;       // 需安排出品列表
    QLabel *lblDishCount;          // 总量：
    QTableWidget *grdStrategies;   // 出品打印策略
    QLineEdit *edtStrategyCode;    // 内容过滤 编号
    QLineEdit *edtStrategyName;    // 内容过滤 名称
    QLabel *lblCode, *lblName;     // current row
    QComboBox *cbDepartment[3];    // 部门(一) .. 部门(三)
    QLineEdit *edtRemark[3];       // 附注
    QComboBox *cbFormat[3];        // 格式
    QPushButton *btnAdd;           // 添加到策略表
    QPushButton *btnBatch;         // 按当前条批量设置无安排
    QPushButton *btnSave;          // 保存
    QPushButton *btnCancel;        // 取消
    QPushButton *btnDelete;        // 删除
    QPushButton *btnExit;          // 退出

public slots:
    void btnAddClick();
    void btnBatchClick();
    bool btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();

protected:
    void FormShow() override;

private:
    bool saveHeld();
    void loadDishes();
    void loadStrategies();
    void showDishes();
    void showStrategies();
    void showCurrent();
    void slotEdited(int slot);
    int currentStrategy() const;
    void setDepartment(DishStrategy &r, int slot, const QVariant &department);

    PrintStrategies m_service;
    PrintStrategies::Dishes m_dishFilter = PrintStrategies::Dishes::Unarranged;
    QVariant m_category;
    QList<StrategyDish> m_dishes;
    HeldRows<DishStrategy> m_rows;
    QList<QPair<qint64, QString>> m_departments;   // kitchen departments with a main printer
    bool m_filling = false;
};

} // namespace zq::kitchenprint
