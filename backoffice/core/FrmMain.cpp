#include "FrmMain.h"
#include "AppPaths.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "DatabaseOpener.h"
#include "FrmBase.h"
#include "FrmLinkDB.h"
#include "FrmLogin.h"
#include "Launcher.h"
#include "Messenger.h"
#include "Money.h"
#include "Registry.h"
#include "ScriptRunner.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

using namespace zq::core;

std::function<bool(QWidget *)> TFrmMain::loginOverride;

TFrmMain::TFrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("主界面"));
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea);

    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setFrameShape(QFrame::StyledPanel);
        return l;
    };
    bsSkinStatusPanel1 = label("bsSkinStatusPanel1", QStringLiteral("操作员"));
    bsSkinStatusPanel3 = label("bsSkinStatusPanel3", QString());
    bsSkinStatusPanel4 = label("bsSkinStatusPanel4", QString());
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setVisible(false);
        return b;
    };
    sbCKPos = button("sbCKPos", QStringLiteral("快餐前台"));
    sbPos = button("sbPos", QStringLiteral("点菜前台"));
    sbSCPos = button("sbSCPos", QStringLiteral("外卖前台"));
    statusBar()->addWidget(bsSkinStatusPanel1, 2);
    statusBar()->addWidget(bsSkinStatusPanel3, 1);
    statusBar()->addWidget(bsSkinStatusPanel4, 1);
    statusBar()->addPermanentWidget(sbCKPos);
    statusBar()->addPermanentWidget(sbPos);
    statusBar()->addPermanentWidget(sbSCPos);
    connect(sbCKPos, &QToolButton::clicked, this, [] {
        if (!zq::Launcher::bringToFront(QStringLiteral("Snaptill")))
            zq::Launcher::startProgram(QStringLiteral("Snaptill"));
    });
    connect(sbPos, &QToolButton::clicked, this, [] {
        if (!zq::Launcher::bringToFront(QStringLiteral("Tablehost")))
            zq::Launcher::startProgram(QStringLiteral("Tablehost"));
    });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmMain::Timer1Timer);
}

TFrmMain::~TFrmMain() = default;

QString TFrmMain::ReadSetting(const QString &name)
{
    return zq::Registry::read(name);
}

void TFrmMain::WriteSetting(const QString &name, const QString &value)
{
    zq::Registry::write(name, value);
}

bool TFrmMain::FormCreate()
{
    if (!DM)
        DM = new TDM;
    if (!golPub)
        golPub = new TCanYinPublic(DM);
    golPub->CaptionCapture = false;
    golPub->IsHeadOffice = golPub->isGoods = golPub->isStock = golPub->isCuXiao = true;
    TFrmBase::captionCaptureProvider = [] { return golPub && golPub->CaptionCapture; };

    golPub->AppPath = zq::appDir();
    golPub->NetEdition = zq::hasMarker(QStringLiteral("net"));

    auto isProgram = [](const char *name) {
        const QFileInfo fi(zq::appFile(QLatin1String(name)));
        return fi.isFile() && fi.isExecutable();
    };
    sbCKPos->setVisible(isProgram("Snaptill"));
    sbPos->setVisible(isProgram("Tablehost"));
    sbSCPos->setVisible(isProgram("Carryquill"));

    QString error;
    if (!DatabaseOpener::openStationFile(DM->ConDit, zq::appFile(QStringLiteral("Report/sysDit.db")),
                                         QStringLiteral("local/sysdit.sql"), QStringLiteral("dit_Grid"), &error)) {
        Messenger::current().error(error);
        return false;
    }
    EditionNo = 0;
    golPub->EditionLevel = 0;
    if (golPub->NetEdition)
        zq::Launcher::startProgram(QStringLiteral("Picferry"));

    if (!OpenDatabases())
        return false;
    Timer1->start();
    runScriptFiles();

    if (!golPub->LoadOptions(&error)) {
        Messenger::current().error(error);
        return false;
    }
    golPub->FixColor = int(palette().color(QPalette::Button).rgb() & 0xFFFFFF);

    if (!showLogin())
        return false;

    if (zq::hasMarker(QStringLiteral("sample")))
        setWindowTitle(windowTitle() + QStringLiteral("--[学习帐套]"));

    if (golPub->NetEdition && !golPub->CheckServerDate()) {
        Messenger::current().error(QStringLiteral("跟服务器时间不对应，不可以运行，请纠正系统时间！"));
        return false;
    }
    return true;
}

void TFrmMain::FormShow()
{
    showMaximized();
}

bool TFrmMain::OpenDatabases()
{
    QString error;
    if (!DatabaseOpener::openStationFile(DM->OEMCon, zq::appFile(QStringLiteral("tmp/Temp.db")),
                                         QStringLiteral("local/temp.sql"), QStringLiteral("DBOEM"), &error)) {
        Messenger::current().error(error);
        return false;
    }
    QSqlQuery q;
    if (DM->OEMCon.exec(QStringLiteral("SELECT Title, Version FROM DBOEM"), {}, &q) && q.next()) {
        const QString title = q.value(0).toString();
        const QString version = zq::Money::fromDb(q.value(1)).toPlainString();
        setWindowTitle(title + QStringLiteral(" ver:") + version);
        QApplication::setApplicationDisplayName(title);
        bsSkinStatusPanel4->setText(QStringLiteral("Ver:") + version);
    }
    q.finish();
    DM->DBCon.close();

    const bool sample = zq::hasMarker(QStringLiteral("sample"));
    if (!golPub->NetEdition) {
        if (!DatabaseOpener::attachStandalone(golPub->AppPath, &error)) {
            Messenger::current().error(QStringLiteral("无法连接数据库，系统退出！请检查是否安装数据库！"));
            return false;
        }
        golPub->DatabaseName = sample ? DatabaseOpener::sampleName() : DatabaseOpener::liveName();
        if (!DatabaseOpener::openStandalone(DM->DBCon, golPub->AppPath, golPub->DatabaseName)) {
            Messenger::current().error(QStringLiteral("无法连接数据库，系统退出！请检查是否安装数据库！"));
            return false;
        }
        return true;
    }

    golPub->DatabaseName.clear();
    const QString server = ReadSetting(QStringLiteral("DBServer"));
    if (!server.isEmpty()
        && DatabaseOpener::openNetwork(DM->DBCon, server, ReadSetting(QStringLiteral("DBUser")),
                                       zq::Registry::readSecret(QStringLiteral("DBPWD")),
                                       TFrmLinkDB::stationDatabaseName(), &error))
        return true;
    TFrmLinkDB dlg(DM->DBCon, this);
    dlg.exec();
    return dlg.Linked && DM->DBCon.isOpen();
}

void TFrmMain::runScriptFiles()
{
    // Statement files run at every start while they lie there; each one runs
    // whole or not at all, and a failure is reported without stopping start-up.
    for (const QString &name : {QStringLiteral("Template/ver%1"), QStringLiteral("Template/Rep%1")}) {
        const QString path = zq::appFile(name.arg(EditionNo));
        if (!QFileInfo::exists(path))
            continue;
        const zq::ScriptRunner::Result r = zq::ScriptRunner::runFile(DM->DBCon, path);
        if (!r.ok)
            Messenger::current().error(QStringLiteral("%1 (%2): %3").arg(path).arg(r.failedLine).arg(r.error));
    }
}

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

void TFrmMain::Timer1Timer()
{
    bsSkinStatusPanel3->setText(golPub ? golPub->clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                       : QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void TFrmMain::closeEvent(QCloseEvent *e)
{
    if (Messenger::current().confirm(QStringLiteral("是否要退出程序?")))
        e->accept();
    else
        e->ignore();
}

#include "moc_FrmMain.cpp"
