/*
 * Main window of the print server, which drives PrintServer from timers and shows its printers and
 * four job lists. FormShow connects the database, loads the intervals and starts the timers;
 * Timer2 runs the job cycle, Timer3 the timeout check, and both then refresh the lists. A refresh
 * compares a new QueueMarker with m_marker and reads again just the lists whose part changed, so
 * m_marker, m_doneFrom and the list models must stay in step. The dialogs behind the administrator
 * check run with both timers stopped. Closing the window merely puts it away unless ClosePermitted
 * is set.
 */
#include "FrmServer.h"
#include "AdminGate.h"
#include "AppPaths.h"
#include "Clock.h"
#include "DM.h"
#include "DataSet.h"
#include "DatabaseOpener.h"
#include "Dates.h"
#include "Db.h"
#include "ErrorLog.h"
#include "FrmAbout.h"
#include "FrmLinkDB.h"
#include "FrmPrintCL.h"
#include "FrmPrintSet.h"
#include "KitchenDialogs.h"
#include "KitchenTemplates.h"
#include "Launcher.h"
#include "Messenger.h"
#include "QueueListModel.h"
#include "Registry.h"
#include "Report.h"
#include "ServerBranding.h"
#include "TicketPrinter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

using zq::core::Messenger;

namespace zq::kitchenprint {

namespace {

// Green stands for ready, red for failing and amber for any other mark. The same picture serves
// the printer list and the notification icon.
QIcon markIcon(PrinterMark mark)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(mark == PrinterMark::Ready ? QColor(0x2e, 0xa0, 0x43)
               : mark == PrinterMark::Failing ? QColor(0xd0, 0x30, 0x30)
                                              : QColor(0xe0, 0xa0, 0x20));
    p.drawRoundedRect(2, 8, 28, 18, 3, 3);
    return QIcon(pm);
}

const QStringList kQueueHeaders = {QStringLiteral("打印机"), QStringLiteral("入厨号"), QStringLiteral("序号"),
                                   QStringLiteral("房台号"), QStringLiteral("出品名称"), QStringLiteral("单位"),
                                   QStringLiteral("数量"), QStringLiteral("下单时间"), QStringLiteral("附注"),
                                   QStringLiteral("品注"), QStringLiteral("单注")};

} // namespace

// Sets up widgets, connections and the PrintServer callbacks, but opens no database and starts no
// timer. FormShow has to follow before anything is printed.
TFrmServer::TFrmServer(zq::Db &db, const zq::Clock &clock, SpoolerWatch &spooler, TicketPrinter &printer,
                       QWidget *parent)
    : QMainWindow(parent), m_db(db), m_clock(clock),
      m_server(std::make_unique<PrintServer>(db, clock, spooler, printer))
{
    setObjectName(QStringLiteral("FrmServer"));
    setWindowTitle(QStringLiteral("打印服务器"));
    ProgramFolder = zq::appDir();

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("bsSkinToolBar1"));
    addToolBar(tools);
    auto tool = [this, tools](const QString &text, const char *name) {
        auto *b = new QToolButton(tools);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        tools->addWidget(b);
        return b;
    };
    bsSkinSpeedButton2 = tool(QStringLiteral("打印机设置"), "bsSkinSpeedButton2");
    bsSkinSpeedButton3 = tool(QStringLiteral("打印策略"), "bsSkinSpeedButton3");
    bsSkinSpeedButton5 = tool(QStringLiteral("刷新打印队列"), "bsSkinSpeedButton5");
    bsSkinSpeedButton4 = tool(QStringLiteral("刷新打印机状态"), "bsSkinSpeedButton4");
    bsSkinSpeedButton6 = tool(QStringLiteral("格式设计"), "bsSkinSpeedButton6");
    bsSkinSpeedButton7 = tool(QStringLiteral("打印预览"), "bsSkinSpeedButton7");
    bsSkinSpeedButton1 = tool(QStringLiteral("关闭"), "bsSkinSpeedButton1");

    auto *central = new QWidget(this);
    auto *printers = new QGroupBox(QStringLiteral("打印机列表"), central);
    ListView1 = new QListWidget(printers);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setViewMode(QListView::IconMode);
    ListView1->setIconSize(QSize(32, 32));
    ListView1->setToolTip(QStringLiteral("连接电脑"));
    sbtStop = new QPushButton(QStringLiteral("暂停打印任务"), printers);
    sbtStop->setObjectName(QStringLiteral("sbtStop"));
    sbtStop->setAutoDefault(false);
    auto *pl = new QVBoxLayout(printers);
    pl->addWidget(ListView1, 1);
    pl->addWidget(sbtStop);

    bsSkinPageControl1 = new QTabWidget(central);
    bsSkinPageControl1->setObjectName(QStringLiteral("bsSkinPageControl1"));
    // The list numbers are fixed here: 0 queued, 1 error, 2 done, 3 printing. m_views, listState
    // and the calls to reloadList use the same numbers, so a change of order has to be made in all
    // of them. The array holds the addresses of the members so that the loop can assign them.
    QTableView **grids[4] = {&grdQueue, &grdError, &grdDone, &grdPrinting};
    const char *gridNames[4] = {"grdQueue", "grdError", "grdDone", "grdPrinting"};
    const QStringList tabs = {QStringLiteral("【打印队列】"), QStringLiteral("【出错列表】"),
                              QStringLiteral("【完成列表】"), QStringLiteral("【正在打印】")};
    for (int i = 0; i < 4; ++i) {
        auto *view = new QTableView(bsSkinPageControl1);
        view->setObjectName(QLatin1String(gridNames[i]));
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->verticalHeader()->hide();
        // The printing list shows when a job went to its printer; the error list
        // why each entry is there (the spooler's refusal, a missing printer or template).
        m_views[i] = new QueueListModel(kQueueHeaders, i == 3, i == 1, this);
        view->setModel(m_views[i]);
        *grids[i] = view;
        if (i != 2) {
            bsSkinPageControl1->addTab(view, tabs.at(i));
            continue;
        }
        // The done list holds today's printed jobs; older ones a page at a time.
        auto *page = new QWidget(bsSkinPageControl1);
        btnShowEarlier = new QPushButton(QStringLiteral("显示更早"), page);
        btnShowEarlier->setObjectName(QStringLiteral("btnShowEarlier"));
        btnShowEarlier->setAutoDefault(false);
        btnShowEarlier->setToolTip(QStringLiteral("再显示%1条更早的已打印任务").arg(DoneListPage));
        // Stays disabled until reloadDone has found printed jobs older than the start of the list.
        btnShowEarlier->setEnabled(false);
        view->setParent(page);
        auto *pv = new QVBoxLayout(page);
        pv->setContentsMargins(0, 0, 0, 0);
        pv->addWidget(view, 1);
        auto *bar = new QHBoxLayout;
        bar->addStretch(1);
        bar->addWidget(btnShowEarlier);
        pv->addLayout(bar);
        bsSkinPageControl1->addTab(page, tabs.at(i));
    }
    auto *h = new QHBoxLayout(central);
    h->addWidget(printers);
    h->addWidget(bsSkinPageControl1, 3);
    setCentralWidget(central);

    bsSkinStatusPanel1 = new QLabel(this);
    bsSkinStatusPanel1->setObjectName(QStringLiteral("bsSkinStatusPanel1"));
    bsSkinStatusPanel2 = new QLabel(this);
    bsSkinStatusPanel2->setObjectName(QStringLiteral("bsSkinStatusPanel2"));
    bsSkinStatusPanel3 = new QLabel(this);
    bsSkinStatusPanel3->setObjectName(QStringLiteral("bsSkinStatusPanel3"));
    bsSkinGauge1 = new QProgressBar(this);
    bsSkinGauge1->setObjectName(QStringLiteral("bsSkinGauge1"));
    statusBar()->addWidget(bsSkinStatusPanel1);
    statusBar()->addWidget(bsSkinStatusPanel3);
    statusBar()->addWidget(bsSkinStatusPanel2, 1);
    statusBar()->addPermanentWidget(bsSkinGauge1);

    auto *system = menuBar()->addMenu(QStringLiteral("系统(&S)"));
    N15 = system->addAction(QStringLiteral("设置(&S)..."));
    N15->setObjectName(QStringLiteral("N15"));
    N16 = system->addAction(QStringLiteral("刷新(&R)..."));
    N16->setObjectName(QStringLiteral("N16"));
    N8 = system->addAction(QStringLiteral("关闭(&Close)..."));
    N8->setObjectName(QStringLiteral("N8"));
    auto *about = menuBar()->addMenu(QStringLiteral("关于(&A)"));
    N9 = about->addAction(QStringLiteral("帮助文档(&H)"));
    N9->setObjectName(QStringLiteral("N9"));
    N10 = about->addAction(QStringLiteral("官方网站(&W)"));
    N10->setObjectName(QStringLiteral("N10"));
    A1 = about->addAction(QStringLiteral("关于我们(&A)"));
    A1->setObjectName(QStringLiteral("A1"));

    // Without a notification area no icon is created, and hidesInNotificationArea tests the
    // pointer for that before the window is hidden.
    if (notificationAreaAvailable()) {
        bsTrayIcon1 = new QSystemTrayIcon(markIcon(PrinterMark::Ready), this);
        bsTrayIcon1->setObjectName(QStringLiteral("bsTrayIcon1"));
        bsTrayIcon1->setToolTip(QStringLiteral("打印服务器"));
        connect(bsTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger)
                bsTrayIcon1DblClick();
        });
        bsTrayIcon1->show();
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // Timer2 and Timer3 get their intervals in LoadPrintSettings. Started before that they would
    // run with an interval of 0 and fire on every pass of the event loop.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));

    connect(bsSkinSpeedButton1, &QToolButton::clicked, this, &TFrmServer::bsSkinSpeedButton1Click);
    connect(bsSkinSpeedButton2, &QToolButton::clicked, this, &TFrmServer::bsSkinSpeedButton2Click);
    connect(bsSkinSpeedButton3, &QToolButton::clicked, this, &TFrmServer::bsSkinSpeedButton3Click);
    connect(bsSkinSpeedButton4, &QToolButton::clicked, this, &TFrmServer::bsSkinSpeedButton4Click);
    connect(bsSkinSpeedButton5, &QToolButton::clicked, this, &TFrmServer::bsSkinSpeedButton5Click);
    connect(bsSkinSpeedButton6, &QToolButton::clicked, this, &TFrmServer::bsSkinSpeedButton6Click);
    connect(bsSkinSpeedButton7, &QToolButton::clicked, this, &TFrmServer::bsSkinSpeedButton7Click);
    connect(sbtStop, &QPushButton::clicked, this, &TFrmServer::sbtStopClick);
    connect(btnShowEarlier, &QPushButton::clicked, this, &TFrmServer::btnShowEarlierClick);
    connect(N15, &QAction::triggered, this, &TFrmServer::N15Click);
    connect(N16, &QAction::triggered, this, &TFrmServer::bsSkinSpeedButton4Click);
    connect(N8, &QAction::triggered, this, &TFrmServer::N8Click);
    connect(N9, &QAction::triggered, this, &TFrmServer::N9Click);
    connect(N10, &QAction::triggered, this, &TFrmServer::N10Click);
    connect(A1, &QAction::triggered, this, &TFrmServer::A1Click);
    connect(Timer1, &QTimer::timeout, this, &TFrmServer::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TFrmServer::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TFrmServer::Timer3Timer);

    PrintServer &s = *m_server;
    // Lets the window repaint and answer clicks while PrintServer works. It also means that timers
    // and buttons can fire in the middle of a pass, which is why Timer3Timer asks passRunning
    // before it refreshes.
    s.processEvents = [] { QCoreApplication::processEvents(); };
    // Step and error messages open a box only when the debug.txt marker is set, since a box waits
    // for somebody to answer it.
    s.stepMessage = [](const QString &text) {
        if (zq::hasMarker(QStringLiteral("debug.txt")))
            Messenger::current().info(text);
    };
    s.errorReported = [](const QString &text) {
        if (zq::hasMarker(QStringLiteral("debug.txt")))
            Messenger::current().error(text);
    };
    s.progress = [this](int done, int total) {
        // A maximum of 0 would turn the bar into a moving busy display. With a total of 0 it
        // becomes 1, so the bar just stays empty.
        bsSkinGauge1->setMaximum(std::max(1, total));
        bsSkinGauge1->setValue(done);
    };
    // Lets PrintServer hold back the job timer and release it again. Starting begins a full
    // interval anew, so the next cycle doesn't follow at once.
    s.jobTimerControl = [this](bool run) {
        if (run)
            Timer2->start();
        else
            Timer2->stop();
    };
    s.timeoutTimerControl = [this](bool run) {
        if (run)
            Timer3->start();
        else
            Timer3->stop();
    };
}

TFrmServer::~TFrmServer() = default;

// Held as a replaceable function and asked again at each hide, not just at start, because the
// notification area can disappear while the program runs.
std::function<bool()> TFrmServer::notificationAreaAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

bool TFrmServer::isPaused() const
{
    return m_server->paused;
}

// Does its work on the first call only and returns false when no database could be opened. The
// order matters: the settings and lists are loaded over the connection, and the timers need the
// settings.
bool TFrmServer::FormShow()
{
    if (m_started)
        return true;
    // Set before the work begins, because ConnectDatabase can run a dialog with its own event
    // loop, and a second call from there must not start everything again.
    m_started = true;
    DatabaseName = QStringLiteral("VaskDB101");
    ProgramFolder = zq::appDir();
    NetEdition = zq::hasMarker(QStringLiteral("net"));
    if (!ConnectDatabase())
        return false;

    ServerBranding brand;
    // Without the data module or its branding record the title from the constructor stays, and
    // N10Click has no address from here to open.
    if (zq::core::DM && readServerBranding(zq::core::DM->OEMCon, &brand)) {
        Title = brand.title;
        setWindowTitle(Title + QStringLiteral(" ver:") + brand.version);
        bsSkinStatusPanel2->setText(brand.company);
        m_http = brand.http;
    }
    LoadPrintSettings();
    ReopenQueueViews();
    if (zq::hasMarker(QStringLiteral("sample")))
        setWindowTitle(windowTitle() + QStringLiteral("-[学习帐套]"));
    // Reads the printer states and shows them right away, so the printer list isn't empty until
    // the first job cycle.
    bsSkinSpeedButton4Click();
    Timer1->start();
    // Called once by hand, as the timer itself would leave the clock blank for its first second.
    Timer1Timer();
    return true;
}

// Picks the learning or the live database by the sample marker, then connects over the network or
// to a standalone database. A connection that is already open is kept. Returns true only with an
// open database, and otherwise the caller stops starting up.
bool TFrmServer::ConnectDatabase()
{
    const bool sample = zq::hasMarker(QStringLiteral("sample"));
    bsSkinStatusPanel3->setText(sample ? QStringLiteral("学习帐套") : QStringLiteral("正式帐套"));
    if (m_db.isOpen())
        return true;
    const QString name = sample ? zq::core::DatabaseOpener::sampleName() : zq::core::DatabaseOpener::liveName();
    if (NetEdition) {
        QString error;
        const QString server = zq::Registry::read(QStringLiteral("DBServer"));
        // With no server stored the network attempt is skipped and the link dialog opens directly.
        // The dialog also follows a failed attempt, so that other connection data can be entered.
        if (!server.isEmpty()
            && zq::core::DatabaseOpener::openNetwork(m_db, server, zq::Registry::read(QStringLiteral("DBUser")),
                                                     zq::Registry::readSecret(QStringLiteral("DBPWD")), name, &error))
            return true;
        // A schema refusal ends here without the dialog, because the server was reached and other
        // login data would not change its schema.
        if (zq::core::DatabaseOpener::isSchemaRefusal(error)) {
            Messenger::current().error(error);
            return false;
        }
        TFrmLinkDB dlg(m_db, this);
        dlg.exec();
        return dlg.Linked && m_db.isOpen();
    }
    QString error;
    // The database is opened only if attaching succeeded; the second call is skipped otherwise.
    if (!zq::core::DatabaseOpener::attachStandalone(ProgramFolder, &error)
        || !zq::core::DatabaseOpener::openStandalone(m_db, ProgramFolder, name)) {
        const QString why = m_db.lastError();
        Messenger::current().error(zq::core::DatabaseOpener::isSchemaRefusal(why)
                                       ? why
                                       : QStringLiteral("无法连接数据库，请向启动软件后台或服务器！"));
        return false;
    }
    return true;
}

zq::Db &TFrmServer::liveDatabase()
{
    // The gate checks the operators of the live database, also while learning.
    if (!zq::hasMarker(QStringLiteral("sample")))
        return m_db;
    // The second connection is made on first need and kept for later checks; one that has been
    // closed is replaced. The window owns it, so the returned reference is good only as long as
    // the window lives and no replacement is made.
    if (!m_liveDb || !m_liveDb->isOpen()) {
        m_liveDb = std::make_unique<zq::Db>();
        QString error;
        if (NetEdition)
            zq::core::DatabaseOpener::openNetwork(*m_liveDb, zq::Registry::read(QStringLiteral("DBServer")),
                                                  zq::Registry::read(QStringLiteral("DBUser")),
                                                  zq::Registry::readSecret(QStringLiteral("DBPWD")),
                                                  zq::core::DatabaseOpener::liveName(), &error);
        else
            zq::core::DatabaseOpener::openStandalone(*m_liveDb, ProgramFolder, zq::core::DatabaseOpener::liveName());
    }
    return *m_liveDb;
}

// The settings hold seconds and the timers need milliseconds: 5 becomes 5000. This also runs when
// the settings dialog saves, so new intervals apply without a restart. Both timers are running
// when it returns.
void TFrmServer::LoadPrintSettings()
{
    m_server->settings.load();
    Timer3->stop();
    Timer3->setInterval(m_server->settings.timeoutValue * 1000);
    Timer3->start();
    Timer2->stop();
    Timer2->setInterval(m_server->settings.refreshSeconds * 1000);
    Timer2->start();
}

bool TFrmServer::ConfirmAdministrator()
{
    TFrmUser gate(liveDatabase(), m_clock, this);
    gate.exec();
    return gate.Confirmed;
}

void TFrmServer::LogError(const QString &text)
{
    m_server->LogError(text);
}

// Logs the text and shows it only with the debug.txt marker. A text containing 000000 ends this
// program: the instance is released first, then Galleyjet is started, then the window closes.
void TFrmServer::ApplicationEvents1Exception(const QString &text)
{
    if (zq::hasMarker(QStringLiteral("debug.txt")))
        Messenger::current().error(text);
    zq::ErrorLog::append(QStringLiteral("PGalleyjetLog"), text, m_clock.now());
    if (text.contains(QLatin1String("000000"))) {
        if (releaseInstance)
            releaseInstance();
        zq::Launcher::startProgram(QStringLiteral("Galleyjet"));
        // Needed before close, as closeEvent would otherwise refuse and just put the window away.
        ClosePermitted = true;
        close();
        QCoreApplication::exit(0);
    }
}

// Runs the work of a handler and keeps a standard exception from leaving it, since Qt's event loop
// does not support exceptions passing through. What followed the throw inside the work is skipped,
// so steps that must happen in any case, such as starting a timer again, belong after the guarded
// call.
void TFrmServer::guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        ApplicationEvents1Exception(QString::fromLocal8Bit(e.what()));
    }
}

namespace {

// Turns a list number into its job state. The number must be from 0 to 3, as it is used as an
// index without a check.
int listState(int list)
{
    static const int states[4] = {JobQueued, JobError, JobDone, JobPrinting};
    return states[list];
}

} // namespace

// On failure the old rows stay on screen and false is returned, which makes the caller clear
// m_markerKnown and so has the next refresh read everything again.
bool TFrmServer::reloadList(int list)
{
    QList<QueueRow> rows;
    if (!m_server->queueView(listState(list), &rows)) {
        LogError(m_db.lastError());
        return false;
    }
    m_views[list]->setRows(rows);
    return true;
}

// Reads the printed jobs from id m_doneFrom on and decides whether earlier ones can be offered.
// With m_doneFrom at 0 nothing lies before the list. If the question for older jobs fails, the
// button is disabled, but the list itself counts as read.
bool TFrmServer::reloadDone()
{
    QList<QueueRow> rows;
    if (!m_server->doneView(m_doneFrom, &rows)) {
        LogError(m_db.lastError());
        return false;
    }
    m_views[2]->setRows(rows);
    bool older = false;
    if (m_doneFrom > 0) {
        const auto before = m_server->hasDoneBefore(m_doneFrom);
        if (!before)
            LogError(m_db.lastError());
        older = before.value_or(false);
    }
    btnShowEarlier->setEnabled(older);
    return true;
}

bool TFrmServer::refreshDone(const QueueMarker::State &done)
{
    // Jobs printed since are added at the end; anything else (a job gone, the
    // queue emptied by the day opening) reads the list again.
    const int shown = m_views[2]->rowCount();
    // If the list starts at id 100 and its last row is 120, reading goes on at 121; an empty list
    // is read from 100.
    const qint64 after = shown == 0 ? m_doneFrom : std::max(m_doneFrom, m_views[2]->lastId() + 1);
    QList<QueueRow> added;
    if (!m_server->doneView(after, &added)) {
        LogError(m_db.lastError());
        return false;
    }
    // Appending is right only if the result matches the marker. With 20 rows shown and 2 added, a
    // count of 22 and an equal last id fit. Had one old job gone, the count would be 21 and the
    // list is read in full. With nothing added the count alone decides.
    if (shown + added.size() == done.count && (added.isEmpty() || added.last().id == done.maxId)) {
        m_views[2]->appendRows(added);
        return true;
    }
    return reloadDone();
}

// Reads all lists afresh and sets a new start for the done list, which also drops the earlier
// pages opened with btnShowEarlier.
void TFrmServer::ReopenQueueViews()
{
    // Cleared first, so that an exception on the way leaves the marker unknown and the next
    // refresh starts over.
    m_markerKnown = false;
    const QDateTime now = m_clock.now();
    const auto from = m_server->doneListStart(dates::startOfDay(now.date()), DoneListAtLeast, DoneListAtMost);
    if (!from) {
        LogError(m_db.lastError());
    } else {
        m_doneFrom = *from;
        m_doneDay = now.date();
        m_doneMost = DoneListAtMost;
    }
    // The marker is read before the lists: what changes after it shows in the next refresh.
    QueueMarker marker;
    const bool known = m_server->queueMarker(m_doneFrom, &marker);
    if (!known)
        LogError(m_db.lastError());
    bool ok = known && from;
    for (int i : {0, 1, 3})
        ok = reloadList(i) && ok;
    ok = reloadDone() && ok;
    m_marker = marker;
    m_markerKnown = ok;
}

// Brings the lists up to date at the lowest cost: an unchanged marker reads no list at all. An
// unknown marker or a new day leads to a full reopening, since the done list starts from the
// current day.
void TFrmServer::RefreshQueueViews()
{
    if (!m_markerKnown || m_clock.now().date() != m_doneDay) {
        ReopenQueueViews();
        return;
    }
    QueueMarker marker;
    // If the marker can't be read, the lists and the old marker stay as they are, and the next
    // timer tick tries again.
    if (!m_server->queueMarker(m_doneFrom, &marker)) {
        LogError(m_db.lastError());
        return;
    }
    if (marker == m_marker)
        return;
    // The list may outgrow its limit by one page before it is cut. With a limit of 300 and a page
    // of 100, it is reopened at 401 jobs and not at 301.
    if (marker.done.count > m_doneMost + DoneListPage) {
        // A day busier than the list holds: start again from the newest, a page
        // at a time rather than every cycle.
        ReopenQueueViews();
        return;
    }
    bool ok = true;
    if (marker.queued != m_marker.queued)
        ok = reloadList(0) && ok;
    // The error list is the one that depends on three parts of the marker; a new notice or failure
    // changes it even when the error jobs stay the same.
    if (marker.error != m_marker.error || marker.notices != m_marker.notices || marker.failures != m_marker.failures)
        ok = reloadList(1) && ok;
    if (marker.printing != m_marker.printing)
        ok = reloadList(3) && ok;
    if (marker.done != m_marker.done)
        ok = refreshDone(marker.done) && ok;
    // The new marker is kept even if a list failed to load. m_markerKnown is then false, so the
    // next refresh ignores the marker and reads all lists.
    m_marker = marker;
    m_markerKnown = ok;
}

// Moves the start of the done list back by a page. At 0 or below there is nothing earlier to show.
void TFrmServer::btnShowEarlierClick()
{
    if (m_doneFrom <= 0)
        return;
    guarded([this] {
        const auto from = m_server->earlierDoneStart(m_doneFrom, DoneListPage);
        if (!from) {
            LogError(m_db.lastError());
            return;
        }
        m_doneFrom = *from;
        // The limit grows with the list; otherwise RefreshQueueViews could take the added page for
        // an overfull day and cut it off again.
        m_doneMost += DoneListPage;
        QueueMarker marker;
        // The done part of a marker depends on the start id, so the one kept for the old start no
        // longer fits the longer list.
        if (!m_server->queueMarker(m_doneFrom, &marker)) {
            LogError(m_db.lastError());
            m_markerKnown = false;
        }
        // The other lists keep the marker they were read at.
        m_marker.done = marker.done;
        if (!reloadDone())
            m_markerKnown = false;
    });
}

void TFrmServer::showPrinters()
{
    QList<QPair<QString, int>> shown;
    for (const PrinterItem &p : m_server->printers())
        shown.append({p.name, int(p.mark)});
    // Rebuilds the icons only when a name or mark changed, because this runs with every job cycle
    // and clearing the list would lose the selection each time. The count is compared too, in case
    // the widget no longer matches the remembered list.
    if (shown == m_shownPrinters && ListView1->count() == shown.size())
        return;
    m_shownPrinters = shown;
    ListView1->clear();
    for (const PrinterItem &p : m_server->printers())
        new QListWidgetItem(markIcon(p.mark), p.name, ListView1);
}

// A dialog run with exec keeps the event loop going, so without this the timers would go on
// printing and refreshing behind it. Each call needs a matching startCycles on the way out, also
// when the administrator check fails.
void TFrmServer::stopCycles()
{
    Timer2->stop();
    Timer3->stop();
}

void TFrmServer::startCycles()
{
    Timer2->start();
    Timer3->start();
}

// --- handlers -----------------------------------------------------------------------

void TFrmServer::N15Click()
{
    stopCycles();
    if (ConfirmAdministrator()) {
        TFrmSet dlg(this);
        // Applies the new intervals at the moment of saving rather than after the dialog has
        // closed.
        dlg.settingsSaved = [this] { LoadPrintSettings(); };
        dlg.exec();
    }
    startCycles();
}

// The menu item really ends the window, whereas the toolbar button for closing and the window's
// own close button put it away.
void TFrmServer::N8Click()
{
    ClosePermitted = true;
    close();
}

void TFrmServer::N9Click()
{
    zq::Launcher::openDocument(zq::appFile(QStringLiteral("hlp.chm")));
}

void TFrmServer::N10Click()
{
    if (!m_http.isEmpty())
        zq::Launcher::openDocument(m_http);
}

void TFrmServer::A1Click()
{
    TFrmAbout about(this);
    about.exec();
}

// Only the flag and the caption change. The timers keep running, and their handlers leave the
// lists alone while the flag is set.
void TFrmServer::sbtStopClick()
{
    m_server->paused = !m_server->paused;
    sbtStop->setText(m_server->paused ? QStringLiteral("继续打印任务") : QStringLiteral("暂停打印任务"));
}

bool TFrmServer::hidesInNotificationArea() const
{
    return bsTrayIcon1 && notificationAreaAvailable();
}

void TFrmServer::putAway()
{
    // Hidden, the window comes back through its icon; where there is no
    // notification area it is minimised instead, so the server stays in view.
    if (hidesInNotificationArea())
        hide();
    else
        showMinimized();
}

void TFrmServer::bsSkinSpeedButton1Click()
{
    putAway();
}

// showNormal brings the window back both from hidden and from minimised; raising and activating
// then put it in front of other windows.
void TFrmServer::bsTrayIcon1DblClick()
{
    showNormal();
    raise();
    activateWindow();
}

void TFrmServer::bsSkinSpeedButton2Click()
{
    stopCycles();
    if (ConfirmAdministrator()) {
        // The dialog offers the printers PrintServer knows at this moment, so one added to the
        // system later appears after a status refresh has found it.
        QStringList names;
        for (const PrinterItem &p : m_server->printers())
            names << p.name;
        TFrmPrintSet dlg(m_db, names, this);
        dlg.exec();
    }
    startCycles();
}

void TFrmServer::bsSkinSpeedButton3Click()
{
    stopCycles();
    if (ConfirmAdministrator()) {
        TFrmPrintCL dlg(m_db, this);
        dlg.exec();
    }
    startCycles();
}

void TFrmServer::bsSkinSpeedButton4Click()
{
    // Keeps a job cycle from starting during the status refresh. The start below stands outside
    // the guarded work, so the timer also runs again after an exception.
    Timer2->stop();
    guarded([this] {
        m_server->RefreshPrinterStatus();
        showPrinters();
        ReopenQueueViews();
    });
    Timer2->start();
}

void TFrmServer::bsSkinSpeedButton5Click()
{
    guarded([this] {
        m_server->ArrangeKitchenJobs();
        ReopenQueueViews();
    });
}

void TFrmServer::bsSkinSpeedButton6Click()
{
    designOrPreview(false);
}

void TFrmServer::bsSkinSpeedButton7Click()
{
    designOrPreview(true);
}

// Both buttons share the administrator check, the choice of template and the queued jobs used as
// data; they part only at the end, into designer or preview.
void TFrmServer::designOrPreview(bool preview)
{
    stopCycles();
    if (ConfirmAdministrator()) {
        TFrmPrintModal chooser(m_server->settings.grouping, this);
        chooser.exec();
        if (chooser.Confirmed) {
            const QString file = chooser.templateFile();
            // The same variable goes to the designer and to the preview, so a template that uses
            // it finds it in both.
            const QVariantMap vars{{QStringLiteral("ErrorPrint"), QStringLiteral("错误打印机")}};
            const zq::printing::DataSet queue = m_server->queuedJobs();
            if (!preview) {
                KitchenTemplates::forDesign(file);
                showTemplateDesigner(this, file, QStringLiteral("RMDBDataSet1"), queue, vars);
            } else {
                zq::printing::Report report;
                QString error, detail;
                // The user sees the plain error, while the log also gets the detail in brackets.
                if (!KitchenTemplates::load(report, file, &error, &detail)) {
                    Messenger::current().error(error);
                    zq::ErrorLog::append(QStringLiteral("PGalleyjetLog"), QStringLiteral("%1 (%2)").arg(error, detail),
                                         m_clock.now());
                } else {
                    report.setDataSet(QStringLiteral("RMDBDataSet1"), queue);
                    report.setVariable(QStringLiteral("ErrorPrint"), vars.value(QStringLiteral("ErrorPrint")));
                    if (report.prepare())
                        report.showPreview(this, file);
                }
            }
        }
        ListView1->setFocus();
    }
    startCycles();
}

void TFrmServer::Timer1Timer()
{
    bsSkinStatusPanel1->setText(m_clock.now().toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")));
}

// RunJobCycle is called even while paused, so the pause has to be respected inside PrintServer.
// The lists are refreshed after the cycle and therefore show its results.
void TFrmServer::Timer2Timer()
{
    guarded([this] {
        m_server->RunJobCycle();
        if (!m_server->paused) {
            showPrinters();
            RefreshQueueViews();
        }
    });
}

void TFrmServer::Timer3Timer()
{
    guarded([this] {
        m_server->CheckPrintTimeouts();
        // This timer can fire inside a running pass through processEvents. The refresh is then
        // left to Timer2Timer, which does it once the pass is over.
        if (!m_server->paused && !m_server->passRunning())
            RefreshQueueViews();
    });
}

// Closing the window by accident must not stop the printing, so without ClosePermitted the event
// is refused and the window put away.
void TFrmServer::closeEvent(QCloseEvent *e)
{
    if (ClosePermitted) {
        e->accept();
        return;
    }
    e->ignore();
    putAway();
}

void TFrmServer::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // A minimised window goes on to the notification area. The hide is queued so that it runs
    // after the state change has been handled, not in the middle of it.
    if (e->type() == QEvent::WindowStateChange && isMinimized() && hidesInNotificationArea())
        QTimer::singleShot(0, this, &QWidget::hide);
}

} // namespace zq::kitchenprint

#include "moc_FrmServer.cpp"
