#pragma once
#include "FrmBase.h"
#include "TableBill.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace zq {
class Clock;
class Db;
} // namespace zq
namespace zq::core {
struct Options;
}

// "房台账单": the open or closed bill of one table, its lines and live totals,
// and the changes a cashier makes on them.
class TFrmBaseXFPos : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseXFPos(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options, const QString &operatorName,
                  QWidget *parent = nullptr);

    // Set by the launcher.
    QString TableCode;
    QString BillNo;        // empty: the table's current bill
    int TableState = 0;
    bool NoShareOpen = false;

    // Windows of other parts of the front desk, wired by the program. Tests replace them.
    // Order entry: true when it saved.
    static std::function<bool(QWidget *parent, qint64 billId, const QString &tableCode, const QString &billNo)> orderEntry;
    static std::function<void(QWidget *parent, const QString &billNo, const QString &tableCode)> checkout;
    // Table picker on tables in use: the chosen code, nullopt when cancelled.
    static std::function<std::optional<QString>(QWidget *parent)> pickTable;
    // Opening dialog: the bill number it holds when it closes.
    static std::function<QString(QWidget *parent, const QString &tableCode, const QString &billNo, bool shared)> openingForm;
    static std::function<std::optional<QString>(QWidget *parent)> billRemark;
    static std::function<QString(QWidget *parent)> selectSurname;
    // Manager authorisation of a mode (0 gift, 1 return, 2 void, 3 discount).
    static std::function<std::optional<QString>(QWidget *parent, int mode)> authorise;
    static std::function<void()> refreshTableMap;

    // Components
    QGroupBox *pnlHeader;          // 主单信息
    QLineEdit *edtXDate, *edtBNo, *edtXID, *edtRemark, *edtMNum, *edtCName, *edtVID, *edtRName, *edtRID;
    QPushButton *btnRemark, *btnSurname, *btnClient, *btnMember;
    QGroupBox *pnlTotals;
    QLabel *lblPay, *lblServerMoney, *lblZDXF, *lblTotal, *lblTeaMoney, *lblJGMoney;
    QLabel *lblFinished;           // 已结账
    QFrame *shpFinished;
    QTableWidget *gridRooms;       // 宴会房台
    QTableWidget *gridLines;       // 点菜列表
    QPushButton *btnOrder, *btnSelRoom, *btnCheckout, *btnClear, *btnSave, *btnOpen, *btnClose;
    QMenu *mnuOpen;
    QAction *actOriginal, *actShare;
    QMenu *PopupMenu1;
    QAction *actPrint, *actEdit, *actDelete, *actDiscount;

    const zq::dinein::TableBillView &view() const { return m_view; }
    const zq::dinein::LiveTotals &totals() const { return m_totals; }
    // The line of the current grid row; 0 when none.
    qint64 currentLineId() const;

    void reloadByTable();
    void reloadByBill();

public slots:
    void order();
    void selectRoom();
    void checkOut();
    void clearTable();
    void saveHeader();
    void openOriginal();
    void openShared();
    void pickRemark();
    void pickClient();
    void pickMember();
    void pickSurname();
    void releaseLine();
    void editLine();
    void deleteLine();
    void discountLine();

protected:
    void FormShow() override;

private:
    void display(const zq::dinein::TableBillView &v);
    void updateTotals();
    bool needBill();
    bool lineAction(int right, qint64 *lineId);
    // Shows a refusal; reloads after a lost race. True for Done.
    bool report(const zq::dinein::TableBillResult &r);
    void takeClient(int page);

    zq::Db &m_db;
    const zq::Clock &m_clock;
    const zq::core::Options &m_options;
    QString m_operator;
    zq::dinein::TableBillService m_service;
    zq::dinein::TableBillView m_view;
    zq::dinein::LiveTotals m_totals;
    // Picked in the client pickers, written by the header save.
    std::optional<qint64> m_clientId;
    std::optional<QVariant> m_employeeId, m_planId;
};

// "已点出品": one line's unit, quantity, price, way, kind, salesperson and remark.
class TFrmBaseXFPosChuPin : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseXFPosChuPin(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options,
                        const QString &operatorName, QWidget *parent = nullptr);

    qint64 BillAutId = 0;
    qint64 LineAutId = 0;
    bool Saved = false;

    QComboBox *cbUnit, *cbWay, *cbKind, *cbSales;
    QLineEdit *edtAmount, *edtPrice, *edtRemark;
    QLabel *lblName, *lblTotal;
    QPushButton *btnSave, *btnClose;

public slots:
    void save();

protected:
    void FormShow() override;

private:
    void kindChanged();
    void unitChanged();
    void updateTotal();

    zq::dinein::TableBillService m_service;
    zq::dinein::LineEditorData m_data;
    QString m_kind;
};

// "指定折扣": a factor and its explanation for one line.
class TFrmBaseXFPosDiscount : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseXFPosDiscount(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options,
                          const QString &operatorName, QWidget *parent = nullptr);

    qint64 BillAutId = 0;
    qint64 LineAutId = 0;
    bool Saved = false;

    QLineEdit *edtNo, *edtName, *edtDiscount, *edtMemo;
    QLabel *lblTotal;
    QPushButton *btnSave, *btnClose;

public slots:
    void save();

protected:
    void FormShow() override;

private:
    zq::dinein::TableBillService m_service;
    QSqlRecord m_line;
};

namespace zq::dinein {
// Sets the launchers of the table bill (InputDialogs::tableBillForm,
// TFrmBaseRoomPos::openTableBill) and the hooks the window uses.
void registerTableBill();
} // namespace zq::dinein
