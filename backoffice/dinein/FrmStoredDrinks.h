#pragma once
#include "FrmBase.h"
#include "ItemTableModel.h"
#include "StoredDrinks.h"

#include <QList>
#include <QString>

#include <functional>

class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTabWidget;

namespace zq {
class Clock;
class Db;
} // namespace zq
namespace zq::widgets {
class DataGrid;
}

// "酒水取存": taking one stored item out. Set DetailId before showing; Saved
// tells whether the take-out was written.
class TFrmBaseFSCFGet : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseFSCFGet(zq::Db &db, const zq::Clock &clock, QWidget *parent = nullptr);

    QString DetailId;     // Aut_ID of the item
    bool Saved = false;
    bool Stale = false;   // another station took the item out (or it is gone)

    QLineEdit *edtCFDate, *edtCOperator, *edtJSContent, *edtKDateNum, *edtQZDate;
    QLineEdit *edtQOperator, *edtRemark;
    QPushButton *btnSave, *btnClose, *btnHelp;

    void SaveTakeOut();

protected:
    void FormShow() override;

private:
    zq::Db &m_db;
    const zq::Clock &m_clock;
};

// "酒水寄放": the guests' accounts and the drinks stored under each. Accounts
// and items are edited in the window and written by their own "保存".
class TFrmBaseFSCF : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseFSCF(zq::Db &db, const zq::Clock &clock, QWidget *parent = nullptr);

    static constexpr int ModuleTag = 6104;

    // Set by the opener.
    QString OperatorId, OperatorName;
    zq::Db *LayoutDb = nullptr;   // grid layouts (the station file)
    bool IsAdmin = false;
    bool CaptionCapture = false;

    // Wired by the program; tests replace them.
    static std::function<void(QWidget *parent, int tag, int rightsMask)> openPrintDesigner;
    static std::function<bool(QWidget *parent, int tag)> printWithDefaultTemplate;
    // Runs the take-out dialog (default: modal TFrmBaseFSCFGet).
    static std::function<void(TFrmBaseFSCFGet &dlg)> runTakeOut;

    QGroupBox *grpFind;   // 查找
    QLineEdit *edtFindName, *edtFindNo;
    QPushButton *btnQuery;
    zq::widgets::DataGrid *gridMaster, *gridDetail;
    zq::widgets::ItemTableModel *Master, *Detail;   // data sets of the print templates
    QLineEdit *edtJID, *edtJMan, *edtTel, *edtJMemo, *edtJDate;
    QTabWidget *PageDetail;
    QLineEdit *edtCFDate, *edtJSContent, *edtKDateNum, *edtCOperator;
    QPushButton *btnAddMaster, *btnSaveMaster, *btnDeleteMaster, *btnCancelMaster;
    QPushButton *btnAddDetail, *btnSaveDetail, *btnDeleteDetail, *btnCancelDetail;
    QPushButton *btnTakeOut, *btnPrint, *btnHelp, *btnClose;
    QMenu *mnuPrint;

    // The accounts and items as the window holds them (pending edits included).
    struct Account {
        zq::dinein::DrinkAccount row;
        bool dirty = false;
    };
    struct Item {
        zq::dinein::DrinkItem row;
        QString daysText;
        bool dirty = false;
    };
    const QList<Account> &accounts() const { return m_accounts; }
    const QList<Item> &items() const { return m_items; }
    // The account shown as current (index into accounts()), -1 when none.
    int currentAccount() const;
    int currentItem() const;
    bool selectAccount(qint64 id);
    bool selectItem(int index);

    void Query();
    void AddAccount();
    void SaveAccounts();
    void DeleteAccount();
    void CancelAccounts();
    void AddItem();
    void SaveItems();
    void DeleteItem();
    void CancelItems();
    void TakeOut();
    void PrintDesign();
    void PrintNow();
    void LoadAccounts(qint64 keepId = 0);

protected:
    void FormShow() override;
    void done(int r) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void fillMaster();
    void fillDetail();
    void loadItems();
    void showAccount();
    void showItem();
    void accountEdited();
    void itemEdited();
    bool may(int right);

    zq::Db &m_db;
    const zq::Clock &m_clock;
    zq::dinein::StoredDrinks m_drinks;
    QList<Account> m_accounts;
    QList<int> m_shown;   // indices into m_accounts, in grid order
    QList<qint64> m_deletedAccounts;
    QList<Item> m_items;
    QList<qint64> m_deletedItems;
    qint64 m_itemsOf = -1;   // the account whose items are loaded
    bool m_filling = false;
    bool m_layoutApplied = false;
};

namespace zq::dinein {
// Registers module 6104.
void registerStoredDrinks();
} // namespace zq::dinein
