/*
 * Starts the back office: it sets up Qt, connects the modules to the shared golPub object through
 * hooks, creates the data module and runs the main form. The hooks are wired before DM and the
 * main form exist, so they look golPub up when called. If FormCreate returns false, the program
 * ends with exit code 0 and never enters the event loop.
 */
#include "AdminModules.h"
#include "CanYinPublic.h"
#include "DM.h"
#include "FrmAdminGate.h"
#include "FrmBaseSysLog.h"
#include "FrmMain.h"
#include "FrmQueryField.h"
#include "LibfprintEngine.h"
#include "DineIn.h"
#include "MasterDataModules.h"
#include "MemberModules.h"
#include "Modules.h"
#include "SingleInstance.h"

#include "BoxMessenger.h"
#include "DbWaitCursor.h"
#include "QtChinese.h"

#include <QApplication>

using namespace zq::core;

// The program's own wiring of the hooks that tests replace.
static void wireHooks()
{
    // Events that arrive while golPub is null are dropped.
    ModuleDispatcher::eventLog = [](const ModuleLogEntry &e) {
        if (golPub)
            golPub->WriteEventLog(e.tag, e.kind, e.moduleName, e.argument, e.messageId);
    };
    ModuleDispatcher::adminGate = [](QWidget *parent) { return TFrmUser1::Confirm(parent); };
    TFrmQueryField::isAdminProvider = [] { return golPub && golPub->IsAdmin; };
    // This hook and the next use golPub unchecked, so it must be set before a form prints.
    TFrmBaseSysLog::openPrintDesigner = [](QWidget *form, int tag, int mask) {
        golPub->OpenPrintDesigner(tag, mask, form);
    };
    TFrmBaseSysLog::printWithDefaultTemplate = [](QWidget *form, int tag) { golPub->PrintWithDefaultTemplate(tag, form); };
    registerSecurityModules();
    zq::dinein::registerDineInModules();
    registerAdminModules();
    zq::members::registerMemberModules();
    zq::masterdata::registerMasterDataModules();
}

int main(int argc, char *argv[])
{
    zq::prepareDeviceEventLoop();
    QApplication app(argc, argv);
    zq::widgets::installQtChinese(app);
    zq::widgets::installDbWaitCursor();
    zq::core::BoxMessenger::useAsDefault();
    // Several copies may run at once: the lock is taken, never tested.
    zq::SingleInstance instance(QStringLiteral("Tallydesk"));
    instance.tryAcquire();
    QApplication::setApplicationName(QStringLiteral("Tallydesk"));
    QApplication::setApplicationDisplayName(QStringLiteral("餐饮管理后台"));
    // Off during start-up, so that a window closed while FormCreate runs does not count as the
    // last one.
    QApplication::setQuitOnLastWindowClosed(false);

    wireHooks();
    DM = new TDM;
    TFrmMain main;
    if (!main.FormCreate())
        return 0;
    QApplication::setQuitOnLastWindowClosed(true);
    main.show();
    main.FormShow();
    return app.exec();
}
