#pragma once
#include "FrmBase.h"
#include "Serving.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace zq {
class Clock;
class Db;
} // namespace zq
namespace zq::core {
struct Options;
}

// One tile of the tracker and the output list: a panel with wrapped text that
// answers clicks and double clicks.
class TServingTile : public QFrame {
    Q_OBJECT
public:
    explicit TServingTile(QWidget *parent = nullptr);
    QLabel *Text;
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    bool m_chosen = false;
};

// "地哩传菜": a tile per bill with served against ordered quantity, refreshed by
// a timer; a bill opens the serving detail.
class TFrmBaseDLChuanCai : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseDLChuanCai(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options, QWidget *parent = nullptr);

    static constexpr int Columns = 5;
    static constexpr int Rows = 4;

    // Wired by the program: refreshes the open table map after a table changed.
    static std::function<void()> refreshTableMap;
    // Wired by the program: called when the window closes (the main window shows
    // its navigation panel again when its report-centre box is ticked).
    static std::function<void()> onClosed;

    QVector<TServingTile *> Panels;
    QPushButton *btnPrior, *btnNext, *btnServe;
    QPushButton *btnUnfinished, *btnFinished, *btnAll;   // "状态查询"
    QButtonGroup *StatusGroup;
    QTimer *Timer1;

    const QList<zq::dinein::ServingBill> &bills() const { return m_bills; }
    int currentIndex() const { return m_current; }
    zq::dinein::Serving::BillList currentList() const { return m_list; }

    // At show and on every tick: the "未完成" list, back on the bill that was current.
    void RefreshBills();
    void showList(zq::dinein::Serving::BillList which);
    void selectIndex(int index);
    // "上菜": the serving detail for the current bill, then the table's state.
    void ServeBill();

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void load(zq::dinein::Serving::BillList which, qint64 keepBill);
    void drawTiles();
    void maximise();

    zq::Db &m_db;
    const zq::Clock &m_clock;
    int m_refreshSeconds;
    QList<zq::dinein::ServingBill> m_bills;
    zq::dinein::Serving::BillList m_list = zq::dinein::Serving::BillList::Unfinished;
    int m_current = -1;
};

// "地哩传菜" detail: the runner collects the dishes carried out now (right) from
// the dishes still to serve (left) and confirms them. Modal; Tag is the bill's Aut_ID.
class TFrmBaseDLChuanCaiMX : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseDLChuanCaiMX(zq::Db &db, const zq::Clock &clock, QWidget *parent = nullptr);

    // A dish carried out now: the line as loaded and the quantity (SongAmount).
    struct Carried {
        zq::dinein::ServingLine line;
        zq::Money song;
        zq::Money notServed() const { return line.left() - song; }
    };

    QLabel *Label1;                 // "台号:" + table code
    QTableWidget *DBGrid1;          // 未上菜列表
    QTableWidget *DBGrid2;          // 本次上菜列表
    QPushButton *btnAdd, *btnDelete, *btnUp, *btnDown, *btnQuantity, *btnConfirm, *btnDirect, *btnExit;

    // Something was served while the window was open.
    bool Served = false;

    const QList<zq::dinein::ServingLine> &leftLines() const { return m_left; }
    const QList<Carried> &carried() const { return m_right; }

    void PickLine();        // 增加
    void RemoveLine();      // 删除
    void EnterQuantity();   // 数量
    void ConfirmServing();  // 确定上菜
    void ServeDirectly();   // 直接上菜
    void moveRow(int step);

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void reloadLeft();
    void fillLeft();
    void fillRight();
    void refused(const zq::dinein::ServeResult &r);

    zq::Db &m_db;
    const zq::Clock &m_clock;
    QList<zq::dinein::ServingLine> m_left;
    QList<Carried> m_right;
    QTableWidget *m_lastGrid = nullptr;
};

// "吧厨出品": a tile per dish not yet produced; the cook confirms a dish with his name.
class TFrmBaseCBChuPin : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseCBChuPin(zq::Db &db, const zq::core::Options &options, QWidget *parent = nullptr);

    static constexpr int Columns = 4;
    static constexpr int Rows = 5;

    // The cook who produced the dish; nullopt when none was chosen. Default: the
    // cook picker TFrmBaseSelCS.
    static std::function<std::optional<QString>(QWidget *parent)> pickCook;

    QVector<TServingTile *> Panels;
    QPushButton *btnPrior, *btnNext, *btnFinish;
    QPushButton *btnUnfinished, *btnProduced, *btnCancelled;   // "状态查询"
    QButtonGroup *StatusGroup;
    QTimer *Timer1;

    // The dishes as filtered by the status buttons.
    const QList<zq::dinein::ServingLine> &shown() const { return m_shown; }
    int currentIndex() const { return m_current; }

    void RefreshLines();
    void selectIndex(int index);
    void CompleteCurrent();   // 完成出品

protected:
    void FormShow() override;
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void applyFilter(qint64 keepLine);
    void drawTiles();
    void maximise();

    zq::Db &m_db;
    int m_refreshSeconds;
    bool m_showProduced = false;
    QList<zq::dinein::ServingLine> m_all;
    QList<zq::dinein::ServingLine> m_shown;
    int m_current = -1;
};

namespace zq::dinein {
// Registers the serving tracker (7102) and the output list (7101).
void registerServing();
// Shows numbered message id, its "%1" filled with the dish name.
// Fills tiles with the page that holds item current (of count); text gives an
// item's text. Tiles past the end are emptied and disabled.
void drawTilePage(const QVector<TServingTile *> &tiles, int count, int current,
                  const std::function<QString(int)> &text);
// The item a tile (slot on its page) stands for while the page holds item current.
int tileItem(int current, int perPage, int slot);
// A black board of columns x rows tiles, appended to tiles; clicked and
// doubleClicked get the item the tile stands for (tileItem).
QWidget *makeTileBoard(QWidget *parent, int columns, int rows, QVector<TServingTile *> &tiles,
                       const std::function<int()> &current, const std::function<void(int item)> &clicked,
                       const std::function<void(int item)> &doubleClicked = {});
void showServingMessage(const QString &id, const QString &dishName, const QString &title);
} // namespace zq::dinein
