#pragma once
#include "FrmBaseList.h"
#include "StockBills.h"

#include <functional>

class QDateEdit;
class QRadioButton;

// The list of the stock bills of one kind: party tree, date range, state
// buttons; new, edit and delete of bills, list print and export.
class TFrmBaseBill : public TFrmBaseList {
    Q_OBJECT
public:
    TFrmBaseBill(zq::Db &db, int kind, QWidget *parent = nullptr);

    int BillKind = 0;
    const zq::stock::StockBillKind *Kind = nullptr;
    QDateEdit *dtStart;              // 起始日期
    QDateEdit *dtEnd;                // 结止日期
    QRadioButton *rbUnchecked;       // 未审核
    QRadioButton *rbChecked;         // 已审核
    QRadioButton *rbAll;             // 全部
    QRadioButton *rbRed;             // 冲红
    QRadioButton *rbParty;           // the party tree's caption
    QPushButton *btnDateRefresh;     // 刷新 beside the dates
    QPushButton *btnCountSheet = nullptr;   // 打印盘点货品, stock-takes only

    // Sets the dates (yesterday to today), opens the list and the find panel.
    void ShowBillList();
    // Colour of a listed row: red reversed, blue audited, black otherwise.
    QColor rowColor(int viewRow) const;

    // (editor number, BNo, rights mask, new?) -> Saved. Default: the edit launchers.
    static std::function<bool(int, const QString &, int, bool, QWidget *)> openBillEditForm;

    bool OpenList(const zq::masterdata::SqlCondition &condition) override;
    void ReloadAndLocate(qint64 autId) override;

public slots:
    void pmNewClick() override;
    void ppmEditClick() override;
    void pmDeleteClick() override;
    void pmRefreshClick() override;
    void cbtPrintClick() override;
    void ppmPrintClick() override;
    void stateClick(int tag);
    // Shows the count sheet modally with this list's rights.
    void countSheetClick();

protected:
    void InitList() override;

private:
    bool load(const zq::masterdata::SqlCondition &condition);
    zq::stock::StockBills m_svc;
    zq::masterdata::SqlCondition m_condition;
};
