#pragma once
#include "Browser.h"
#include "FrmBase.h"

#include <QHash>
#include <QPointer>

class QLabel;
class QPushButton;
class QTreeWidget;
class TFrmBaseSelGoods;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

// "批量设置出品厨房": moves dishes picked in the goods picker to the current
// kitchen; the moves are kept until "确定保存(Enter)".
class TFrmBaseChuPinDepartmentSet : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseChuPinDepartmentSet(zq::Db &db, QWidget *parent = nullptr);
    ~TFrmBaseChuPinDepartmentSet() override;

    QTreeWidget *TV;                       // 出品部门列表
    QLabel *lblKitchen;                    // the current kitchen's name
    zq::widgets::DataGrid *GridKitchen;
    zq::widgets::DataGrid *Grid;           // 编号 出品名称 单位
    zq::masterdata::RecordTable *Kitchens;
    zq::masterdata::RecordView *Query;
    zq::masterdata::RecordTable *Dishes;
    zq::masterdata::RecordView *QueryChuPin;
    QPushButton *btnSave;                  // 确定保存(Enter)
    QPushButton *btnClose;                 // 关闭(Esc)
    QPushButton *btnPick;                  // 选择出品
    QPushButton *btnHelp;                  // 帮助(&F1)
    QPointer<TFrmBaseSelGoods> Picker;

    qint64 currentKitchen() const;
    void AssignDishToKitchen(qint64 dishId);
    bool save();
    void openPicker();
    QHash<qint64, qint64> Pending;         // dish -> kitchen

protected:
    void FormShow() override;

private:
    void kitchenChanged();
    void setDishKitchen(qint64 dishId, qint64 kitchenId);
    zq::Db &m_db;
};
