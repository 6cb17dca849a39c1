#pragma once
#include "OrderEntry.h"
#include "PosDialogs.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTabBar;
class QTableWidget;

namespace zq {
class Db;
}

namespace zq::pos {

// "套餐出品选择": picks the dishes of a set meal. Compulsory (必选) dishes are in
// the chosen list from the start and stay there with their quantities; a set
// meal whose dishes add up exactly to its number of dishes needs no choice and
// is confirmed by itself right after opening.
class TFrmBaseTaoCanBOM : public QDialog {
    Q_OBJECT
public:
    TFrmBaseTaoCanBOM(zq::Db &db, PosDialogEnv env, QWidget *parent = nullptr);

    // In.
    QString T_ID;
    // Out: the chosen rows (RowId: the composition row each came from).
    bool Accepted = false;
    QList<zq::dinein::SetMealItem> Chosen;

    QLabel *lblTID, *lblTName, *lblTPrice, *lblCPAmount; // 编号 套餐名称 价格 出品数量
    QTabBar *tabZones;            // 全部 and the choice groups
    QTableWidget *grdItems;       // 可选出品
    QTableWidget *grdChosen;      // 已选出品: 必选 编号 出品名称 单位 数量
    QLabel *lblSum;               // sum of the chosen quantities
    QPushButton *btnSelect;       // 选定
    QPushButton *btnDelete;       // 删除
    QPushButton *btnAmount;       // 数量
    QPushButton *btnUp, *btnDown; // move the current row
    QPushButton *btnOrder;        // 下单
    QPushButton *btnExit;         // 退出

    const zq::dinein::SetMeal &setMeal() const { return m_meal; }

public slots:
    void selectClicked();
    void deleteClicked();
    void amountClicked();
    void orderClicked();
    void moveClicked(int step);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void autoConfirm();
    void zoneChanged(int index);
    void refresh();

    zq::Db &m_db;
    PosDialogEnv m_env;
    zq::dinein::SetMeal m_meal;
    QList<zq::dinein::SetMealItem> m_all;   // every composition row
    QList<zq::dinein::SetMealItem> m_zone;  // the rows of the current tab
    QList<zq::dinein::SetMealItem> m_shown; // of those, the rows still offered
    zq::dinein::SetMealComposer m_composer;
    QWidget *m_lastList = nullptr;
};

} // namespace zq::pos
