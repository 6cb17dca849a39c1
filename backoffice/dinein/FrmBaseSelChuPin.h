#pragma once
#include "FrmBase.h"
#include "OrderEntry.h"

#include <QList>
#include <QSet>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QuantityEdit;

namespace zq {
class Db;
class Clock;
} // namespace zq
namespace zq::core {
struct Options;
}
namespace zq::widgets {
class DataGrid;
}

// "点菜": orders dishes and set meals for one open bill. Lines are collected in
// the window and written in one transaction by "确定下单(F4)"; in reservation
// mode nothing is written and the caller takes the lines (order()).
class TFrmBaseSelChuPin : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseSelChuPin(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options,
                      const QString &operatorName, QWidget *parent = nullptr);

    // Opens the window for a bill on the program's connection, options and
    // operator; true when the order was saved.
    static bool openOrderEntry(QWidget *parent, int billAutId, const QString &tableCode, const QString &billNo);

    // Windows of other parts of the front desk, wired by the program.
    // Waiter picker: Aut_ID and name of the picked employee; nullopt when cancelled.
    static std::function<std::optional<QPair<qint64, QString>>(QWidget *parent)> pickWaiter;
    // Banquet table chooser: the ticked table codes; nullopt when cancelled.
    static std::function<std::optional<QStringList>(QWidget *parent, const QString &billNo)> pickBanquetTables;

    int BillAutId = 0;
    QString TableCode;
    QString BillNo;
    bool ReservationMode = false;
    bool Saved = false;
    int sbtNumTag = 0;   // quantity "按人数" puts into a line
    // Station file of the grid layouts (Report/sysDit.db): the order list's
    // layout is restored at show and saved at close under the window's name.
    // None: the list keeps its built-in layout.
    zq::Db *LayoutDb = nullptr;
    bool IsAdmin = false;   // may edit the layout in caption-capture mode

    const zq::dinein::OrderList &order() const { return m_order; }

    // Top bar
    QPushButton *btnClose, *btnSave, *btnDelete, *btnAdd, *btnHelp;
    QToolButton *btnBanquet;      // 宴席
    QMenu *mnuBanquet;
    QAction *actBanquetCount;     // 宴席席数
    QAction *actSingleBanquet;    // 单品上席
    QLabel *lblBillMan;           // 点菜人
    QComboBox *cbBillMan;
    QLabel *lblDate, *lblTime, *lblWeek;

    QTabWidget *PageControl;      // 点菜操作
    QTabWidget *PageDishes;       // 出品列表 / 套餐列表 / 推介菜 / 今日特价
    // Dish list
    QTreeWidget *tvCategory;
    QPushButton *btnExpand, *btnCollapse;   // 展开 合拢
    QLineEdit *edtFilter;                   // 过滤(F1)
    QTableWidget *gridDishes;
    // Set meals
    QTableWidget *gridSetMeals;
    QGroupBox *GroupSetItems;     // 套餐出品
    QTabBar *TabZones;
    QTableWidget *gridChoices;    // 可选出品
    QTableWidget *gridChosen;     // 已选出品
    QLabel *lblChosenSum;
    QPushButton *btnAddChosen, *btnRemoveChosen, *btnAddSetMeal;
    // Recommended dishes and today's specials
    QTableWidget *gridRecommended;
    QTableWidget *gridSpecials;
    // Order list and the current line's editors
    QGroupBox *GroupOrder;        // 点菜列表
    zq::widgets::DataGrid *gridOrder;
    QStandardItemModel *OrderModel;
    QLineEdit *edtCode, *edtName;
    QComboBox *cbUnit;            // 单位(F5)
    QuantityEdit *edtAmount;      // 数量(F9)
    QLineEdit *edtPrice;          // 售价
    QLineEdit *edtWays;           // 品注
    QPushButton *btnWays;
    QComboBox *cbEmployee;        // 责任人
    QPushButton *btnEmployee;
    QPushButton *sbtNum;          // 按人数

    // Actions (also reached by keys and buttons).
    bool addDishByCode(const QString &code);
    void addCurrent();            // F2: by the page shown
    bool addSetMeal();
    void deleteLine();
    bool save();
    void setCurrentLine(int row);
    int currentLine() const;

protected:
    void FormShow() override;
    void done(int r) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildUi();
    void loadData();
    void applyDishFilter();
    void fillDishGrid(QTableWidget *grid, const QList<zq::dinein::Dish> &dishes);
    void refreshOrder(int current = -1);
    void refreshEditors();
    void setMealChanged();
    void refreshChoices();
    void refreshChosen();
    void loadSpecials();
    void unitChosen();
    // False when the typed value was refused (with a message).
    bool amountEdited();
    bool priceEdited();
    // Enter in a line editor: unit -> processing ways -> quantity -> price -> employee.
    void lineEditorEnter(QWidget *editor);
    void columnDialog();
    void refused(zq::dinein::QuantityCheck check);
    void waysTyped();
    void openWays();
    void employeeChosen(QComboBox *box);
    void pickEmployee();
    void byGuests();
    void banquetCount();
    void singleBanquet();
    bool billManChosen();
    QString showId(const QString &id, bool confirm = false);

    zq::Db &m_db;
    const zq::Clock &m_clock;
    const zq::core::Options &m_options;
    QString m_operator;
    zq::dinein::OrderList m_order;
    QList<zq::dinein::Dish> m_dishes;         // the dish list
    QList<int> m_shownDishes;                 // rows of the grid -> m_dishes
    QSet<qint64> m_categoryFilter;            // empty with m_categoryActive false: none
    bool m_categoryActive = false;
    QList<zq::dinein::Dish> m_recommended;
    QList<zq::dinein::DailySpecial> m_specials;
    QList<zq::dinein::SetMeal> m_setMeals;
    QList<zq::dinein::SetMealItem> m_choices; // composition rows of the zone shown
    zq::dinein::SetMealComposer m_composer;
    bool m_refreshing = false;
};
