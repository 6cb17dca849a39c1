/*
 * Runs the back office main window from start-up to closing. The constructor builds the widgets
 * with a fixed menu, FormCreate opens the databases, runs the login and hands over to
 * FinishStartup, which replaces that menu with rows read from the database, and FormShow then puts
 * the window on screen. Menu, navigation and toolbar clicks and numbers typed in the command box
 * meet in MnuClickClick, which passes a module tag to the dispatcher held in m_modules. Reports
 * take their own path through OpenReportItem. Connections, options and the operator are shared
 * through the globals DM and golPub, so the start-up steps depend on their order.
 */
#include "FrmMain.h"
#include "AppPaths.h"
#include "Branding.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "DatabaseOpener.h"
#include "FrmAbout.h"
#include "FrmBG.h"
#include "FrmBase.h"
#include "FrmBaseSkin.h"
#include "FrmCDate.h"
#include "FrmInitSys.h"
#include "FrmLinkDB.h"
#include "FrmLogin.h"
#include "FrmTX.h"
#include "Launcher.h"
#include "Messages.h"
#include "Messenger.h"
#include "Modules.h"
#include "Registry.h"
#include "ScriptRunner.h"
#include "Skins.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace zq::core;

// Hooks through which other code supplies behaviour to this window. They are static, so one
// setting serves every instance, and each call site tests its hook first, so an empty one is
// allowed.
std::function<bool(QWidget *)> TFrmMain::loginOverride;
// Starts as a function that does nothing, so the timer and the CHECKORDER command can run before a
// real sweep is set.
std::function<void()> TFrmMain::sweepReservations = [] {};
std::function<void()> TFrmMain::clearAccount;
std::function<void(QWidget *)> TFrmMain::learnAccountChooser;
// Besides offering the repair, this hook decides the message: while it is empty, acceptSchema
// reports an older database as a plain error.
std::function<void(QWidget *)> TFrmMain::repairOlderDatabase;
std::function<void(int)> TFrmMain::showAnomalyWindow = [](int) {};
std::function<void(const ReportDef &, QWidget *)> TFrmMain::openReport;
std::function<void(QWidget *)> TFrmMain::openReportDesigner;

namespace {

// The module pictures: a tile in the colour TImgIndex picks, with the caption's
// first character.
QIcon moduleIcon(int index, const QString &caption)
{
    static const QColor colours[] = {
        QColor(0x2b, 0x57, 0x97), QColor(0x2e, 0x7d, 0x4f), QColor(0xc8, 0x74, 0x3e), QColor(0x7b, 0x3f, 0x9e),
        QColor(0x1f, 0x8a, 0x9a), QColor(0xb0, 0x3a, 0x48), QColor(0x5f, 0x6b, 0x78), QColor(0x8a, 0x7a, 0x1e),
    };
    const int n = int(sizeof(colours) / sizeof(colours[0]));
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Folds any index into the table, negative ones too, because % keeps the sign in C++. With n =
    // 8, index 10 gives 2, and index -3 gives -3, then 5, then 5.
    const QColor c = colours[((index % n) + n) % n];
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, c.lighter(135));
    g.setColorAt(1, c);
    p.setBrush(g);
    p.setPen(c.darker(130));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    QFont f;
    f.setFamilies({QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("SimSun")});
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, caption.left(1));
    return QIcon(pm);
}

// The menu of the form's design, kept when the build is skipped (caption capture).
struct DesignedGroup {
    const char *caption;
    QList<QPair<const char *, int>> items;   // tag 0: no handler
};

// The tags are the numbers MnuClickClick takes, so an entry here reaches the same module as a
// database row with that tag. The list is built on the first call and the same object is returned
// afterwards, so callers may keep references into it.
const QList<DesignedGroup> &designedMenu()
{
    static const QList<DesignedGroup> menu = {
        {"系统(&A)", {{"系统参数", 1001}, {"权限管理", 1004}, {"事件日志", 1005}, {"数据维护", 1006}}},
        {"营业设置(&B)",
         {{"出品部门", 2003}, {"出品资料", 2004}, {"套餐资料", 2005}, {"加工方法", 2006}, {"房台设置", 2102},
          {"其他设置", 2101}}},
        {"营业收银(&C)", {{"接待预订", 3101}, {"点菜收银", 3102}, {"出品沽清", 3103}, {"时价调整", 3104}}},
        {"营业分析(&D)", {{"预订分析报表", 4101}, {"点菜收银分析报表", 4102}, {"财务分析报表", 4103}}},
        {"促销管理(&E)", {{"折扣方案", 5101}, {"现金券管理", 5103}, {"每日特价", 5102}}},
        {"会员管理(&F)", {{"会员资料", 6101}, {"积分处理", 6102}, {"挂账管理", 6103}, {"酒水寄放", 6104}}},
        {"吧厨出品(&H)", {{"吧厨出品", 7101}, {"哋哩传菜", 7102}}},
        {"常用工具(&J)", {{"万年历", 1901}, {"计算器", 0}}},
        {"关于", {{"关于", 2901}, {"官方网站", 2902}, {"帮助文档", 2903}}},
    };
    return menu;
}

// The windows of this part, registered with the dispatcher once.
void registerShellWindows()
{
    // The registry outlives a single main window, so the test keeps a second TFrmMain from
    // registering again and leaves a registration made earlier by other code in place.
    if (!ModuleDispatcher::isRegistered(1901))
        ModuleDispatcher::registerModule(1901, [](const ModuleContext &ctx) -> QWidget * {
            // RightsMask and Tag are set before the window is returned, so the dispatcher never
            // receives one without the operator's rights.
            auto *w = new TFrmCDate;
            w->RightsMask = ctx.rightsMask;
            w->Tag = ctx.tag;
            return w;
        });
    if (!ModuleDispatcher::isRegistered(2901))
        ModuleDispatcher::registerModule(2901, [](const ModuleContext &ctx) -> QWidget * {
            auto *w = new TFrmAbout(ctx.owner);
            w->RightsMask = ctx.rightsMask;
            w->Tag = ctx.tag;
            return w;
        });
}

} // namespace

// Builds widgets and connections only; no database, setting or global is read here, which lets the
// window exist before FormCreate has created DM and golPub. Anything that depends on the
// installation or the operator is filled in later.
TFrmMain::TFrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("主界面"));
    registerShellWindows();
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));

    bsSkinToolBar1 = new QToolBar(this);
    bsSkinToolBar1->setObjectName(QStringLiteral("bsSkinToolBar1"));
    bsSkinToolBar1->setMovable(false);
    bsSkinToolBar1->setFixedHeight(55);
    bsSkinToolBar1->setIconSize(QSize(24, 24));
    bsSkinToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, bsSkinToolBar1);

    // Left: the navigation panel with its two pages; right: the child windows.
    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    bsSkinSplitter1 = new QSplitter(Qt::Horizontal, central);
    bsSkinSplitter1->setObjectName(QStringLiteral("bsSkinSplitter1"));
    bsSkinSplitter1->setChildrenCollapsible(false);

    PNav = new QWidget(bsSkinSplitter1);
    PNav->setObjectName(QStringLiteral("PNav"));
    PNav->setMinimumWidth(150);
    auto *navLayout = new QVBoxLayout(PNav);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(0);
    bsSkinPageControl1 = new QStackedWidget(PNav);
    bsSkinPageControl1->setObjectName(QStringLiteral("bsSkinPageControl1"));
    bsSkinTabSheet1 = new QWidget(bsSkinPageControl1);
    bsSkinTabSheet1->setObjectName(QStringLiteral("bsSkinTabSheet1"));
    bsSkinTabSheet2 = new QWidget(bsSkinPageControl1);
    bsSkinTabSheet2->setObjectName(QStringLiteral("bsSkinTabSheet2"));
    bsSkinButtonsBar1 = new QToolBox(bsSkinTabSheet1);
    bsSkinButtonsBar1->setObjectName(QStringLiteral("bsSkinButtonsBar1"));
    ButtonsBarRep = new QToolBox(bsSkinTabSheet2);
    ButtonsBarRep->setObjectName(QStringLiteral("ButtonsBarRep"));
    // Both pages get the same layout, and the order of the pairs fixes the page numbers: 0 is the
    // navigation, 1 the reports. The tabs added below must keep this order, since a tab index is
    // used directly as a page index.
    for (auto [sheet, bar] : {std::pair<QWidget *, QToolBox *>{bsSkinTabSheet1, bsSkinButtonsBar1},
                              std::pair<QWidget *, QToolBox *>{bsSkinTabSheet2, ButtonsBarRep}}) {
        auto *l = new QVBoxLayout(sheet);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(bar);
        bsSkinPageControl1->addWidget(sheet);
    }
    bsSkinPageTabs = new QTabBar(PNav);
    bsSkinPageTabs->setObjectName(QStringLiteral("bsSkinPageTabs"));
    bsSkinPageTabs->setShape(QTabBar::RoundedSouth);
    bsSkinPageTabs->setExpanding(true);
    bsSkinPageTabs->setFixedHeight(40);
    bsSkinPageTabs->addTab(QStringLiteral("【功能导航】"));
    bsSkinPageTabs->addTab(QStringLiteral("【报表中心】"));
    navLayout->addWidget(bsSkinPageControl1, 1);
    navLayout->addWidget(bsSkinPageTabs);
    // A click also works on a tab that only looks current (its page's tab is hidden).
    connect(bsSkinPageTabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            setNavPage(index);
    });

    mdiArea = new QMdiArea(bsSkinSplitter1);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // The order of these two calls puts PNav at index 0 and mdiArea at 1. The stretch factor, the
    // sizes and handle(1) in setSplitterVisible all count on it.
    bsSkinSplitter1->addWidget(PNav);
    bsSkinSplitter1->addWidget(mdiArea);
    // Only the child window area takes up extra width, so the navigation panel keeps about its 218
    // pixels when the window is maximized.
    bsSkinSplitter1->setStretchFactor(1, 1);
    bsSkinSplitter1->setSizes({218, 800});
    centralLayout->addWidget(bsSkinSplitter1, 1);

    TabC = new QTabBar(central);
    TabC->setObjectName(QStringLiteral("TabC"));
    TabC->setShape(QTabBar::RoundedSouth);
    TabC->hide();
    centralLayout->addWidget(TabC);
    connect(TabC, &QTabBar::currentChanged, this, &TFrmMain::TabCChange);
    // The signal also comes with a null window when none is active any more, so the tab list is
    // rebuilt after closing as well as after opening. The argument is ignored because
    // ListOpenWindows reads the whole list again.
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this] { ListOpenWindows(); });
    setCentralWidget(central);

    // Status bar: command box, report-centre box, panels and launch buttons.
    bsSkinPanel1 = new QWidget(this);
    bsSkinPanel1->setObjectName(QStringLiteral("bsSkinPanel1"));
    auto *panelLayout = new QHBoxLayout(bsSkinPanel1);
    panelLayout->setContentsMargins(2, 0, 2, 0);
    edtOrder = new QLineEdit(bsSkinPanel1);
    edtOrder->setObjectName(QStringLiteral("edtOrder"));
    edtOrder->setFixedWidth(110);
    bsSkinCheckRadioBox1 = new QCheckBox(QStringLiteral("报表中心"), bsSkinPanel1);
    bsSkinCheckRadioBox1->setObjectName(QStringLiteral("bsSkinCheckRadioBox1"));
    bsSkinCheckRadioBox1->setChecked(true);
    sbtLock = new QPushButton(QStringLiteral("挂机休息"), bsSkinPanel1);
    sbtLock->setObjectName(QStringLiteral("sbtLock"));
    sbtLock->setFlat(true);
    panelLayout->addWidget(edtOrder);
    panelLayout->addWidget(bsSkinCheckRadioBox1);
    panelLayout->addWidget(sbtLock);
    connect(edtOrder, &QLineEdit::returnPressed, this, &TFrmMain::edtOrderEnter);
    // Uses clicked and not toggled: FinishStartup sets the box from the stored value, and that
    // must not write the setting back.
    connect(bsSkinCheckRadioBox1, &QCheckBox::clicked, this, &TFrmMain::bsSkinCheckRadioBox1Click);

    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setFrameShape(QFrame::StyledPanel);
        return l;
    };
    bsSkinStatusPanel1 = label("bsSkinStatusPanel1", QStringLiteral("操作员"));
    bsSkinStatusPanel3 = label("bsSkinStatusPanel3", QString());
    bsSkinStatusPanel4 = label("bsSkinStatusPanel4", QString());
    bsSkinStatusPanel5 = label("bsSkinStatusPanel5", QString());
    bsSkinStatusPanel5->setMinimumWidth(40);
    // A label has no double-click signal, so the event filter of this window catches the
    // double-click and opens the report designer.
    bsSkinStatusPanel5->installEventFilter(this);
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        // Launch buttons start hidden; FormCreate shows those whose program file it finds.
        b->setVisible(false);
        return b;
    };
    sbCKPos = button("sbCKPos", QStringLiteral("快餐前台"));
    sbPos = button("sbPos", QStringLiteral("点菜前台"));
    sbSCPos = button("sbSCPos", QStringLiteral("外卖前台"));
    statusBar()->addWidget(bsSkinPanel1);
    statusBar()->addWidget(bsSkinStatusPanel1, 2);
    statusBar()->addWidget(bsSkinStatusPanel3, 1);
    statusBar()->addWidget(bsSkinStatusPanel4, 1);
    statusBar()->addWidget(bsSkinStatusPanel5);
    statusBar()->addPermanentWidget(sbCKPos);
    statusBar()->addPermanentWidget(sbPos);
    statusBar()->addPermanentWidget(sbSCPos);
    connect(sbCKPos, &QToolButton::clicked, this, [] { StartOrActivateProgram(QStringLiteral("Snaptill")); });
    connect(sbPos, &QToolButton::clicked, this, [] { StartOrActivateProgram(QStringLiteral("Tablehost")); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmMain::Timer1Timer);

    // Gives the window a working set of entries before any database is open. It stays in place if
    // BuildMenus is skipped or cannot load its rows.
    buildDesignedMenu();
}

TFrmMain::~TFrmMain()
{
    // The dispatcher keeps the frame and the MDI area in static state, so they are taken back
    // here; otherwise it would hold pointers to a destroyed window.
    ModuleDispatcher::setFrame(nullptr, nullptr);
}

QString TFrmMain::ReadSetting(const QString &name)
{
    return zq::Registry::read(name);
}

void TFrmMain::WriteSetting(const QString &name, const QString &value)
{
    zq::Registry::write(name, value);
}

// Runs start-up in a fixed order: globals, layout file, databases, script files, options, login,
// then FinishStartup. False means the program must not go on, and the reason has normally been
// shown by the step that failed; a refused login also ends here.
bool TFrmMain::FormCreate()
{
    // Existing objects are kept, so code that prepared DM or golPub beforehand has its own used.
    if (!DM)
        DM = new TDM;
    if (!golPub)
        golPub = new TCanYinPublic(DM);
    golPub->CaptionCapture = false;
    golPub->IsHeadOffice = golPub->isGoods = golPub->isStock = golPub->isCuXiao = true;
    // The lambda looks golPub up at each call and captures nothing, so windows see a later change
    // of CaptionCapture, such as the INIT command makes.
    TFrmBase::captionCaptureProvider = [] { return golPub && golPub->CaptionCapture; };

    // Must precede OpenDatabases, which takes the standalone database path from AppPath and
    // chooses between local and network opening by NetEdition.
    golPub->AppPath = zq::appDir();
    golPub->NetEdition = zq::hasMarker(QStringLiteral("net"));

    auto isProgram = [](const char *name) {
        const QFileInfo fi(zq::appFile(QLatin1String(name)));
        // A directory or a file without execute permission does not count, so a button appears
        // only for something that can be started.
        return fi.isFile() && fi.isExecutable();
    };
    sbCKPos->setVisible(isProgram("Snaptill"));
    sbPos->setVisible(isProgram("Tablehost"));
    sbSCPos->setVisible(isProgram("Carryquill"));

    QString error;
    if (!DatabaseOpener::openStationFile(DM->ConDit, zq::appFile(QStringLiteral("Report/sysDit.db")),
                                         QStringLiteral("21_gridlayouts.sql"), QStringLiteral("dit_Grid"), &error)) {
        Messenger::current().error(error);
        return false;
    }
    // Set before the script files and the report centre, which both use the number: runScriptFiles
    // puts it into the file names and BuildReportCentre passes it to loadReports.
    EditionNo = 0;
    golPub->EditionLevel = 0;
    if (golPub->NetEdition)
        zq::Launcher::startProgram(QStringLiteral("Picferry"));

    if (!OpenDatabases())
        return false;
    // Started only once the databases are open, because its ticks also lead to the reservation
    // sweep.
    Timer1->start();
    // Comes before LoadOptions, so options changed by a script are already in effect in this same
    // run.
    runScriptFiles();

    if (!golPub->LoadOptions(&error)) {
        Messenger::current().error(error);
        return false;
    }
    // Masks off the alpha byte so that the colour is a plain positive number: 0xFFF0F0F0 becomes
    // 0xF0F0F0.
    golPub->FixColor = int(palette().color(QPalette::Button).rgb() & 0xFFFFFF);
    Skins::apply(Skins::storedFor(golPub->Skin));

    if (!showLogin())
        return false;
    // A failure here is only reported, unlike the steps above: the operator is already logged in
    // and the window still opens.
    if (!golPub->LoadOpenShift(&error))
        Messenger::current().error(error);
    return FinishStartup();
}

// The part of start-up after the login. It needs golPub to hold the operator, because the
// dispatcher and the menu rows are both made for that operator's id. Returns false only when the
// server date check fails.
bool TFrmMain::FinishStartup()
{
    // Until this object exists, MnuClickClick opens nothing and OpenReportItem returns at once.
    m_modules = std::make_unique<ModuleDispatcher>(DM->DBCon, golPub->OperatorId, golPub->IsAdmin,
                                                   golPub->OperatorName);
    ModuleDispatcher::setFrame(this, mdiArea);
    ModuleDispatcher::setHomePage(m_homePage);

    // With caption capture on, the build from the database is skipped and the designed menu from
    // the constructor remains.
    if (!golPub->CaptionCapture) {
        const QString nav = ReadSetting(QStringLiteral("Navigartion"));
        // A missing setting counts as shown, so a first start has the panel open; any stored text
        // other than "true" hides it.
        bsSkinCheckRadioBox1->setChecked(nav.isEmpty() || nav == QLatin1String("true"));
        ReportCentreShown = bsSkinCheckRadioBox1->isChecked();
        // After the login the window opens with what was built so far.
        if (!BuildMenus() || !BuildToolbar() || !BuildReportCentre())
            return true;
    }

    if (zq::hasMarker(QStringLiteral("sample")))
        setWindowTitle(windowTitle() + QStringLiteral("--[学习帐套]"));

    QString navIndex = ReadSetting(QStringLiteral("CYNavIndex"));
    if (navIndex.isEmpty())
        navIndex = QStringLiteral("0");
    bool ok = false;
    const int page = navIndex.trimmed().toInt(&ok);
    // With the two pages built in the constructor, 0 and 1 are accepted; "2" or "abc" goes to the
    // error. showNavPage is used and not setNavPage, so restoring the page does not write the
    // setting again.
    if (ok && page >= 0 && page < bsSkinPageControl1->count())
        showNavPage(page);
    else   // reported, but the date check below still runs
        Messenger::current().error(QStringLiteral("CYNavIndex: '%1'").arg(navIndex));

    // Only the network edition has a server clock to compare with. A mismatch ends start-up even
    // though the login succeeded.
    if (golPub->NetEdition && !golPub->CheckServerDate()) {
        Messenger::current().error(QStringLiteral("跟服务器时间不对应，不可以运行，请纠正系统时间！"));
        return false;
    }
    // The tab of 【功能导航】 is hidden; its page still shows while it is the active one.
    const QSignalBlocker block(bsSkinPageTabs);
    bsSkinPageTabs->setTabVisible(0, false);
    return true;
}

// The background window is made here, after the login, and only while FrmBG is null, so showing
// the window again adds no second one. Activating it brings the navigation panel back to the state
// of the check box.
void TFrmMain::FormShow()
{
    showMaximized();
    if (!FrmBG) {
        auto *bg = new TFrmBG(mdiArea);
        bg->onActivate = [this] { ShowNavPanel(bsSkinCheckRadioBox1->isChecked()); };
    }
    if (showAnomalyWindow)
        showAnomalyWindow(0);
}

// Opens the branding file first, so title and version are set before any dialog, then the main
// database. The standalone edition attaches and opens a local file and checks its schema; the
// network edition tries the stored connection and falls back to the link dialog. Each path that
// returns true leaves DBCon open.
bool TFrmMain::OpenDatabases()
{
    QString error;
    if (!DatabaseOpener::openStationFile(DM->OEMCon, zq::appFile(QStringLiteral("tmp/Temp.db")),
                                         QStringLiteral("local/temp.sql"), QStringLiteral("DBOEM"), &error)) {
        Messenger::current().error(error);
        return false;
    }
    if (const auto brand = Branding::load(DM->OEMCon)) {
        const QString version = brand->version.toPlainString();
        setWindowTitle(brand->title + QStringLiteral(" ver:") + version);
        QApplication::setApplicationDisplayName(brand->title);
        bsSkinStatusPanel4->setText(QStringLiteral("Ver:") + version);
        m_homePage = brand->http;
    }
    // Closes a connection left over from before, so the opening below starts from a closed state
    // in either edition.
    DM->DBCon.close();

    const bool sample = zq::hasMarker(QStringLiteral("sample"));
    if (!golPub->NetEdition) {
        if (!DatabaseOpener::attachStandalone(golPub->AppPath, &error)) {
            Messenger::current().error(QStringLiteral("无法连接数据库，系统退出！请检查是否安装数据库！"));
            return false;
        }
        golPub->DatabaseName = sample ? DatabaseOpener::sampleName() : DatabaseOpener::liveName();
        // Runs after DatabaseName has its default and before the database is opened, so a name the
        // chooser puts into golPub is the one used. It is left out when the registry value
        // LearnAccountNotRun is "true".
        if (sample && learnAccountChooser && zq::Registry::read(QStringLiteral("LearnAccountNotRun")) != QLatin1String("true"))
            learnAccountChooser(this);
        if (!DatabaseOpener::openStandalone(DM->DBCon, golPub->AppPath, golPub->DatabaseName, false)) {
            Messenger::current().error(QStringLiteral("无法连接数据库，系统退出！请检查是否安装数据库！"));
            return false;
        }
        return acceptSchema();
    }

    golPub->DatabaseName.clear();
    if (DatabaseOpener::openStoredNetwork(DM->DBCon, DatabaseOpener::stationName(), &error))
        return true;
    // A server that was reached but holds an unfit schema cannot be cured by entering other
    // connection data here, so start-up stops; other failures lead to the link dialog.
    if (DatabaseOpener::isSchemaRefusal(error)) {
        Messenger::current().error(error);
        return false;
    }
    TFrmLinkDB dlg(DM->DBCon, this);
    dlg.exec();
    // Both conditions are needed: the dialog must report success and the connection must really be
    // open, since the caller goes straight on to run scripts on it.
    return dlg.Linked && DM->DBCon.isOpen();
}

// Lets start-up continue only if the schema matches exactly. In all other cases the connection is
// closed and false returned, even after a repair, so the repaired database is first used at the
// next start.
bool TFrmMain::acceptSchema()
{
    const DatabaseOpener::SchemaFit fit = DatabaseOpener::schemaFit(DM->DBCon);
    if (fit.kind == DatabaseOpener::SchemaFit::Same)
        return true;
    // Only the repair works on an older database: offered here, since no other
    // window of this program may meet its missing tables.
    const QString text = DatabaseOpener::schemaRefusal(fit, false);
    // The question is asked only for an older schema with a repair hook set. Any other mismatch,
    // or an older one without the hook, is shown as an error; declining the question shows nothing
    // more.
    if (fit.kind == DatabaseOpener::SchemaFit::Older && repairOlderDatabase) {
        if (Messenger::current().confirm(text + QLatin1Char('\n')
                                         + Messages::getLanguageText(QStringLiteral("china"), QStringLiteral("1944"))))
            repairOlderDatabase(this);
    } else {
        Messenger::current().error(text);
    }
    DM->DBCon.close();
    return false;
}

void TFrmMain::runScriptFiles()
{
    // Statement files run at every start while they lie there; each one runs
    // whole or not at all, and a failure is reported without stopping start-up.
    for (const QString &name : {QStringLiteral("Template/ver%1"), QStringLiteral("Template/Rep%1")}) {
        // With EditionNo 0 the names become Template/ver0 and Template/Rep0, run in that order.
        const QString path = zq::appFile(name.arg(EditionNo));
        if (!QFileInfo::exists(path))
            continue;
        const zq::ScriptRunner::Result r = zq::ScriptRunner::runFile(DM->DBCon, path);
        if (!r.ok)
            Messenger::current().error(QStringLiteral("%1 (%2): %3").arg(path).arg(r.failedLine).arg(r.error));
    }
}

// Returns whether somebody logged in. Either way of logging in must have stored the operator in
// golPub by then, because the status panel takes the name from there and not from the dialog.
bool TFrmMain::showLogin()
{
    bool ok = false;
    if (loginOverride) {
        ok = loginOverride(this);
    } else {
        TFrmLogin login(this);
        login.exec();
        ok = login.LoginOk;
    }
    if (ok)
        bsSkinStatusPanel1->setText(QStringLiteral("当前操作员:    [") + golPub->OperatorName + QStringLiteral("]"));
    return ok;
}

void TFrmMain::buildDesignedMenu()
{
    menuBar()->clear();
    for (const DesignedGroup &g : designedMenu()) {
        QMenu *menu = menuBar()->addMenu(QString::fromUtf8(g.caption));
        for (const auto &[caption, tag] : g.items) {
            QAction *a = menu->addAction(QString::fromUtf8(caption));
            a->setData(tag);
            // Tag 0 marks an entry that is shown but runs nothing, such as 计算器; it gets no
            // connection.
            if (tag > 0) {
                const int t = tag;
                connect(a, &QAction::triggered, this, [this, t] { MnuClickClick(t); });
            }
        }
    }
}

// Loads the rows this operator may see, builds the tree under a progress window and draws it. The
// rows are read before anything is cleared, so a failed load leaves the former menu usable.
bool TFrmMain::BuildMenus()
{
    QList<ModuleRow> rows;
    QString error;
    if (!loadMenuRows(DM->DBCon, golPub->OperatorId, golPub->ModuleFilter, &rows, &error)) {
        Messenger::current().error(error);
        return false;
    }
    // The callback below processes events, during which the window could be closed and deleted;
    // QPointer then turns null and the tests skip it.
    QPointer<TFrmInitSys> progress = new TFrmInitSys;
    progress->bsSkinGauge1->setMaximum(int(rows.size()));
    progress->show();
    m_menuTree = buildMenuTree(rows, [&progress](int step) {
        if (!progress)
            return;
        progress->bsSkinGauge1->setValue(step);
        // Lets the gauge repaint but holds back mouse and keyboard input, so nobody can click an
        // entry of a menu that is about to be replaced.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (progress)
        progress->close();
    renderMenu();

    if (m_menuTree.sections.isEmpty()) {
        bsSkinButtonsBar1->hide();
        setSplitterVisible(false);
    } else {
        bsSkinButtonsBar1->show();
        PNav->setVisible(bsSkinCheckRadioBox1->isChecked());
        setSplitterVisible(bsSkinCheckRadioBox1->isChecked());
    }
    return true;
}

void TFrmMain::renderMenu()
{
    menuBar()->clear();
    // Items with children are sub-menus; the others run their module.
    std::function<void(int, QMenu *)> add = [&](int index, QMenu *into) {
        const MenuItem &item = m_menuTree.items[index];
        if (!item.children.isEmpty()) {
            QMenu *sub = into ? into->addMenu(item.caption) : menuBar()->addMenu(item.caption);
            sub->setObjectName(QStringLiteral("mnu%1").arg(item.node));
            sub->menuAction()->setData(item.tag);
            for (int child : item.children)
                add(child, sub);
            return;
        }
        QAction *a = into ? into->addAction(item.caption) : menuBar()->addAction(item.caption);
        a->setObjectName(QStringLiteral("mnu%1").arg(item.node));
        a->setData(item.tag);
        if (item.clickable) {
            // Copied so that the connection holds the number itself; item is a reference into
            // m_menuTree and would not outlive a rebuild.
            const int tag = item.tag;
            connect(a, &QAction::triggered, this, [this, tag] { MnuClickClick(tag); });
        }
    };
    for (int root : m_menuTree.roots)
        add(root, nullptr);

    clearToolBox(bsSkinButtonsBar1);
    for (const NavSection &s : m_menuTree.sections) {
        QWidget *page = buttonPage(bsSkinButtonsBar1, s.caption);
        for (const NavItem &item : s.items) {
            auto *b = new QToolButton(page);
            b->setObjectName(QStringLiteral("nav%1").arg(item.tag));
            b->setText(item.caption);
            b->setIcon(moduleIcon(item.imageIndex, item.caption));
            b->setIconSize(QSize(32, 32));
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setAutoRaise(true);
            b->setMinimumWidth(120);
            const int tag = item.tag;
            connect(b, &QToolButton::clicked, this, [this, tag] { MnuClickClick(tag); });
            // The last layout entry is the stretch from buttonPage, so count - 1 inserts just
            // before it. The first button finds count 1 and goes to 0, the second finds 2 and goes
            // to 1, which keeps the order of the items.
            static_cast<QVBoxLayout *>(page->layout())->insertWidget(page->layout()->count() - 1, b, 0,
                                                                       Qt::AlignHCenter);
        }
    }
}

QWidget *TFrmMain::buttonPage(QToolBox *box, const QString &name)
{
    auto *page = new QWidget(box);
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(4, 4, 4, 4);
    l->setSpacing(2);
    // The stretch must stay the last entry: it pushes the buttons to the top, and the callers
    // insert relative to it.
    l->addStretch();
    box->addItem(page, name);
    return page;
}

void TFrmMain::clearToolBox(QToolBox *box)
{
    while (box->count() > 0) {
        QWidget *w = box->widget(0);
        // removeItem only takes the page out of the box and does not delete it, so the pointer is
        // fetched first and the page deleted afterwards, its buttons with it.
        box->removeItem(0);
        delete w;
    }
}

bool TFrmMain::BuildToolbar()
{
    QString error;
    if (!loadToolbar(DM->DBCon, golPub->ModuleFilter, &m_toolButtons, &error)) {
        Messenger::current().error(error);
        return false;
    }
    bsSkinToolBar1->clear();
    // Right-aligned buttons wait here until the others are placed. Definitions A, B (right), C end
    // up as A, C, spacer, B, and several right-hand ones keep their order among themselves.
    QList<QToolButton *> right;
    for (const ToolButtonDef &def : m_toolButtons) {
        auto *b = new QToolButton(bsSkinToolBar1);
        b->setObjectName(QStringLiteral("tb%1").arg(def.tag));
        b->setText(def.caption);
        b->setIcon(moduleIcon(def.imageIndex, def.caption));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedWidth(def.width);
        b->setAutoRaise(true);
        const int tag = def.tag;
        connect(b, &QToolButton::clicked, this, [this, tag] { MnuClickClick(tag); });
        if (def.alignRight)
            right.append(b);
        else
            bsSkinToolBar1->addWidget(b);
    }
    if (!right.isEmpty()) {
        auto *spacer = new QWidget(bsSkinToolBar1);
        spacer->setObjectName(QStringLiteral("tbSpacer"));
        // The expanding empty widget takes all free width and so pushes what follows to the right
        // edge.
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        bsSkinToolBar1->addWidget(spacer);
        for (QToolButton *b : right)
            bsSkinToolBar1->addWidget(b);
    }
    return true;
}

// Empties the box before loading, so a failed load leaves an empty report page and no stale
// buttons. m_reports is kept as a member because OpenReportItem searches it later.
bool TFrmMain::BuildReportCentre()
{
    clearToolBox(ButtonsBarRep);
    QString error;
    if (!loadReports(DM->DBCon, EditionNo, &m_reports, &error)) {
        Messenger::current().error(error);
        return false;
    }
    m_reportSections = buildReportCentre(m_reports);
    for (const ReportSection &s : m_reportSections) {
        QWidget *page = buttonPage(ButtonsBarRep, s.caption);
        for (const ReportItem &item : s.items) {
            auto *b = new QToolButton(page);
            b->setObjectName(QStringLiteral("rep%1").arg(item.tag));
            b->setText(item.caption);
            b->setIcon(moduleIcon(item.imageIndex, item.caption));
            b->setIconSize(QSize(22, 22));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setAutoRaise(true);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            b->setProperty("imageIndex", item.imageIndex);
            const int tag = item.tag;
            connect(b, &QToolButton::clicked, this, [this, tag] { OpenReportItem(tag); });
            static_cast<QVBoxLayout *>(page->layout())->insertWidget(page->layout()->count() - 1, b);
        }
    }
    // Without reports the whole left panel goes, the navigation page included, together with the
    // box that would switch it back on.
    if (m_reports.isEmpty()) {
        setSplitterVisible(false);
        PNav->hide();
        bsSkinCheckRadioBox1->hide();
    }
    return true;
}

void TFrmMain::MnuClickClick(int tag)
{
    if (m_modules)
        m_modules->OpenModule(tag);
    // Done even when no module was opened; the list is read afresh, so the call costs little and
    // cannot add a tab twice.
    ListOpenWindows();
}

// The right is checked before the search, so an operator without it gets message 0011 whether or
// not the report exists.
void TFrmMain::OpenReportItem(int iTag)
{
    if (!m_modules)
        return;
    if (!m_modules->GetReportRight(iTag)) {
        if (ModuleDispatcher::showMessage)
            ModuleDispatcher::showMessage(QStringLiteral("0011"), false);
        return;
    }
    const ReportDef *found = nullptr;
    int count = 0;
    for (const ReportDef &r : m_reports)
        if (r.iTag == iTag) {
            found = &r;
            ++count;
        }
    // The tag must name exactly one report. An unknown tag gives 0 and a duplicated one 2 or more,
    // and in both cases nothing opens, so no report is picked by chance.
    if (count != 1)
        return;
    if (openReport)
        openReport(*found, this);
    else
        Messenger::current().info(ModuleDispatcher::notAvailableText(found->RName));
}

void TFrmMain::ListOpenWindows()
{
    // Removing and adding tabs changes the current one; unblocked, that would call TabCChange and
    // activate child windows in the middle of the rebuild.
    const QSignalBlocker block(TabC);
    while (TabC->count() > 0)
        TabC->removeTab(0);
    for (QMdiSubWindow *sub : mdiArea->subWindowList(QMdiArea::CreationOrder))
        TabC->addTab(sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle());
}

void TFrmMain::TabCChange(int index)
{
    // Must use the same CreationOrder as ListOpenWindows, since a tab finds its window by position
    // only. The range test covers -1, which the tab bar sends when it has no tabs.
    const QList<QMdiSubWindow *> subs = mdiArea->subWindowList(QMdiArea::CreationOrder);
    if (index >= 0 && index < subs.size())
        mdiArea->setActiveSubWindow(subs[index]);
}

void TFrmMain::ShowNavPanel(bool show)
{
    ReportCentreShown = show;
    PNav->setVisible(show);
    setSplitterVisible(show);
}

void TFrmMain::bsSkinCheckRadioBox1Click()
{
    WriteSetting(QStringLiteral("Navigartion"),
                 bsSkinCheckRadioBox1->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
    ShowNavPanel(bsSkinCheckRadioBox1->isChecked());
}

void TFrmMain::setSplitterVisible(bool visible)
{
    // Handle 1 is the one between PNav and the MDI area; Qt numbers handles by the widget to their
    // right, and handle 0 is never shown.
    if (QSplitterHandle *h = bsSkinSplitter1->handle(1))
        h->setVisible(visible);
}

bool TFrmMain::splitterVisible() const
{
    const QSplitterHandle *h = bsSkinSplitter1->handle(1);
    // Asks isHidden and not isVisible, so the answer is also right while the main window itself is
    // not yet on screen.
    return h && !h->isHidden();
}

int TFrmMain::navPage() const
{
    return bsSkinPageControl1->currentIndex();
}

// Switches the page without storing it. The highlighted tab moves only if it is visible, so for
// the hidden navigation tab just the page changes.
void TFrmMain::showNavPage(int page)
{
    bsSkinPageControl1->setCurrentIndex(page);
    if (bsSkinPageTabs->isTabVisible(page)) {
        const QSignalBlocker block(bsSkinPageTabs);
        bsSkinPageTabs->setCurrentIndex(page);
    }
}

// The user's way to change pages: it ignores numbers out of range and stores the choice that
// FinishStartup reads at the next start.
void TFrmMain::setNavPage(int page)
{
    if (page < 0 || page >= bsSkinPageControl1->count())
        return;
    showNavPage(page);
    WriteSetting(QStringLiteral("CYNavIndex"), QString::number(page));
}

void TFrmMain::edtOrderEnter()
{
    const QString text = edtOrder->text();
    if (text.isEmpty())
        return;
    // Cleared before the command runs, because INIT writes its new state into this same box and a
    // later clear would wipe it out.
    edtOrder->clear();
    executeOrder(text);
}

// Words are compared in upper case, so typing is case-insensitive. Text that matches no command is
// tried as a module tag: "1901" opens the calendar window registered above, and anything that is
// not a number is ignored.
void TFrmMain::executeOrder(const QString &text)
{
    const QString word = text.toUpper();
    if (word == QLatin1String("CHECKORDER")) {
        if (sweepReservations)
            sweepReservations();
    } else if (word == QLatin1String("DESIGNMENU")) {
        // An unset adminGate counts as a refusal here and in the other protected commands, so they
        // stay closed until the gate is provided.
        if (ModuleDispatcher::adminGate && ModuleDispatcher::adminGate(this) && m_modules)
            m_modules->OpenMenuDesigner();
    } else if (word == QLatin1String("TOOLBAR")) {
        bsSkinToolBar1->setVisible(bsSkinToolBar1->isHidden());
    } else if (word == QLatin1String("MENUBAR")) {
        // no action
    } else if (word == QLatin1String("NAVBAR")) {
        // Toggles only what is on screen. Check box, ReportCentreShown and the stored setting stay
        // as they were, so the next activation of the background window restores the state of the
        // box.
        const bool show = PNav->isHidden();
        PNav->setVisible(show);
        setSplitterVisible(show);
    } else if (word == QLatin1String("ALATER")) {
        if (showAnomalyWindow)
            showAnomalyWindow(0);
    } else if (word == QLatin1String("INF")) {
        (new TFrmTX)->show();
    } else if (word == QLatin1String("SKIN")) {
        TFrmBaseSkin dlg(this);
        dlg.exec();
    } else if (word == QLatin1String("INIT")) {
        if (ModuleDispatcher::adminGate && ModuleDispatcher::adminGate(this) && golPub) {
            golPub->CaptionCapture = !golPub->CaptionCapture;
            edtOrder->setText(golPub->CaptionCapture ? QStringLiteral("true") : QStringLiteral("false"));
        }
    } else if (word == QLatin1String("CLEARACCOUNT")) {
        // The gate comes first, so someone who is not an administrator never sees the question,
        // and the deletion runs only after both have agreed.
        if (ModuleDispatcher::adminGate && ModuleDispatcher::adminGate(this)
            && Messenger::current().confirm(QStringLiteral("清除帐套将删除全部营业数据，且不能恢复。是否继续？"))) {
            if (clearAccount)
                clearAccount();
        }
    } else if (word.contains(QLatin1String("TIME"))) {
        bool ok = false;
        // The number starts after the four letters and is in milliseconds: "time 500" leaves "
        // 500", trimmed to 500. A negative or unreadable number changes nothing, nor does the
        // command while there is no background window.
        const int interval = text.mid(4).trimmed().toInt(&ok);
        if (ok && interval >= 0 && FrmBG)
            FrmBG->Timer1->setInterval(interval);
    } else {
        bool ok = false;
        const int tag = text.trimmed().toInt(&ok);
        if (ok)
            MnuClickClick(tag);
    }
}

// Starts the program only if no running copy could be brought to the front, so repeated clicks do
// not pile up copies.
void TFrmMain::StartOrActivateProgram(const QString &program)
{
    if (!zq::Launcher::bringToFront(program))
        zq::Launcher::startProgram(program);
}

void TFrmMain::Timer1Timer()
{
    // Prefers the clock of golPub, so a replaced clock also shows in the status bar; the system
    // time serves while golPub is missing.
    bsSkinStatusPanel3->setText(golPub ? golPub->clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                       : QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ++SweepTicks;
    // With the interval of 1000 ms the sweep runs on tick 301, roughly every five minutes; the
    // counter is reset first, so the next round starts from zero.
    if (SweepTicks > 300) {
        SweepTicks = 0;
        if (sweepReservations)
            sweepReservations();
    }
}

bool TFrmMain::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == bsSkinStatusPanel5 && e->type() == QEvent::MouseButtonDblClick) {
        if (openReportDesigner)
            openReportDesigner(this);
        else
            Messenger::current().info(ModuleDispatcher::notAvailableText(QStringLiteral("报表设计")));
        // The double-click is used up here; everything else goes on to the base class.
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

// Each attempt to close the window passes through this question, and ignoring the event is what
// keeps it open when the answer is no.
void TFrmMain::closeEvent(QCloseEvent *e)
{
    if (Messenger::current().confirm(QStringLiteral("是否要退出程序?")))
        e->accept();
    else
        e->ignore();
}

#include "moc_FrmMain.cpp"
