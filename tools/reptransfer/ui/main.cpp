// Ledgerlens: report files, operator password reset and the open-bill fix,
// behind the administrator gate.
#include "BoxMessenger.h"
#include "Clock.h"
#include "Db.h"
#include "FrmSheetwise.h"
#include "Messenger.h"
#include "DbWaitCursor.h"
#include "QtChinese.h"
#include "ReportTransfer.h"

#include <QApplication>

// Order matters: widgets need the QApplication, and a connection error is shown through the
// messenger set up before it. A failed connection exits with 1, a cancelled gate with 0.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    zq::core::BoxMessenger::useAsDefault();
    zq::widgets::installQtChinese(app);
    zq::widgets::installDbWaitCursor();
    QApplication::setApplicationName(QStringLiteral("Ledgerlens"));
    QApplication::setApplicationDisplayName(QStringLiteral("报表"));

    zq::Db db;
    if (!zq::reptransfer::connectDatabase(db)) {
        zq::core::Messenger::current().error(QStringLiteral("无法连接数据库，请检查是否把软件复制到服务器电脑！"));
        return 1;
    }
    zq::reptransfer::TFrmUser gate(db, zq::Clock::system());
    if (gate.exec() != QDialog::Accepted)
        return 0;
    // The accepted administrator's name becomes the actor passed along with password resets and
    // bill changes.
    zq::reptransfer::TFrmSheetwise frame(db, zq::Clock::system(), gate.operatorName);
    frame.exec();
    return 0;
}
