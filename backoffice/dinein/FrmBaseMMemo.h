#pragma once
#include "FrmBase.h"
#include "OrderRemarks.h"

#include <QList>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QShortcut;
class QTabBar;
class QTabWidget;
class QTableWidget;

namespace zq {
class Db;
}

// "品注": picks processing ways for an ordered line, sums their surcharges and
// marks the line as ordered ("点单") or a gift ("赠单"). In pick-one mode (the
// choice box and the kind buttons hidden) a double click takes one way and closes.
class TFrmBaseMMemo : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseMMemo(zq::Db &db, QWidget *parent = nullptr);

    using Way = zq::dinein::ProcessingWay;

    QString DishAutId;         // in: B_ChuPinAut_ID of the line, empty for none
    QString Kind;              // in and out: "点单" or "赠单"
    zq::Money Surcharge;       // out: sum of the picked ways' JPrice
    bool Accepted = false;     // out

    // Hides the choice box and the kind buttons.
    void setPickOneMode(bool on);
    // The way of the current row of the list (pick-one mode reads it); nullptr when none.
    const Way *currentWay() const;
    // The ways listed now, after the group filter.
    QList<Way> shownWays() const { return m_shown; }

    QTabWidget *PageControl;
    QTabBar *TabGroups;
    QTableWidget *DBGrid1;     // 编号 出品备注 价格
    QGroupBox *GroupBox1;      // 选择品注
    QLineEdit *Edit1;
    QCheckBox *chkDefault;     // 出品默认
    QPushButton *btnOrdered;   // 点单
    QPushButton *btnGift;      // 赠单
    QPushButton *btnHelp;      // 帮助(&F1)
    QPushButton *btnCancel;    // 取消(F5)
    QPushButton *btnOk;        // 确定(F4)
    QPushButton *btnClose;     // 关闭

    void pickCurrent();
    void confirm();
    void clearPicks();
    void groupClicked(int index);

protected:
    void FormShow() override;

private:
    void fillWays();
    void showWays();

    zq::Db &m_db;
    QList<zq::dinein::WayGroup> m_groups;
    QList<Way> m_all;
    QList<Way> m_shown;
    qint64 m_groupFilter = 0;                 // 0: no filter
};

// "单注": picks bill remark phrases joined by ";".
class TFrmSelBillRemark : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmSelBillRemark(zq::Db &db, QWidget *parent = nullptr);

    bool Accepted = false;

    QTableWidget *DBGrid1;     // 编号 单注内容
    QLineEdit *Edit1;          // 选择单注
    QPushButton *btnHelp;      // 帮助(&F1)
    QPushButton *btnCancel;    // 取消
    QPushButton *btnOk;        // 确定
    QPushButton *btnClose;     // 关闭

    void pickCurrent();
    void confirm();

protected:
    void FormShow() override;

private:
    zq::Db &m_db;
};
