#pragma once
#include "FrmBase.h"
#include "Money.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class QAction;
class QDateEdit;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QTimer;
class QWidget;

namespace zq {
class Clock;
class Db;
} // namespace zq
namespace zq::core {
struct Options;
}
namespace zq::widgets {
class DataGrid;
}

namespace zq::dinein {

// Commands a table (or seating) offers in its popup menu.
enum TableCommand : unsigned {
    CmdOpenTable = 1,      // 开台
    CmdOrder = 2,          // 点菜
    CmdOpenBill = 4,       // 开单
    CmdNotifyKitchen = 8,  // 知会厨房
    CmdCheckout = 16,      // 结账
    CmdClear = 32,         // 清台
    CmdCancelReserve = 64, // 取消预订
};

// How a table state shows on the map: default colour, legend caption and the
// commands of the table popup.
struct TableStateLook {
    QColor colour;
    QString caption;
    unsigned commands = 0;
};
TableStateLook tableStateLook(int state);
// Commands of the seating popup for a seating's state.
unsigned seatingCommands(int state);

// Colours are stored as Windows colour values (0x00BBGGRR).
QColor colourFromStored(qint64 bgr);
qint64 colourToStored(const QColor &c);

// Columns and rows of the table grid; zero columns when a button is wider than the grid.
struct GridShape {
    int columns = 0;
    int rows = 0;
};
GridShape tableGridShape(int gridWidth, int buttonWidth, int tableCount);

// Share of the tables in one state as the legend shows it ("#%"); "0%" when there are no tables.
QString legendPercentText(int count, int all);

// One table button (B_CRoom) or one seating of a shared table (XFDTRoom).
struct RoomStatus {
    QString code;       // R_ID
    QString typeName;   // table type name; a seating: its card number X_ID
    QString name;       // TZContent
    int state = 0;      // iType
    QString billNo;     // BNo
    int typeId = 0;     // TAut_ID
    bool isMessage = false, isCheck = false, isFCheck = false, isMorning = false, isMoveGo = false,
         isLock = false, isClear = false, isGroup = false;
    QString seats;      // MNum
    QString group;      // GR_ID; a seating: its label NR_ID
};

struct RoomType {
    int autId = 0;
    QString name;
};

// One filter at a time: a table type or a state (0 = none).
struct TableFilter {
    int typeId = 0;
    int state = 0;
};

// Details of the selected table (left panel).
struct TableInfo {
    QString typeName, code, name, seats, xWay, xType;
    zq::Money perMoney, minSpend, serviceRate;
};

// The open bill of the selected table.
struct OpenBill {
    int autId = 0;
    QString billNo, guest, card, openUser;
    int guests = 0;
};

// What a "清台" on an opened table did.
enum class ClearResult { Released, HasSeatings, NotEmpty, Stale, Failed };

// Bills of a period for the bill page.
struct BillRow {
    QString billNo, card, tableCode, tableName, guest;
    QDateTime opened;
    int guests = 0;
    zq::Money deposit, ordered, total, discount, gathered, change;
    bool finished = false;
};

// Reads and changes of the table map, without windows.
class TableMapService {
public:
    TableMapService(zq::Db &db, const zq::Clock &clock);

    std::optional<QList<RoomStatus>> tables(const TableFilter &filter);
    QList<RoomType> roomTypes();
    // Tables per state 1..8 (index state-1) and all tables, unfiltered.
    QVector<int> stateCounts(int *all);
    // Legend colours of states 1..8: RoomColor (user colour, else default) where
    // the table exists, else the built-in defaults.
    QVector<QColor> legendColours();
    bool setUserColour(int state, const QColor &colour);

    std::optional<TableInfo> tableInfo(const QString &code);
    QList<RoomStatus> openSeatings(const QString &code);
    std::optional<OpenBill> bill(const QString &billNo);
    // Bill lines of a bill for the lower grid.
    bool fillLines(int billAutId, QStandardItemModel &model);
    std::optional<QList<BillRow>> bills(const QDateTime &from, const QDateTime &to, int finished);

    // "清台" of a checked-out table (6), or of an opened table (2) that has no
    // open seating and no line: its empty bill is deleted. Decided on the state
    // the map showed.
    ClearResult clearTable(const QString &code, int seenState, const QString &billNo);
    bool releaseSeating(const QString &code, const QString &billNo);
    bool cancelReservation(const QString &code, const QString &reservationId);

    QString lastError() const { return m_error; }

private:
    zq::Db &m_db;
    const zq::Clock &m_clock;
    QString m_error;
};

} // namespace zq::dinein

// "点菜收银": the dining room as a grid of table buttons coloured by state, with
// the legend, type and state filters, the seatings of a shared table, the
// selected table's details and bill, and the bills of a day and meal period.
class TFrmBaseRoomPos : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseRoomPos(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options,
                    QWidget *parent = nullptr);
    ~TFrmBaseRoomPos() override;

    // Windows of the other parts of the front desk, wired by the program. An unset
    // hook tells the user the window is not yet available.
    // Opening dialog: returns the bill number the dialog holds when it closes.
    static std::function<QString(QWidget *parent, const QString &tableCode, const QString &billNo,
                                 bool shared, int state)> openTableOpening;
    static std::function<void(QWidget *parent, const QString &tableCode, const QString &billNo,
                              int noShareOpen)> openTableBill;
    static std::function<void(QWidget *parent, int billAutId, const QString &tableCode,
                              const QString &billNo)> openOrderEntry;
    static std::function<void(QWidget *parent, const QString &tableCode, const QString &billNo)> openKitchenNotice;
    static std::function<void(QWidget *parent, const QString &tableCode, const QString &billNo)> openFollowBill;
    static std::function<void(QWidget *parent, const QString &tableCode, const QString &billNo)> openCheckout;
    static std::function<void(QWidget *parent, int printTag)> openPrintDesigner;
    static std::function<void(QWidget *parent, int printTag)> printWithDefaultTemplate;
    // Asks for a text (prompt "客户名称"); empty when cancelled.
    static std::function<QString(QWidget *parent, const QString &prompt)> inputText;
    // Reservation sweep, run at opening and by the refresh timer.
    static std::function<void()> sweepReservations;
    // Colour dialog of the legend; default QColorDialog. Invalid colour = cancelled.
    static std::function<QColor(QWidget *parent, const QColor &initial)> chooseColour;

    // The open table map, or nullptr; other windows refresh it after changing tables.
    static TFrmBaseRoomPos *current();
    // Reopens the tables and redraws (RefreshTables) when the map is open.
    static void refreshIfOpen();

    void RefreshTables();
    void DrawTables();

    // Components
    QTabWidget *PageControl1;
    QWidget *TabSheet1;            // 【房台列表】
    QWidget *TabSheet2;            // 【点菜单列表】
    QTabBar *TabSet1;              // table types
    QTableWidget *StringGrid1;     // table buttons
    QGroupBox *gbSeating;          // 搭台信息
    QTableWidget *DTStringGrid1;   // seatings
    QGroupBox *pnlLeft;            // 房台信息
    QLabel *lblTName, *lblRID, *lblTZContent, *lblMNum, *lblXWay, *lblXType, *lblPerMoney, *lblZDXF, *lblFWL;
    QGroupBox *gbOpen;             // 开台信息
    QLabel *lblCName, *lblGuests, *lblXID, *lblOpenUser;
    zq::widgets::DataGrid *GridDetail;   // 已经点单内容
    QStandardItemModel *DetailModel;
    QPushButton *btnHelp, *btnClose, *btnOpen, *btnFollow, *btnNotify, *btnCheckout;
    QVector<QLabel *> legend;      // P1..P8
    QTimer *Timer1;
    QMenu *PopupMenu1;             // table popup
    QAction *actOpenTable, *actOrder, *actOpenBill, *actNotify, *actCheckout, *actClear, *actCancelReserve;
    QMenu *PopupMenu2;             // seating popup
    QAction *actDTOrder, *actDTBill, *actDTNotify, *actDTCheckout, *actDTSep, *actDTClear;
    // Bill page
    QDateEdit *FDate;
    QTimeEdit *beginTime, *endTime;
    QPushButton *btnRefreshBills, *btnToday, *btnYesterday, *btnDayBefore, *btnMeal, *btnLocate, *btnPrint;
    QMenu *mnuMeal, *mnuPrint;
    QAction *actPreview, *actPrintBills;
    QRadioButton *rbAll, *rbFinished, *rbOpen;
    zq::widgets::DataGrid *GridUnit;
    QStandardItemModel *BillModel;

    // State for tests and the commands
    const QList<zq::dinein::RoomStatus> &tables() const { return m_tables; }
    const QList<zq::dinein::RoomStatus> &seatings() const { return m_seatings; }
    int selectedIndex() const { return m_selIndex; }
    bool popupAttached() const { return m_popup; }
    zq::dinein::TableFilter filter() const { return m_filter; }
    QColor stateColour(int state) const;
    const zq::dinein::OpenBill &selectedBill() const { return m_bill; }
    // Index of the table button at grid cell (row, column); -1 beyond the tables.
    int cellIndex(int row, int column) const;

    // Selection and commands (also reached through the menus and buttons)
    void selectCell(int row, int column);
    void selectSeating(int row, int column);
    void openCommand();                  // 开单 / 开台
    void orderCommand();                 // 点菜
    void notifyCommand();                // 知会厨部
    void followCommand();                // 跟单
    void checkoutCommand();              // 结账
    void clearCommand();                 // 清台 (table)
    void clearSeatingCommand();          // 清台 (seating)
    void cancelReservationCommand();     // 取消预订
    void legendClicked(int state);
    void legendDoubleClicked(int state);
    void typeTabClicked(int index);
    void timerTick();
    // Bill page
    void setDayOffset(int days);
    void setMeal(int meal);              // 0 早市 1 中餐 2 晚餐 3 夜市 4 整天
    void loadBills();
    void applyBillFilter();
    void locateGuest();
    void billActivated(int row);

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildUi();
    void layoutGrid();
    void paintLegend();
    void showTablePopup();
    void showSeatingPopup();
    void openSelectionBill(const QString &billNo);
    void loadTableInfo(const QString &code);
    bool seatingFocused() const;
    // The selected table or seating, while its index lies within the list.
    const zq::dinein::RoomStatus *selection() const;
    std::optional<zq::dinein::RoomStatus> tableByCode(const QString &code);
    bool needRight(int bit);
    static void notAvailable(const QString &caption);

    zq::Db &m_db;
    const zq::Clock &m_clock;
    zq::dinein::TableMapService m_svc;
    int m_buttonWidth, m_buttonHeight, m_refreshTime;
    bool m_showIcon, m_posPY;
    QList<zq::dinein::RoomStatus> m_tables;
    QList<zq::dinein::RoomStatus> m_seatings;
    QList<zq::dinein::RoomType> m_types;
    QVector<QColor> m_colours;
    QList<zq::dinein::BillRow> m_bills;
    zq::dinein::TableFilter m_filter;
    zq::dinein::OpenBill m_bill;
    int m_selIndex = -1;
    int m_selSeating = -1;
    int m_lastCol = -1, m_lastRow = -1;
    bool m_drawing = false;
    bool m_popup = false;
    bool m_seatingPopup = false;
    int m_columns = 0;
};

namespace zq::dinein {
// Registers the table map (module tag 3102) with the module dispatcher.
void registerTableMap();
} // namespace zq::dinein
