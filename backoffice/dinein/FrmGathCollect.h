#pragma once
#include "FrmBase.h"
#include "ItemTableModel.h"
#include "Takings.h"

#include <QList>
#include <QString>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTimeEdit;

namespace zq {
class Clock;
class Db;
} // namespace zq
namespace zq::widgets {
class DataGrid;
}

// "收银金额统计": the takings of a period, optionally of one cashier: the eleven
// figures, the payment ways, and the bills with their filter; print through the
// formats of print tag 3105, export of the bill list.
class TFrmBaseGathCollect : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseGathCollect(zq::Db &db, const zq::Clock &clock, QWidget *parent = nullptr);

    static constexpr int ModuleTag = 3105;

    // Wired by the program; tests replace them.
    // "明细": checkout of a bill (default: TFrmGath::openChecked).
    static std::function<void(QWidget *parent, const QString &billNo, const QString &roomId)> openCheckout;
    // "打印": the print-format dialog of a tag for this window.
    static std::function<void(QWidget *parent, int tag, int rightsMask)> openPrintDesigner;
    // The file an export writes (default: a save dialog); empty cancels.
    static std::function<QString(QWidget *parent)> chooseExportFile;
    // The main window's navigation panel (hidden while this window is active).
    static std::function<void(bool show)> showNavPanel;

    // "查询"
    void RunSummary();
    // The filter over the bill list (index of cbFilter).
    void ApplyFilter();
    // "打印" and the four exports (kind 5 xlsx, 4 rtf, 3 htm, 1 text).
    void PrintClick();
    void ExportClick(int kind);
    // "明细"
    void DetailClick();

    // Components
    QDateEdit *bsSkinDateEdit1, *bsSkinDateEdit2;
    QTimeEdit *Time1, *Time2;
    QComboBox *bsSkinDBLookupComboBox1; // cashier, empty by default
    QPushButton *btnQuery, *btnShift, *btnDetail, *btnPrint, *btnExport, *btnClose;
    QMenu *mnuShift, *mnuExport;
    QComboBox *cbFilter;                // 全部 结账 未结 挂账 跑单 小费 找赎
    QLabel *lblMsg;                     // the heading of the period
    QTabWidget *pcMain;
    QWidget *tsSum, *tsBills;           // 收款情况统计, 开单明细列表
    QLabel *label1, *label2, *label3, *label4, *label5, *label6, *label7, *label8, *label9, *label10, *label11;
    zq::widgets::DataGrid *GridPay, *GridBills;
    zq::widgets::ItemTableModel *qryPay, *qryBill;

    // The last summary and the bills the list shows.
    const zq::dinein::TakingsSummary &summary() const { return m_summary; }
    const QList<zq::dinein::TakingsBill> &shownBills() const { return m_shown; }
    // The shift menu's items in order (for the tests).
    QStringList shiftCaptions() const;
    // The period and cashier as the window holds them.
    zq::dinein::TakingsQuery query() const;

protected:
    void FormShow() override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void fillShiftMenu();
    void shiftChosen(const zq::dinein::TakingsShift &shift);
    void fillFigures();
    void fillPayments();
    void fillBills();

    zq::Db &m_db;
    const zq::Clock &m_clock;
    zq::dinein::TakingsSummary m_summary;
    QList<zq::dinein::TakingsBill> m_shown;
    bool m_hasRun = false;
};

namespace zq::dinein {
// Registers modules 3105 (takings summary) and 3108 (business-day opening).
void registerTakings();
} // namespace zq::dinein
