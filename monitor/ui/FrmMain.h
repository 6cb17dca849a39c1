#pragma once
#include "MonitorSettings.h"

#include <QList>
#include <QMainWindow>

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QWidget;

namespace zq {
class Clock;
class Db;
} // namespace zq

namespace zq::monitor {
class MonitorBoard;
}

namespace zq::cookboard {

class TFrmTable;

// "厨吧出品": the monitor's frame. Four bill windows, the tables that wait for a
// window, and one command box that staff type into or feed with the buttons.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    // db: the station's database (DM->DBCon); oem: tmp/Temp.db (DM->OEMCon).
    TFrmMain(zq::Db &db, zq::Db &oem, const zq::Clock &clock, QWidget *parent = nullptr);
    ~TFrmMain() override;

    QString ProgramFolder;
    zq::monitor::MonitorSettings Settings;

    // Start-up: connection, branding, settings, the bill windows and the one-second
    // timer. False when the program must end (no database).
    bool FormShow();
    bool ConnectDatabase();
    void LoadMonitorSettings();
    void CreateBillWindows();
    void RefreshBillWindows();
    void RefreshPendingTables();
    void RunMonitorCommand();
    void SelectBillWindow(int n);

    // The target window's number (0: none chosen).
    int targetWindow() const { return m_target; }
    TFrmTable *table(int n) const;     // 1 to 4
    zq::monitor::MonitorBoard *board() const { return m_board.get(); }
    // The waiting-tables panel's buttons, from the top.
    QList<QPushButton *> pendingButtons() const { return m_pending; }

    // Ends the program after the settings were saved (tests replace it).
    std::function<void()> endProgram;

    QTimer *Timer1;                    // one second: clock and refresh
    QLineEdit *Edit1;                  // the command box
    QLabel *lblMessage;                // the message line of "信息栏"
    QPushButton *bsSkinSpeedButton3;   // 单品完成
    QPushButton *bsSkinSpeedButton4;   // 整单完成
    QPushButton *sbtOption;            // 系统参数(..1)
    QPushButton *sbtHelp;              // 操作帮助(..2)
    QPushButton *sbtLast;              // scrolls the waiting tables up while held
    QPushButton *sbtNext;              // scrolls them down while held
    QScrollArea *sbPending;            // 有未出品房台列表
    QWidget *pnlPending;               // its buttons
    QLabel *bsSkinStatusPanel1;        // company
    QLabel *bsSkinStatusPanel2;        // clock

public slots:
    void Timer1Timer();
    void bsSkinSpeedButton3Click();
    void bsSkinSpeedButton4Click();
    void sbtOptionClick();
    void sbtHelpClick();

private:
    void drawWindows();
    void handToTarget(const QString &command);

    zq::Db &m_db;
    zq::Db &m_oem;
    const zq::Clock &m_clock;
    std::unique_ptr<zq::monitor::MonitorBoard> m_board;
    QWidget *m_windowsPanel;
    QList<TFrmTable *> m_tables;
    QList<QPushButton *> m_pending;
    int m_target = 0;
    QString m_refreshError;   // what the last refresh said, while the message line shows it
};

} // namespace zq::cookboard
