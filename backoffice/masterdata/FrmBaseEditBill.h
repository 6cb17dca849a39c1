#pragma once
#include "FrmBase.h"
#include "StockBills.h"

#include <QList>
#include <QPointer>

#include <functional>

class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TFrmBaseSelGoods;

namespace zq {
class Db;
}

// The modal editor of one stock bill: header with the kind's parties, the lines,
// save, audit, reversal and printing. The kind comes from the editor number.
class TFrmBaseEditBill : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseEditBill(zq::Db &db, int editorNumber, QWidget *parent = nullptr);
    ~TFrmBaseEditBill() override;

    QString KeyField = QStringLiteral("BNo");
    QString DateField = QStringLiteral("BDate");
    QString MasterTable = QStringLiteral("BillMaster");
    QString DetailTable = QStringLiteral("BillDetail");
    int BillKind = 0;
    int Direction = 0;
    QString BillKey;          // bill to open; empty for a new bill
    bool IsNew = false;
    bool Saved = false;
    bool RecalcGuard = false;
    const zq::stock::StockBillKind *Form = nullptr;

    // One header lookup: its combo of names and, when it has one, its code box.
    struct Lookup {
        zq::stock::StockHeaderField field;
        QComboBox *box = nullptr;
        QLineEdit *code = nullptr;
        QDateEdit *date = nullptr;
        QList<zq::stock::PartyRow> rows;
    };
    QList<Lookup> Lookups;

    QPushButton *cbtNew, *cbtSave, *cbtShenHe, *cbtField, *cbtClose, *cbtHelp, *cbtDelete, *cbtRed, *cbtPrint;
    QAction *actPreview, *actPrint, *actDesign;
    QAction *actDeleteLine, *actCancel, *actRed;
    QLineEdit *edtBar;              // 条码编号
    QLineEdit *edtBillNo;           // 原始单号：
    QLineEdit *edtRemark;           // 备注：
    QDateEdit *dtBDate;             // 制单日：
    QLabel *lblBNo, *lblOperator, *lblSheMan, *lblRedMan;
    QLabel *lblShenHe, *lblRed, *lblPrint;
    QWidget *PanelHeader;
    QGroupBox *GBDetail;
    QTableView *Grid;
    QStandardItemModel *CDMaster;   // the header, one row
    QStandardItemModel *CDDetail;   // the lines

    const zq::stock::StockBill &bill() const { return m_bill; }
    bool hasBill() const { return m_hasBill; }
    bool pending() const { return m_dirty; }
    bool locked() const;
    Lookup *lookupOf(const QString &column);

    // How the editor is shown: sets up, opens the bill, shows modally.
    int ShowBillEditor();
    void OpenBill(const QString &key);
    void NewHeader();
    bool AddGoodsLine(qint64 goodsId, zq::Money q1 = {}, zq::Money q2 = {}, zq::Money q3 = {});
    void edtBarEnter();
    void PickLookupByDialog(Lookup &l);
    void PickLookupByCode(Lookup &l, const QString &code);
    void setLookup(Lookup &l, const QVariant &autId);
    bool CheckRequiredHeader();
    bool ConfirmPendingChanges();
    void cbtNewClick();
    void cbtSaveClick();
    void cbtShenHeClick();
    void pmRedClick();
    void deleteLineClick();
    void cancelChanges();
    void printClick(bool design);
    // The picker for the current line (Enter or a double click on the goods name).
    void showGoodsPicker(bool modal);
    // Types a value into a line cell as the grid does.
    void setCell(int row, const QString &field, const QString &text);

    // Replaceable by tests and the program.
    static std::function<QString(zq::Db &, const QString &findId, QWidget *)> findDialog;
    // Posts (mode 1) or reverses (2) a bill and shows the outcome.
    static std::function<void(QWidget *, int tag, int mask)> openPrintDesigner;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildHeader();
    void post(int mode);
    void showPostResult(const zq::stock::PostResult &r);
    void loadParties();
    void loadGoods();
    void fillModels();
    void fillRow(int row);
    void syncMaster();
    void applyLock();
    void lineEdited(int row, int column);
    void lookupChanged(Lookup &l);
    int column(const QString &field) const;

    zq::Db &m_db;
    zq::stock::StockBills m_svc;
    zq::stock::StockBill m_bill;
    bool m_hasBill = false;
    bool m_dirty = false;
    bool m_filling = false;
    QList<zq::stock::StockGoods> m_goods;
    QPointer<TFrmBaseSelGoods> m_picker;
    QStringList m_columns;
};
