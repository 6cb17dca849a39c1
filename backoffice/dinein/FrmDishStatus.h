#pragma once
#include "DishStatus.h"
#include "FrmBase.h"
#include "ItemTableModel.h"

#include <QHash>
#include <QList>
#include <QPair>

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableWidget;

namespace zq {
class Clock;
class Db;
} // namespace zq
namespace zq::widgets {
class DataGrid;
}

// "出品沽清": sold-out dishes (left), the categories and the dishes of the
// current category that may still be sold (right). Each change is written at once.
class TFrmBaseGQChuPin : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseGQChuPin(zq::Db &db, const zq::Clock &clock, QWidget *parent = nullptr);

    static constexpr int ModuleTag = 3103;

    QTableWidget *gridSoldOut;   // 沽清出品列表
    QTableWidget *gridTypes;     // 出品类型列表
    QTableWidget *gridDishes;    // 可沽清出品列表
    QPushButton *btnSoldOut, *btnSellable, *btnClearAll, *btnClose;

    const QList<zq::dinein::StatusDish> &soldOut() const { return m_soldOut; }
    const QList<zq::dinein::StatusDish> &sellable() const { return m_sellable; }

    void MarkSoldOut();    // 菜品沽清
    void MarkSellable();   // 可销售
    void ClearAll();       // 清空沽清

protected:
    void FormShow() override;

private:
    void loadSoldOut();
    void loadSellable();
    bool mayChange();
    void report(const zq::dinein::DishStatusResult &r);

    zq::Db &m_db;
    const zq::Clock &m_clock;
    QList<zq::dinein::StatusDish> m_soldOut, m_sellable;
    QList<zq::dinein::DishCategory> m_types;
};

// The market-price, limit and commission lists: one grid edited in memory, a
// code filter, "保存" (F4) writing every edit in one transaction, "关闭" (Esc)
// dropping them.
class TFrmDishListBase : public TFrmBase {
    Q_OBJECT
public:
    QLineEdit *edtCode;   // 编号
    zq::widgets::DataGrid *DBGrid1;
    zq::widgets::ItemTableModel *DishModel;
    QPushButton *btnSave, *btnClose;

    zq::dinein::DishList list() const { return m_list; }
    const QList<zq::dinein::StatusDish> &dishes() const { return m_dishes; }
    // The model row of a dish code; -1 when it is not loaded.
    int rowOf(const QString &code) const;
    // The model column of a field name.
    int columnOf(const QString &field) const;
    // The edits not yet saved.
    QList<zq::dinein::DishEdit> pendingEdits() const;

    void Save();
    void Reload();
    void ApplyFilter();

protected:
    struct Column {
        QString field, title;
    };
    TFrmDishListBase(zq::Db &db, zq::dinein::DishList list, const QString &name, const QString &caption,
                     const QList<Column> &columns, QWidget *parent);
    void FormShow() override;

private:
    void fill();
    void cellEdited(int row, int column);

    zq::Db &m_db;
    zq::dinein::DishList m_list;
    QList<Column> m_columns;
    QList<zq::dinein::StatusDish> m_dishes;
    // (row, column) -> typed text, in the order typed
    QList<QPair<int, int>> m_editOrder;
    QHash<QPair<int, int>, QString> m_edits;
    bool m_filling = false;
};

// "时价调整": the three unit prices of market-price dishes.
class TFrmBaseSJTiaoZheng : public TFrmDishListBase {
    Q_OBJECT
public:
    explicit TFrmBaseSJTiaoZheng(zq::Db &db, QWidget *parent = nullptr);
    static constexpr int ModuleTag = 3104;
};

// "限量销售": the limits of limited dishes.
class TFrmBaseXLSale : public TFrmDishListBase {
    Q_OBJECT
public:
    explicit TFrmBaseXLSale(zq::Db &db, QWidget *parent = nullptr);
    static constexpr int ModuleTag = 3106;
};

// "出品提成维护": the commission of commissioned dishes.
class TFrmBaseTCWeiHu : public TFrmDishListBase {
    Q_OBJECT
public:
    explicit TFrmBaseTCWeiHu(zq::Db &db, QWidget *parent = nullptr);
    static constexpr int ModuleTag = 3107;
};

namespace zq::dinein {
// Registers the dish status lists (3103, 3104, 3106, 3107) and the stored drinks (6104).
void registerDishListsAndDrinks();
} // namespace zq::dinein
