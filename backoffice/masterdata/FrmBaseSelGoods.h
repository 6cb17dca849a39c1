#pragma once
#include "Browser.h"
#include "FrmBase.h"
#include "Money.h"

#include <QPointer>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

// "物品选择": finds a goods by code, name, initials or category and hands its
// Aut_ID to the form that opened it. Shown without waiting it is hidden after a
// pick and shown again for the next; it never calls a closed opener, and it
// goes when its opener goes.
class TFrmBaseSelGoods : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseSelGoods(zq::Db &db, QWidget *parent = nullptr);

    using PickFn = std::function<void(qint64 autId, zq::Money, zq::Money, zq::Money)>;
    // Binds the picker to target: picks go to onPick while target lives; the
    // picker closes and is deleted when target is destroyed.
    void bind(QObject *target, PickFn onPick);
    bool DishMode = false;

    QLineEdit *txtFind;
    QCheckBox *RB1;              // 编号(&F2)
    QCheckBox *RB2;              // 名称(F3)
    QCheckBox *RB3;              // 助记码(&F4)
    QRadioButton *RBType;        // 类别
    QTreeWidget *TV;             // 类别过滤
    zq::widgets::DataGrid *Grid;
    zq::masterdata::RecordTable *Table;
    zq::masterdata::RecordView *Query;
    QGroupBox *PanelUnit;        // 图片信息(Ctrl+X显示或隐藏)
    QTableWidget *GridUnit;      // 成本价 单位 比率 销售价
    QLabel *Image1;
    QPushButton *btnOk;          // 确定(Enter)
    QPushButton *btnClose;       // 关闭(Esc)
    QPushButton *cbtField;       // 列设置 (hidden)
    QString AppPath;
    QString ImgFile = QStringLiteral("img");

    void reopen();
    void applyFind();
    void pickCurrent();
    void showUnits();

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    zq::Db &m_db;
    QPointer<QObject> m_target;
    PickFn m_onPick;
};
