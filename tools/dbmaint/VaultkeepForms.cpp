/*
 * Builds and runs the windows of a database maintenance tool: a main window with menus, tray icon
 * and host list, and the dialogs for login, backup, restore, repair, clearing and the learning
 * set. TFrmServer::FormShow checks and opens the database into Con; the dialogs it starts work on
 * that connection, on the paths and names in Site, or on both. The backup, restore, maintenance
 * and learning set commands first ask for an administrator through TFrmUser. Vault does the data
 * work in synchronous calls, reporting steps through callbacks and returning a Result to show.
 * Leaving through exitClick attempts a dated backup before endProgram runs.
 */
#include "VaultkeepForms.h"
#include "AdminGate.h"
#include "AppPaths.h"
#include "Branding.h"
#include "Clock.h"
#include "DatabaseOpener.h"
#include "DbLock.h"
#include "ErrorLog.h"
#include "FrmAbout.h"
#include "FrmBaseLearnAccount.h"
#include "Launcher.h"
#include "LearnSets.h"
#include "Messenger.h"
#include "UpgradeList.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using zq::core::Messenger;
using zq::vault::Outcome;
using zq::vault::Result;
using zq::vault::Vault;

namespace zq::dbmaint {

QString logSection()
{
    return QStringLiteral("VaultkeepCenter");
}

// The time comes from the clock handed in, not straight from the system, so under a fixed clock
// the entries carry that clock's time.
void logError(const zq::Clock &clock, const QString &text)
{
    zq::ErrorLog::append(logSection(), text, clock.now());
}

// 6 May 2024 gives "/ABackUp/052406.cbt" under appDir. The name depends on the day alone, so
// leaving the tool twice on one day names the same file both times.
QString exitBackupFile(const QString &appDir, const QDate &day)
{
    // month, two-digit year, day
    return appDir + QStringLiteral("/ABackUp/") + day.toString(QStringLiteral("MMyydd")) + QStringLiteral(".cbt");
}

namespace {
// The label belongs to parent. Word wrap lets a long hint run onto further lines instead of
// forcing the window wider.
QLabel *wrapped(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// Caption of the maintenance window's message boxes; the other forms here pass no caption.
const QString kTitle = QStringLiteral("提示");
} // namespace

// ---------------------------------------------------------------- TFrmUser

TFrmUser::TFrmUser(zq::Db &db, const zq::Clock &clock, QWidget *parent) : TFrmBase(parent), m_db(db), m_clock(clock)
{
    setObjectName(QStringLiteral("FrmUser"));
    setWindowTitle(QStringLiteral("管理员"));
    edtNumber = new QLineEdit(this);
    edtNumber->setObjectName(QStringLiteral("edtNumber"));
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    btnLogin = makeButton(this, QStringLiteral("btnLogin"), QStringLiteral("登陆"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("编号"), this), 0, 0);
    g->addWidget(edtNumber, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("口令"), this), 1, 0);
    g->addWidget(edtPassword, 1, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(btnLogin);
    b->addWidget(btnClose);
    g->addLayout(b, 2, 0, 1, 2);
    // Enter in the number moves on (the base form does); in the password it logs in.
    connect(edtPassword, &QLineEdit::returnPressed, this, &TFrmUser::btnLoginClick);
    connect(btnLogin, &QPushButton::clicked, this, &TFrmUser::btnLoginClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Empty fields and a closed database are turned away before AdminGate is asked. Apart from Ok,
// every outcome shows a message and leaves the dialog open for another try.
void TFrmUser::btnLoginClick()
{
    if (edtNumber->text().isEmpty()) {
        Messenger::current().info(QStringLiteral("请输入操作员编号"));
        return;
    }
    if (edtPassword->text().isEmpty()) {
        Messenger::current().info(QStringLiteral("请输入操作员口令"));
        return;
    }
    if (!m_db.isOpen()) {
        Messenger::current().error(QStringLiteral("无法连接数据库！"));
        return;
    }
    const auto r = zq::core::AdminGate::check(m_db, edtNumber->text(), edtPassword->text(), m_clock);
    switch (r.outcome) {
    case zq::core::AdminGate::Outcome::Ok:
        // gate() reads this flag and not the return value of exec(), so this is the one place here
        // that lets a caller through. Closing the dialog without a successful check leaves it
        // untouched.
        Confirmed = true;
        accept();
        return;
    case zq::core::AdminGate::Outcome::DbError:
        Messenger::current().error(zq::core::AdminGate::text(r));
        return;
    case zq::core::AdminGate::Outcome::Locked:
        Messenger::current().info(zq::core::AdminGate::text(r));
        return;
    // One text covers a wrong number, a wrong password and an operator outside the administrators,
    // so the answer does not tell which of them it was.
    default:
        Messenger::current().info(QStringLiteral("操作员编号\\口令出错，或你不是管理员组！"));
        return;
    }
}

// ---------------------------------------------------------------- TFrmBackUp

TFrmBackUp::TFrmBackUp(const zq::vault::Site &site, QWidget *parent) : TFrmBase(parent), m_site(site)
{
    setObjectName(QStringLiteral("FrmBackUp"));
    setWindowTitle(QStringLiteral("数据备份"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("文件"), this));
    edtFile = new QLineEdit(this);
    edtFile->setObjectName(QStringLiteral("edtFile"));
    row->addWidget(edtFile, 1);
    btnFile = makeButton(this, QStringLiteral("btnFile"), QStringLiteral("..."));
    row->addWidget(btnFile);
    layout->addLayout(row);
    lblHint = wrapped(this, QStringLiteral("建议：应该在每天营业结束后备份一次数据！"));
    lblHint->setObjectName(QStringLiteral("lblHint"));
    layout->addWidget(lblHint);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // Stays hidden until progress() gets its first step, and is hidden again after each run.
    ProgressBar1->setVisible(false);
    layout->addWidget(ProgressBar1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btnAction = makeButton(this, QStringLiteral("btnAction"), QStringLiteral("备份数据"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    bottom->addWidget(btnAction);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    // Virtual slots: the restore window's own run through the same connections.
    connect(btnFile, &QPushButton::clicked, this, [this] { btnFileClick(); });
    connect(btnAction, &QPushButton::clicked, this, [this] { btnActionClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Makes the callback that both backup and restore hand to Vault. It captures this form, so it must
// not be called once the form is gone.
zq::vault::Progress TFrmBackUp::progress()
{
    return [this](int done, int total) {
        ProgressBar1->setVisible(true);
        ProgressBar1->setMaximum(total);
        ProgressBar1->setValue(done);
        // The work holds the GUI thread, so events are run here to keep the window painted. User
        // input is left out, otherwise a click could close the form or start something else in the
        // middle of the run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

// Only picks the name; nothing is written until btnActionClick. Cancelling the dialog gives an
// empty string and keeps the name already in the field.
void TFrmBackUp::btnFileClick()
{
    const QString folder = m_site.appDir + QStringLiteral("/BackUp");
    // The save dialog is to open in this folder, which may not exist yet; mkpath does nothing when
    // it does.
    QDir().mkpath(folder);
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("数据备份"), folder, QStringLiteral("cbt file (*.cbt)"));
    if (!f.isEmpty())
        edtFile->setText(Vault::withExtension(f));
}

void TFrmBackUp::btnActionClick()
{
    if (edtFile->text().trimmed().isEmpty()) {
        Messenger::current().info(QStringLiteral("请选择备份文件文件名"));
        return;
    }
    // The name can also be typed by hand, past the chooser, so the extension is settled again
    // here. The result goes back into the field to show the name really used.
    const QString file = Vault::withExtension(edtFile->text().trimmed());
    edtFile->setText(file);
    btnAction->setEnabled(false);
    // Override cursors stack up in Qt: each one set needs exactly one restore, and it is restored
    // before the message box so that the box does not show a wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // One backup per file: the dialog asked before an existing file is chosen.
    const Result r = Vault(m_site).backup(file, true, progress());
    QApplication::restoreOverrideCursor();
    ProgressBar1->setVisible(false);
    btnAction->setEnabled(true);
    if (r.ok())
        Messenger::current().info(QStringLiteral("备份成功！"));
    else
        Messenger::current().error(QStringLiteral("备份失败！") + QLatin1Char('\n') + zq::vault::texts::describe(r));
}

// ---------------------------------------------------------------- TFrmReStroe

TFrmReStroe::TFrmReStroe(const zq::vault::Site &site, zq::Db *live, QWidget *parent)
    : TFrmBackUp(site, parent), m_live(live)
{
    // The base constructor has already built and connected the widgets, so only names and texts
    // change here. The action button keeps the object name "btnAction" in both windows.
    setObjectName(QStringLiteral("FrmReStroe"));
    setWindowTitle(QStringLiteral("数据恢复"));
    lblHint->setText(QStringLiteral("注意：恢复数据请确认备份文件，是不可逆操作！"));
    btnAction->setText(QStringLiteral("恢复数据"));
}

void TFrmReStroe::btnFileClick()
{
    const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("数据恢复"), m_site.appDir + QStringLiteral("/BackUp"),
                                                   QStringLiteral("cbt file (*.cbt)"));
    // Unlike in the backup window the path is taken as it is, because an open dialog returns a
    // file that exists.
    if (!f.isEmpty())
        edtFile->setText(f);
}

// Runs in the order name, confirmation, restore. Declining the question returns before anything is
// disabled or changed.
void TFrmReStroe::btnActionClick()
{
    const QString file = edtFile->text().trimmed();
    if (file.isEmpty()) {
        Messenger::current().info(QStringLiteral("请选择备份文件文件名"));
        return;
    }
    if (!Messenger::current().confirm(QStringLiteral("确信要恢复数据吗？此操作是不可逆操作？")))
        return;
    btnAction->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The live connection goes along with the file, since the database to be replaced may be the
    // one this program has open.
    const Result r = Vault(m_site).restore(file, m_live, progress());
    QApplication::restoreOverrideCursor();
    ProgressBar1->setVisible(false);
    btnAction->setEnabled(true);
    if (r.ok())
        Messenger::current().info(QStringLiteral("恢复成功！"));
    else
        Messenger::current().error(QStringLiteral("恢复失败！") + QLatin1Char('\n') + zq::vault::texts::describe(r));
}

// ---------------------------------------------------------------- TFrmDataUpgrade

TFrmDataUpgrade::TFrmDataUpgrade(const zq::vault::Site &site, zq::Db &live, const zq::Clock &clock,
                                 std::function<bool(QWidget *)> gate, QWidget *parent)
    : TFrmBase(parent), m_site(site), m_live(live), m_clock(clock), m_gate(std::move(gate))
{
    setObjectName(QStringLiteral("FrmDataUpgrade"));
    setWindowTitle(QStringLiteral("数据维护"));
    // The default only tells the event loops to return; exit() itself comes back, so code after a
    // call to endProgram still runs. The owner may put another function here, as maintClick does.
    endProgram = [] { QCoreApplication::exit(0); };
    auto *layout = new QVBoxLayout(this);
    bsSkinPageControl1 = new QTabWidget(this);
    bsSkinPageControl1->setObjectName(QStringLiteral("bsSkinPageControl1"));
    layout->addWidget(bsSkinPageControl1, 1);

    // The pages are made without a parent; addTab hands each of them to the tab widget, which then
    // owns it.
    auto *t1 = new QWidget;
    auto *p1 = new QVBoxLayout(t1);
    p1->addWidget(wrapped(t1, QStringLiteral("修复数据是对数据进行升级或更新")));
    lblTable = new QLabel(t1);
    lblTable->setObjectName(QStringLiteral("lblTable"));
    p1->addWidget(lblTable);
    ProgressBar1 = new QProgressBar(t1);
    ProgressBar2 = new QProgressBar(t1);
    p1->addWidget(ProgressBar1);
    p1->addWidget(ProgressBar2);
    p1->addStretch();
    btnRepair = makeButton(t1, QStringLiteral("btnRepair"), QStringLiteral("修复"));
    p1->addWidget(btnRepair, 0, Qt::AlignRight);
    bsSkinPageControl1->addTab(t1, QStringLiteral("【修复数据】"));

    auto *t2 = new QWidget;
    auto *p2 = new QVBoxLayout(t2);
    p2->addWidget(wrapped(t2, QStringLiteral("清除数据前，请先备份数据！")));
    chkBaseData = new QCheckBox(QStringLiteral("不保留基本资料"), t2);
    chkBaseData->setObjectName(QStringLiteral("chkBaseData"));
    p2->addWidget(chkBaseData);
    p2->addStretch();
    btnClear = makeButton(t2, QStringLiteral("btnClear"), QStringLiteral("清除"));
    p2->addWidget(btnClear, 0, Qt::AlignRight);
    bsSkinPageControl1->addTab(t2, QStringLiteral("【清除数据】"));

    auto *t3 = new QWidget;
    auto *p3 = new QVBoxLayout(t3);
    ProgressBar3 = new QProgressBar(t3);
    p3->addWidget(ProgressBar3);
    p3->addStretch();
    btnLearn = makeButton(t3, QStringLiteral("btnLearn"), QStringLiteral("创建学习帐套"));
    p3->addWidget(btnLearn, 0, Qt::AlignRight);
    // This is the third page, index 2, and FormShow shows or hides it by that number. A page put
    // in before it would shift the index.
    bsSkinPageControl1->addTab(t3, QStringLiteral("【创建学习帐套】"));

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    bsSkinPageControl1->setCurrentIndex(0);

    connect(btnRepair, &QPushButton::clicked, this, &TFrmDataUpgrade::btnRepairClick);
    connect(btnClear, &QPushButton::clicked, this, &TFrmDataUpgrade::btnClearClick);
    connect(btnLearn, &QPushButton::clicked, this, &TFrmDataUpgrade::btnLearnClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

void TFrmDataUpgrade::FormShow()
{
    TFrmBase::FormShow();
    // The learning set is made from the live database, never from itself.
    bsSkinPageControl1->setTabVisible(2, m_site.databaseName == m_site.liveDatabase);
}

// Asks for the administrator, reads the upgrade list from the station's own file, then has Vault
// rebuild the live data by that list. A failure at any step shows its text and returns with the
// program still running; only a full success ends it.
void TFrmDataUpgrade::btnRepairClick()
{
    if (!m_gate(this))
        return;
    // A separate connection to the station file, needed just for the list and closed again before
    // the repair starts.
    zq::Db station;
    QString err;
    QList<zq::vault::UpgradeRow> list;
    if (!zq::core::DatabaseOpener::openStationFile(station, m_site.appDir + QStringLiteral("/tmp/Temp.db"),
                                                   QStringLiteral("local/temp.sql"), QStringLiteral("DBOEM"), &err)
        || !zq::vault::upgradelist::ensure(station, &err)) {
        Messenger::current().error(err, kTitle);
        return;
    }
    // The list alone does not tell a failure from an empty table, so err decides below.
    list = zq::vault::upgradelist::read(station, &err);
    station.close();
    if (!err.isEmpty()) {
        Messenger::current().error(err, kTitle);
        return;
    }
    btnRepair->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The callbacks capture by reference, the local list included. That holds because repair()
    // returns its Result only when the work is over, while these locals are still alive.
    const Result r = Vault(m_site).repair(
        list, &m_live, m_clock,
        [&](int done, int total) {
            ProgressBar1->setMaximum(total);
            ProgressBar1->setValue(done);
            // With done at 2 the index is 0, the first row of the list; with done at 1 it is -1
            // and the label stays as it is. The upper bound covers steps reported after the last
            // row.
            const int index = done - 2;   // step 1 is the new database
            if (index >= 0 && index < list.size())
                lblTable->setText(zq::vault::texts::carrying(list.at(index).name));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        [&](int done, int total) {
            ProgressBar2->setMaximum(total);
            ProgressBar2->setValue(done);
        });
    QApplication::restoreOverrideCursor();
    btnRepair->setEnabled(true);
    if (!r.ok()) {
        Messenger::current().error(zq::vault::texts::describe(r), kTitle);
        return;
    }
    // Logged before the message box, so the number of corrected balances is on record even if the
    // box is never answered.
    logError(m_clock, QStringLiteral("修复数据完成：%1 个会员的余额按储值记录更正").arg(r.changedClients));
    Messenger::current().info(QStringLiteral("修复数据完成，程序退出，请重新软件！"), kTitle);
    if (endProgram)
        endProgram();
}

void TFrmDataUpgrade::btnClearClick()
{
    if (!m_gate(this))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The box reads "do not keep the basic data", so the flag is true when those are to go as
    // well. This works on the open live connection and needs no Site.
    const Result r = Vault::clear(m_live, chkBaseData->isChecked());
    QApplication::restoreOverrideCursor();
    if (!r.ok()) {
        Messenger::current().error(QStringLiteral("清除数据失败，数据没有改变。") + QLatin1Char('\n') + zq::vault::texts::describe(r),
                                   kTitle);
        return;
    }
    Messenger::current().info(QStringLiteral("数据清空完成！"), kTitle);
}

// Runs from m_site alone, without the live connection. FormShow offers this page only when the
// tool works on the live database.
void TFrmDataUpgrade::btnLearnClick()
{
    if (!m_gate(this))
        return;
    btnLearn->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Result r = Vault(m_site).createLearningSet([this](int done, int total) {
        ProgressBar3->setMaximum(total);
        ProgressBar3->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QApplication::restoreOverrideCursor();
    btnLearn->setEnabled(true);
    if (!r.ok()) {
        Messenger::current().info(QStringLiteral("恢复失败！") + QLatin1Char('\n') + zq::vault::texts::describe(r), kTitle);
        return;
    }
    Messenger::current().info(QStringLiteral("学习帐套创建成功！"), kTitle);
}

// ---------------------------------------------------------------- TFrmServer

TFrmServer::TFrmServer(const zq::vault::Site &site, const zq::Clock &clock, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), Site(site), m_clock(clock)
{
    // The window flags leave a title bar without the usual buttons, so the user leaves through the
    // actions below.
    setObjectName(QStringLiteral("FrmServer"));
    setWindowTitle(QStringLiteral("服务器"));
    endProgram = [] { QCoreApplication::exit(0); };

    QMenu *system = menuBar()->addMenu(QStringLiteral("系统"));
    actBackup = system->addAction(QStringLiteral("数据备份"));
    actRestore = system->addAction(QStringLiteral("数据恢复"));
    actMaint = system->addAction(QStringLiteral("数据维护"));
    actLearn = system->addAction(QStringLiteral("学习帐套类别"));
    system->addSeparator();
    // Two actions carry the same caption. This one goes to exitClick and ends the program; actHide
    // on the toolbar only calls close(), which closeEvent turns into hiding.
    actExit = system->addAction(QStringLiteral("关闭"));
    QMenu *about = menuBar()->addMenu(QStringLiteral("关于"));
    actHelp = about->addAction(QStringLiteral("帮助文档(&H)"));
    actWeb = about->addAction(QStringLiteral("官方网站(&W)"));
    actAbout = about->addAction(QStringLiteral("关于我们(&A)"));

    QToolBar *bar = addToolBar(QStringLiteral("工具"));
    bar->addAction(actBackup);
    bar->addAction(actRestore);
    actRefresh = bar->addAction(QStringLiteral("刷新"));
    actHide = bar->addAction(QStringLiteral("关闭"));

    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    Gauge = new QProgressBar(central);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setVisible(false);
    v->addWidget(Gauge);
    v->addWidget(new QLabel(QStringLiteral("连接电脑"), central));
    lstComputers = new QListWidget(central);
    lstComputers->setObjectName(QStringLiteral("lstComputers"));
    v->addWidget(lstComputers, 1);
    setCentralWidget(central);
    StatusPanel1 = new QLabel(this);
    StatusPanel2 = new QLabel(this);
    statusBar()->addWidget(StatusPanel1);
    statusBar()->addWidget(StatusPanel2, 1);

    // Tray stays unset on a desktop without a notification area, which is why FormShow and
    // changeEvent test it before use.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        Tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        Tray->setToolTip(QStringLiteral("服务器"));
        auto *menu = new QMenu(this);
        // These are the same action objects as in the menu bar, so they run the same slots,
        // administrator check included.
        menu->addAction(actBackup);
        menu->addAction(actRestore);
        menu->addAction(actExit);
        Tray->setContextMenu(menu);
        connect(Tray, &QSystemTrayIcon::activated, this, [this] {
            showNormal();
            activateWindow();
        });
        Tray->show();
    }

    ClockTimer = new QTimer(this);
    ClockTimer->setInterval(1000);
    connect(ClockTimer, &QTimer::timeout, this, &TFrmServer::clockTick);
    ComputerTimer = new QTimer(this);
    ComputerTimer->setInterval(60 * 1000);
    // The pause is per computer: with 12 listed, this regular refresh waits 120 ms in all, while
    // the one asked for by hand, at 50 ms, waits 600 ms.
    connect(ComputerTimer, &QTimer::timeout, this, [this] { refreshComputers(10); });

    connect(actBackup, &QAction::triggered, this, &TFrmServer::backupClick);
    connect(actRestore, &QAction::triggered, this, &TFrmServer::restoreClick);
    connect(actMaint, &QAction::triggered, this, &TFrmServer::maintClick);
    connect(actLearn, &QAction::triggered, this, &TFrmServer::learnClick);
    connect(actExit, &QAction::triggered, this, &TFrmServer::exitClick);
    connect(actHide, &QAction::triggered, this, &QWidget::close);
    connect(actRefresh, &QAction::triggered, this, [this] { refreshComputers(50); });
    connect(actHelp, &QAction::triggered, this,
            [this] { zq::Launcher::openDocument(Site.appDir + QStringLiteral("/hlp.chm")); });
    connect(actWeb, &QAction::triggered, this, [this] {
        // Only web addresses: the branding row is no place to start programs from.
        if (Http.startsWith(QLatin1String("http://")) || Http.startsWith(QLatin1String("https://")))
            zq::Launcher::openDocument(Http);
    });
    connect(actAbout, &QAction::triggered, this, [this] {
        TFrmAbout box(this);
        box.exec();
    });
}

// The connection is closed before the shared lock on its file is given up, so the lock covers the
// whole life of the connection. A network database has no such file here, hence no lock to
// release.
TFrmServer::~TFrmServer()
{
    Con.close();
    if (!Site.network)
        zq::core::DbLock::releaseShared(Site.databaseFile());
}

// The log entry comes first, because the message box holds up the code until it is answered.
void TFrmServer::report(const QString &text)
{
    logError(m_clock, text);
    Messenger::current().error(text);
}

// Must succeed before the window is of use: false means the reason has been reported and Con is
// not ready. The order matters, as the check for lost databases has to come before the opening,
// which can create missing ones.
bool TFrmServer::FormShow()
{
    QDir().mkpath(Site.appDir + QStringLiteral("/BackUp"));
    ExitFlag = false;
    ClockTimer->start();
    // The timer first fires after a full second; this call fills the panel until then.
    clockTick();
    // A database lost in an unfinished swap is reported, never replaced by an
    // empty template.
    for (const QString &name : {Site.liveDatabase, Site.sampleDatabase}) {
        const Result r = Vault(Site.withDatabase(name)).checkLiveDatabase();
        if (!r.ok()) {
            report(r.error);
            return false;
        }
    }
    QString err;
    bool opened = false;
    if (Site.network) {
        const QString server = Site.server.host + QLatin1Char(':') + QString::number(Site.server.port);
        // Both databases are made when missing, whichever one the tool works on.
        zq::Db other;
        // The database the tool does not work on is opened first, through a connection local to
        // this branch. If that fails, the && skips Con and the error text is the one reported.
        const QString otherName = Site.databaseName == Site.liveDatabase ? Site.sampleDatabase : Site.liveDatabase;
        // The tool upgrades older databases: it opens any version.
        opened = zq::core::DatabaseOpener::openNetwork(other, server, Site.server.user, Site.server.password, otherName, &err,
                                                       true, false)
                 && zq::core::DatabaseOpener::openNetwork(Con, server, Site.server.user, Site.server.password,
                                                          Site.databaseName, &err, true, false);
    } else {
        // attachStandalone gives its reason in err, openStandalone takes no such argument. So when
        // the opening fails with err still empty, the text is fetched from the connection.
        opened = zq::core::DatabaseOpener::attachStandalone(Site.appDir, &err)
                 && zq::core::DatabaseOpener::openStandalone(Con, Site.appDir, Site.databaseName, false);
        if (opened)
            err.clear();
        else if (err.isEmpty())
            err = Con.lastError();
    }
    if (!opened) {
        report(err);
        return false;
    }
    // A failed start is only logged; the maintenance window works without that program.
    if (!zq::Launcher::startProgram(QStringLiteral("Picferry")))
        logError(m_clock, QStringLiteral("Picferry 未能启动"));

    // Branding is optional: if the station file or its row cannot be read, the titles set in the
    // constructor stay and no message is shown.
    zq::Db oem;
    if (zq::core::DatabaseOpener::openStationFile(oem, Site.appDir + QStringLiteral("/tmp/Temp.db"),
                                                  QStringLiteral("local/temp.sql"), QStringLiteral("DBOEM"), &err)) {
        if (const auto b = zq::core::Branding::load(oem)) {
            Title = b->title;
            Http = b->http;
            setWindowTitle(b->title + QStringLiteral(" ver:") + b->version.toPlainString());
            if (Tray)
                Tray->setToolTip(b->title);
            StatusPanel2->setText(b->company);
        }
    }
    refreshComputers(0);
    ComputerTimer->start();
    // Comes after the branding, which replaces the whole title and would wipe out the suffix.
    if (Site.databaseName == Site.sampleDatabase)
        setWindowTitle(windowTitle() + QStringLiteral("--[学习帐套]"));
    return true;
}

void TFrmServer::clockTick()
{
    StatusPanel1->setText(m_clock.now().toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")));
}

// Fills the list with the hosts Vault reports, moving the gauge one step for each. On an error the
// old list stays and the reason is only logged, since a message box would come back with every
// tick of the one-minute timer.
void TFrmServer::refreshComputers(int pauseMs)
{
    QString err;
    const QStringList hosts = Vault(Site).connectedComputers(&err);
    if (!err.isEmpty()) {
        logError(m_clock, err);
        return;
    }
    lstComputers->clear();
    Gauge->setMaximum(int(hosts.size()));
    Gauge->setValue(0);
    Gauge->setVisible(true);
    for (const QString &h : hosts) {
        lstComputers->addItem(h);
        Gauge->setValue(Gauge->value() + 1);
        QCoreApplication::processEvents();
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
    }
    Gauge->setVisible(false);
}

// Makes a fresh login dialog for each call, so an earlier login never carries over to the next
// command. Without a parent the dialog sits on the main window.
bool TFrmServer::gate(QWidget *parent)
{
    TFrmUser user(Con, m_clock, parent ? parent : this);
    user.exec();
    return user.Confirmed;
}

void TFrmServer::backupClick()
{
    if (!gate())
        return;
    TFrmBackUp w(Site, this);
    w.exec();
}

void TFrmServer::restoreClick()
{
    if (!gate())
        return;
    // Con is passed so that the tool's own connection can be told from others. A failed result
    // with an empty error text means the database is in use; otherwise the text says what went
    // wrong.
    const Result busy = Vault(Site).othersConnected(&Con);
    if (!busy.ok()) {
        Messenger::current().info(busy.error.isEmpty() ? zq::vault::texts::inUse() : busy.error);
        return;
    }
    TFrmReStroe w(Site, &Con, this);
    w.exec();
}

void TFrmServer::maintClick()
{
    if (!gate())
        return;
    // The window gets gate() as a function and asks again before repair, clearing and creating the
    // learning set, with itself as the dialog's parent. Passing the check above only opens it.
    TFrmDataUpgrade w(Site, Con, m_clock, [this](QWidget *p) { return gate(p); }, this);
    // Passes on the main window's own ending, so a function put there also applies after a repair.
    w.endProgram = endProgram;
    w.exec();
}

void TFrmServer::learnClick()
{
    if (!gate())
        return;
    TFrmBaseLearnAccount w(this);
    w.Site = Site;
    // This tool's chooser: a fixed text for an empty choice; the set always goes
    // into the learning database (the restore's own choice).
    w.EmptyChoiceText = QStringLiteral("请选择学习帐套类别！");
    // Con is handed over only when it is open on the learning database, the one about to be
    // written. Otherwise there is no connection of this tool to it, and the pointer is null.
    w.Live = Site.databaseName == Site.sampleDatabase ? &Con : nullptr;
    w.exec();
}

// Returns the path of the backup made, or an empty string when there is none: on the learning
// database, where none is taken, and after a failure, which is logged without a message.
QString TFrmServer::exitBackup()
{
    if (Site.databaseName == Site.sampleDatabase)
        return QString();
    const QString file = exitBackupFile(Site.appDir, m_clock.now().date());
    const Result r = Vault(Site).backup(file, true);
    if (!r.ok()) {
        logError(m_clock, QStringLiteral("退出备份失败：") + zq::vault::texts::describe(r));
        return QString();
    }
    return file;
}

// The flag has to be set before close(), because closeEvent runs inside that call and would
// otherwise just hide the window.
void TFrmServer::exitClick()
{
    ExitFlag = true;
    close();
}

void TFrmServer::closeEvent(QCloseEvent *e)
{
    if (!ExitFlag) {
        // Any other request to close sends the window to the notification area.
        e->ignore();
        // The window object, its timers and Con live on while hidden, so the computer list keeps
        // refreshing.
        hide();
        return;
    }
    // The result is not looked at: a failed backup does not keep the program from ending. The
    // backup runs while Con is still open, as that is closed only in the destructor.
    exitBackup();
    e->accept();
    if (endProgram)
        endProgram();
}

// Minimizing sends the window to the tray, but only where there is a tray icon to bring it back.
// The hiding waits for the next turn of the event loop, so the change of state is finished first.
void TFrmServer::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && isMinimized() && Tray)
        QTimer::singleShot(0, this, &QWidget::hide);
}

} // namespace zq::dbmaint
