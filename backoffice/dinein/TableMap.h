#pragma once
#include "FrmBase.h"
#include "ItemTableModel.h"
#include "TableMapLook.h"
#include "TableMapService.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>
#include <initializer_list>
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
    // The main window's navigation panel: hidden while the map is shown, put back
    // as the main window's setting says when it closes.
    static std::function<void(bool show)> showNavPanel;
    static std::function<void()> restoreNavPanel;

    // The open table map, or nullptr; other windows refresh it after changing tables.
    static TFrmBaseRoomPos *current();
    // Reopens the tables and redraws (RefreshTables) when the map is open, then
    // runs alsoRefresh: other windows that show table states follow the map.
    static void refreshIfOpen();
    static std::function<void()> alsoRefresh;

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
    zq::widgets::ItemTableModel *DetailModel;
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
    zq::widgets::ItemTableModel *BillModel;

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
    bool event(QEvent *e) override;
    void done(int r) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The window is built in parts: the map (TableMap.cpp), its bill page
    // (TableMapBills.cpp) and its commands (TableMapCommands.cpp).
    void buildUi();
    void buildBillPage();
    void buildCommands();
    void layoutGrid();
    void paintLegend();
    void fillSeatingGrid();
    void showTablePopup();
    void showSeatingPopup();
    void openSelectionBill(const QString &billNo);
    void loadTableInfo(const QString &code);
    // Side panel, seatings and bill lines of the table; an empty code clears them.
    void showTable(const zq::dinein::RoomStatus *t);
    // True while the map is the window in front (its own frame when it lives in a work area).
    bool isFrontWindow() const;
    // The map came to the front: the navigation panel goes.
    void activated();
    bool seatingFocused() const;
    // The selected table or seating, while its index lies within the list.
    const zq::dinein::RoomStatus *selection() const;
    std::optional<zq::dinein::RoomStatus> tableByCode(const QString &code);
    bool needRight(int bit);
    static void notAvailable(const QString &caption);
    // True when the hook is set; an unset one tells the user the window is not yet available.
    template <typename Hook> static bool ready(const Hook &hook, const QString &caption)
    {
        if (hook)
            return true;
        notAvailable(caption);
        return false;
    }
    void openBillOf(const zq::dinein::RoomStatus &t, int noShareOpen);
    // A command on the selection that another window carries out: with the right
    // and while the selection is in one of states, runs hook and redraws; true when it ran.
    bool selectionCommand(int right, std::initializer_list<int> states,
                          const std::function<void(QWidget *, const QString &, const QString &)> &hook,
                          const QString &caption);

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
    bool m_opened = false;
    bool m_popup = false;
    bool m_seatingPopup = false;
    int m_columns = 0;
};

namespace zq::dinein {
// Registers the table map (module tag 3102) with the module dispatcher.
void registerTableMap();
} // namespace zq::dinein
