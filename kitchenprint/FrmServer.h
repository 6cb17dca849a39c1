#pragma once
#include "PrintServer.h"

#include <QDate>

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;

namespace zq {
class Clock;
class Db;
} // namespace zq

namespace zq::kitchenprint {

class QueueListModel;
class SpoolerWatch;
class TicketPrinter;

// "打印服务器": the print server's main window. It usually sits hidden in the
// notification area; its timers drive the job cycle and the time-out cycle.
class TFrmServer : public QMainWindow {
    Q_OBJECT
public:
    TFrmServer(zq::Db &db, const zq::Clock &clock, SpoolerWatch &spooler, TicketPrinter &printer,
               QWidget *parent = nullptr);
    ~TFrmServer() override;

    PrintServer &server() { return *m_server; }

    bool ClosePermitted = false;
    QString DatabaseName = QStringLiteral("VaskDB101");
    QString ProgramFolder;
    bool NetEdition = false;
    QString Title;

    // Start-up; false when the program must end (no database).
    bool FormShow();
    bool ConnectDatabase();
    void LoadPrintSettings();
    bool ConfirmAdministrator();
    void LogError(const QString &text);
    void ApplicationEvents1Exception(const QString &text);
    // Reads the four lists afresh (the done list from today's or the newest
    // printed jobs on).
    void ReopenQueueViews();
    // After a cycle: reads again only the lists whose jobs have changed, and adds
    // newly printed jobs to the end of the done list.
    void RefreshQueueViews();
    // How many printed jobs the done list holds at least and, unless earlier
    // ones are asked for, at most (it is cut back to that when it has grown by
    // a page); and how many each 显示更早 adds.
    static constexpr int DoneListAtLeast = 300;
    static constexpr int DoneListAtMost = 3000;
    static constexpr int DoneListPage = 300;
    bool isPaused() const;

    // Replaced by the program: let go of the single-instance lock before the
    // restart after a fatal error.
    std::function<void()> releaseInstance;
    // Whether the desktop shows a notification area (tests replace it).
    static std::function<bool()> notificationAreaAvailable;
    // Closing hides the window only where its icon can bring it back.
    bool hidesInNotificationArea() const;

    QToolButton *bsSkinSpeedButton2;   // 打印机设置
    QToolButton *bsSkinSpeedButton3;   // 打印策略
    QToolButton *bsSkinSpeedButton5;   // 刷新打印队列
    QToolButton *bsSkinSpeedButton4;   // 刷新打印机状态
    QToolButton *bsSkinSpeedButton6;   // 格式设计
    QToolButton *bsSkinSpeedButton7;   // 打印预览
    QToolButton *bsSkinSpeedButton1;   // 关闭 (hide)
    QListWidget *ListView1;            // the printer list
    QPushButton *sbtStop;              // 暂停打印任务 / 继续打印任务
    QTabWidget *bsSkinPageControl1;
    QTableView *grdQueue;              // 【打印队列】
    QTableView *grdError;              // 【出错列表】
    QTableView *grdDone;               // 【完成列表】
    QTableView *grdPrinting;           // 【正在打印】
    QPushButton *btnShowEarlier;       // 显示更早: older printed jobs into the done list
    QLabel *bsSkinStatusPanel1;        // clock
    QLabel *bsSkinStatusPanel2;        // company
    QLabel *bsSkinStatusPanel3;        // database kind
    QProgressBar *bsSkinGauge1;
    QAction *N15;                      // 设置(&S)...
    QAction *N16;                      // 刷新(&R)...
    QAction *N8;                       // 关闭(&Close)...
    QAction *N9;                       // 帮助文档(&H)
    QAction *N10;                      // 官方网站(&W)
    QAction *A1;                       // 关于我们(&A)
    QSystemTrayIcon *bsTrayIcon1 = nullptr;   // where the platform has a notification area
    QTimer *Timer1;                    // clock
    QTimer *Timer2;                    // job cycle
    QTimer *Timer3;                    // time-out cycle

public slots:
    void N15Click();
    void N8Click();
    void N9Click();
    void N10Click();
    void A1Click();
    void sbtStopClick();
    void bsSkinSpeedButton1Click();
    void bsTrayIcon1DblClick();
    void bsSkinSpeedButton2Click();
    void bsSkinSpeedButton3Click();
    void bsSkinSpeedButton4Click();
    void bsSkinSpeedButton5Click();
    void bsSkinSpeedButton6Click();
    void bsSkinSpeedButton7Click();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void btnShowEarlierClick();

protected:
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void guarded(const std::function<void()> &work);
    void putAway();
    void stopCycles();
    void startCycles();
    void showPrinters();
    void designOrPreview(bool preview);
    zq::Db &liveDatabase();

    zq::Db &m_db;
    const zq::Clock &m_clock;
    std::unique_ptr<PrintServer> m_server;
    std::unique_ptr<zq::Db> m_liveDb;   // VaskDB101 for the gate while learning
    bool reloadList(int list);
    bool reloadDone();
    bool refreshDone(const QueueMarker::State &done);

    QueueListModel *m_views[4] = {};
    // The done list: printed jobs from this id on, chosen on this day.
    qint64 m_doneFrom = 0;
    QDate m_doneDay;
    int m_doneMost = DoneListAtMost;
    QueueMarker m_marker;   // what the lists were read at
    bool m_markerKnown = false;
    QList<QPair<QString, int>> m_shownPrinters;
    QString m_http;
    bool m_started = false;
};

} // namespace zq::kitchenprint
