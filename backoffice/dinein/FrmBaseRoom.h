#pragma once
#include "FrmBase.h"
#include "ItemTableModel.h"
#include "ReservationBoard.h"
#include "TableMapService.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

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

// "接待预订": every table with what it holds in a window of time on one day, the
// reservations arriving in that window and the dishes ordered for them. From
// here reservations are entered, opened and cancelled, and deposits refunded.
class TFrmBaseRoom : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseRoom(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options, QWidget *parent = nullptr);
    ~TFrmBaseRoom() override;

    static constexpr int ModuleTag = 3101;

    // Set by the opener.
    zq::Db *LayoutDb = nullptr;   // grid layouts (the station file)
    bool IsAdmin = false;         // may open the grid column dialog

    // Windows of other parts of the program, wired by the program; an unset hook
    // tells the user the window is not yet available.
    // The reservation window for a CNo (empty: a new one) with the board's rights.
    static std::function<void(QWidget *parent, const QString &cno, int rightsMask)> openReservation;
    // Cancels a reservation still waiting for its tables; true when it changed it.
    // A reservation found changed meanwhile is left alone (the hook says why).
    static std::function<bool(QWidget *parent, qint64 reservationId)> cancelReservation;
    // The deposit refund window with the board's rights.
    static std::function<void(QWidget *parent, int rightsMask)> openDepositRefunds;
    static std::function<void(QWidget *parent, int printTag)> openPrintDesigner;
    static std::function<void(QWidget *parent, int printTag)> printWithDefaultTemplate;
    // Asks for a text (prompt "客户名称"); empty when cancelled.
    static std::function<QString(QWidget *parent, const QString &prompt)> inputText;
    // Colour dialog of the legend; invalid colour = cancelled.
    static std::function<QColor(QWidget *parent, const QColor &initial)> chooseColour;
    // The anomaly window on a page, after a sweep that asks for it.
    static std::function<void(QWidget *parent, int page)> showAnomalies;
    // The main window's navigation panel: hidden while the board is active,
    // restored as the operator keeps it when the board closes.
    static std::function<void(bool show)> showNavPanel;
    static std::function<void()> restoreNavPanel;

    // The open board, or nullptr; table changes elsewhere refresh it.
    static TFrmBaseRoom *current();
    static void refreshIfOpen();

    // The window of time the board shows.
    zq::dinein::BoardWindow window() const;

    void LoadBoard();
    void DrawBoard();
    void RefreshTables();
    void LoadTypeTabs();
    void ApplyStateColours();

    // Commands (also reached through the buttons, menus and mouse)
    void setDayOffset(int days);
    void setMeal(int meal);                 // index into mealPeriods()
    void selectCell(int row, int column);
    void cellDoubleClicked(int row, int column);
    void typeTabClicked(int index);
    void legendDoubleClicked(int state);
    void applyListFilter();
    void openCurrentReservation();
    void cancelCommand();                   // 取消预定
    void locateGuest();                     // 定位客人
    void newReservation();                  // 预订定台
    void depositRefunds();                  // 订金退订

    // State for tests
    const QList<zq::dinein::BoardCell> &cells() const { return m_cells; }
    const QList<zq::dinein::BoardReservation> &shownReservations() const { return m_shown; }
    const zq::dinein::BoardReservation *currentReservation() const;
    int selectedIndex() const { return m_selIndex; }
    QColor stateColour(int state) const;
    int cellIndex(int row, int column) const;

    // Components
    QGroupBox *gbRoom;            // 房台信息
    QLabel *lblRID, *lblTZContent, *lblMNum, *lblTName, *lblXWay, *lblXType, *lblPerMoney, *lblZDXF, *lblFWL;
    QGroupBox *gbOrder;           // 预订信息
    QLabel *lblCName, *lblTel, *lblDDate;
    QGroupBox *gbWindow;          // 时间日期范围
    QRadioButton *rbToday, *rbTomorrow, *rbAfter, *rbDate;
    QDateEdit *dtDate;
    QTimeEdit *tmFrom, *tmTo;
    QPushButton *btnMeal, *btnRefresh;
    QMenu *mnuMeal;
    QTabWidget *PageControl1;
    QWidget *TabNav, *TabOrders, *TabMenu;
    QTabBar *TabSet1;             // table types
    QTableWidget *StringGrid1;    // the cells
    zq::widgets::DataGrid *GridOrder;
    zq::widgets::ItemTableModel *QueryOrder;
    QWidget *pnlOrderBar;
    QLabel *lblOrderLegend;
    QRadioButton *rbAll, *rbArranged, *rbUnarranged, *rbVoid;
    QPushButton *btnCancel, *btnLocate, *btnPrintOrders;
    QMenu *mnuPrintOrders;
    QAction *actPreviewOrders, *actPrintOrders;
    zq::widgets::DataGrid *GridMenu;
    zq::widgets::ItemTableModel *QueryMenu;
    QWidget *pnlMenuBar;
    QPushButton *btnPrintMenu;
    QMenu *mnuPrintMenu;
    QAction *actPreviewMenu, *actPrintMenu;
    QPushButton *btnHelp, *btnNew, *btnRefund, *btnClose;
    QVector<QLabel *> legend;     // P1..P7, index state-1

protected:
    void FormShow() override;
    void done(int r) override;
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildUi();
    void buildListPages();
    void layoutGrid();
    void paintLegend();
    void fillOrders();
    void fillMenu();
    void showCellInfo(int index);
    void sweep();
    void print(bool preview);
    void columnDialog(zq::widgets::DataGrid *grid, const QString &key);
    bool needRight(int bit);
    static void notAvailable(const QString &caption);

    zq::Db &m_db;
    const zq::Clock &m_clock;
    const zq::core::Options &m_options;
    zq::dinein::ReservationBoard m_board;
    zq::dinein::TableMapService m_rooms;
    int m_buttonWidth, m_buttonHeight;
    bool m_showIcon;
    QList<zq::dinein::RoomType> m_types;
    QList<zq::dinein::BoardCell> m_cells;
    QList<zq::dinein::BoardReservation> m_reservations;
    QList<zq::dinein::BoardReservation> m_shown;
    QList<zq::dinein::DishTotal> m_dishes;
    QVector<QColor> m_colours;
    int m_typeId = 0;
    int m_selIndex = -1;
    int m_columns = 0;
    bool m_loaded = false;
    bool m_layoutApplied = false;
    bool m_drawing = false;
};

namespace zq::dinein {
// Registers the reservation board (module tag 3101) and its hooks.
void registerReservationBoard();
} // namespace zq::dinein
