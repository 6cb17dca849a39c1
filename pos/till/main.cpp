// Snaptill: the touch till of the fast-food counter and the takeaway desk.
#include "BoxMessenger.h"
#include "Clock.h"
#include "FrmBasePosBill.h"
#include "FrmMainKC.h"
#include "InstallAdScreen.h"
#include "DbWaitCursor.h"
#include "LibfprintEngine.h"
#include "QtChinese.h"
#include "SecondStart.h"
#include "SingleInstance.h"
#include "TillDM.h"
#include "TillScreens.h"
#include "TillShiftScreens.h"

#include <QApplication>
#include <QPointer>

#include <exception>

namespace {

// Errors that escape an event handler reach the start screen's error routine
// instead of ending the program.
class TillApplication : public QApplication {
public:
    using QApplication::QApplication;
    // A QPointer turns null by itself once the start screen is destroyed, and it is null until
    // main sets it, so report drops an error at either end of the program's life instead of
    // calling a dead window.
    QPointer<zq::pos::TFrmMainKC> frame;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            report(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            report(QStringLiteral("未知错误"));
        }
        // False tells Qt the event was not handled; the event loop then goes on with the next one.
        return false;
    }

private:
    void report(const QString &message)
    {
        if (frame)
            frame->ApplicationEvents1Exception(message);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // Has to come before the QApplication, whose constructor settles which event dispatcher the
    // program runs on.
    zq::prepareDeviceEventLoop();
    TillApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Snaptill"));
    QApplication::setApplicationDisplayName(QStringLiteral("快餐收银"));
    zq::core::BoxMessenger::useAsDefault();
    zq::widgets::installQtChinese(app);
    zq::widgets::installDbWaitCursor();

    zq::SingleInstance instance(QStringLiteral("Snaptill"));
    if (!zq::widgets::startOnce(instance))
        return 0;

    // The start screen gets its bill window from this slot, so it must be filled before a login
    // can succeed.
    zq::pos::TillScreens::billScreen() = [](zq::pos::TCanYinPublic &pub, QWidget *parent) -> QDialog * {
        return new zq::pos::TFrmBasePosBill(pub, parent);
    };

    zq::pos::installShiftScreens();
    zq::pos::installAdScreen();

    auto *dm = new zq::pos::TDM;
    zq::pos::DM = dm;
    // Both layers look the data module up through their own pointer, and both must name the same
    // object.
    zq::core::DM = dm;
    int rc = 0;
    {
        // The inner block destroys the start screen, which was given a reference to the data
        // module, before that module is deleted below.
        zq::pos::TFrmMainKC frame(*dm, zq::Clock::system());
        app.frame = &frame;
        zq::widgets::comeToFrontOnSecondStart(instance, &frame);
        frame.showMaximized();
        // When FormShow refuses, the event loop is never entered and the program ends with code 0.
        if (frame.FormShow())
            rc = app.exec();
    }
    zq::core::DM = nullptr;
    zq::pos::DM = nullptr;
    delete dm;
    return rc;
}
