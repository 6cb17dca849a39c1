#pragma once
#include "FrmBase.h"

#include <QList>
#include <QSet>

class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace zq {
class Db;
}
namespace zq::core {
struct SweepResult;
}

// "异常警告": a small stay-on-top window that slides up at the bottom right of
// the screen with dishes sharing one code (page 0) and reservations that found
// their tables in use (page 1). There is one at a time: a further request
// refreshes it and turns to the page asked.
class TFrmBaseAlater : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseAlater(zq::Db &db, QWidget *parent = nullptr);
    ~TFrmBaseAlater() override;

    // The page to show: 0 duplicate dish codes, 1 conflicting tables.
    int Page = 0;
    // Reopens both lists; true when the page asked has rows.
    bool HasWarnings();

    // The open window, or nullptr.
    static TFrmBaseAlater *current();
    // Asks for the window on page: shows a new one when that page has rows (a new
    // window without warnings is closed at once), or refreshes the open one and
    // turns to the page when it has rows there. Returns the open window, if any.
    static TFrmBaseAlater *ShowAnomalyWindow(zq::Db &db, int page);

    QTabWidget *PageControl;
    QWidget *TabSheet1;        // 出品编号重复
    QWidget *TabSheet2;        // 矛盾房台
    QTableWidget *GridDish;
    QTableWidget *GridRoom;
    QPushButton *btnRefresh;   // 刷新
    QPushButton *btnClose;     // 关闭
    QTimer *Timer1;            // slides the window up

public slots:
    void refresh();

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *e) override;
    void done(int r) override;

private:
    void slide();
    void finish();
    bool reload();

    zq::Db &m_db;
    QList<qint64> m_conflictIds;   // conflict rows the lists hold now
    QSet<qint64> m_shownIds;       // conflict rows shown while the window was visible
    bool m_hasDishes = false;
    bool m_finished = false;
};

namespace zq::dinein {

// Runs the reservation sweep on the program's connection with the options of
// the common object; redraws the open table map when tables changed and asks
// for the anomaly window when a reservation was arranged or met a conflict.
// refreshMap false: the caller redraws the map itself (the windows that follow
// the map are still refreshed).
zq::core::SweepResult runReservationSweep(bool refreshMap = true);

// Wires the sweep and the anomaly window into the main window, the table map
// and the input dialogs.
void registerAnomalies();

} // namespace zq::dinein
