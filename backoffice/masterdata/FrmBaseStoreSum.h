#pragma once
#include "FrmBaseList.h"
#include "StockViews.h"

class QRadioButton;

// 仓库库存 (5003): the view vwm_Store_Sum with a tree of the stores or of the
// goods categories; find panel, grid layout, print and export as the browsers.
class TFrmBaseStoreSum : public TFrmBaseList {
    Q_OBJECT
public:
    TFrmBaseStoreSum(zq::Db &db, QWidget *parent = nullptr);

    QRadioButton *rbStore;           // 仓库
    QRadioButton *rbGoodsType;       // 物品类别

    void ShowStoreSum();
    bool OpenList(const zq::masterdata::SqlCondition &condition) override;
    void ReloadAndLocate(qint64 autId) override;

public slots:
    void pmNewClick() override {}
    void ppmEditClick() override {}
    void pmDeleteClick() override {}
    void cbtPrintClick() override;
    void ppmPrintClick() override;
    void treeChoiceClick();

protected:
    void InitList() override;

private:
    bool load(const zq::masterdata::SqlCondition &condition);
    zq::stock::StockViews m_views;
    zq::masterdata::SqlCondition m_condition;
    bool m_open = false;
};
