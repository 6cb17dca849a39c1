#pragma once
#include "FrmBase.h"
#include "SetupLists.h"

class QLabel;
class QTabWidget;
class QTreeWidget;
class RecordSetGrid;

namespace zq {
class Db;
}

// Common part of the set-up windows: pages of grids and the bottom bar whose
// buttons act on the page shown. Rights: add 4, save 8, delete 16.
class TFrmSetupListsBase : public TFrmBase {
    Q_OBJECT
public:
    TFrmSetupListsBase(zq::Db &db, bool keyedCaptions, QWidget *parent);

    QTabWidget *PageControl;
    QPushButton *btnNew, *btnSave, *btnDelete, *btnCancel, *btnClose, *btnHelp;

public slots:
    virtual void btnNewClick() = 0;
    virtual void btnSaveClick() = 0;
    virtual void btnDeleteClick() = 0;
    virtual void btnCancelClick() = 0;

protected:
    // Shows the outcome of a save ("1029", "1030" or "1064").
    void tellSave(zq::masterdata::SetupLists::Save s);
    RecordSetGrid *addPage(const char *name, const QString &title, QWidget *page = nullptr);
    zq::Db &m_db;
    bool m_loaded = false;
};

// "其他设置" (2101): payment ways, common addresses and the phone book; a save
// or a cancel takes the three lists together.
class TFrmBaseQTSet : public TFrmSetupListsBase {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 2101;
    explicit TFrmBaseQTSet(zq::Db &db, QWidget *parent = nullptr);

    RecordSetGrid *GridPay;      // 【收款方式】
    RecordSetGrid *GridAddress;  // 【常用送餐地址】
    RecordSetGrid *GridTel;      // 【电话地址】
    zq::masterdata::SetupLists::OtherSettings Lists;

    RecordSetGrid *currentGrid() const;

public slots:
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void btnCancelClick() override;

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void refreshAll();
};

// "出品备注" (2006): processing-way groups and the ways of the current group.
class TFrmBaseJGWay : public TFrmSetupListsBase {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 2006;
    explicit TFrmBaseJGWay(zq::Db &db, QWidget *parent = nullptr);

    RecordSetGrid *GridGroup;    // 备注类别
    RecordSetGrid *GridWay;      // 备注内容
    QLabel *lblGroup;            // the current group's name
    zq::masterdata::SetupLists::ProcessingWays Lists;

    bool onWays() const;
    // Shows the ways of the group on row groupRow.
    void openGroup(int groupRow);

public slots:
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void btnCancelClick() override;

protected:
    void FormShow() override;

private:
    int m_groupRow = -1;
};

// "单据备注" (2103): bill remarks and the reason phrases by kind.
class TFrmBaseRemarkBill : public TFrmSetupListsBase {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 2103;
    explicit TFrmBaseRemarkBill(zq::Db &db, QWidget *parent = nullptr);

    RecordSetGrid *GridBill;     // 整单备注
    RecordSetGrid *GridMemo;     // 其它备注
    QTreeWidget *TVKind;         // 全部 赠送 折扣 退菜 作废
    QString Kind;                // the kind chosen in the tree (empty: none)
    zq::masterdata::SetupLists::Remarks Lists;

    void chooseKind(const QString &node);

public slots:
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void btnCancelClick() override;

protected:
    void FormShow() override;
    bool event(QEvent *e) override;

private:
    RecordSetGrid *currentGrid() const;
};
