#pragma once
// For the tests that walk the road as the staff would: a station logged in
// through the login window.
#include "CanYinPublic.h"
#include "DM.h"
#include "FrmLogin.h"
#include "Modules.h"
#include "WindowDriving.h"
#include "TestDb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace zqtest {

struct RoadStation {
    zq::core::TDM dm;
    std::unique_ptr<zq::core::TCanYinPublic> pub;

    // Opens the database, makes the common object and logs in as the
    // administrator of the learning set ("001", no password). clock: the
    // program's clock (null: the system's).
    bool logIn(TestDb &t, const zq::Clock *clock = nullptr)
    {
        if (!dm.DBCon.open(t.params()))
            return false;
        zq::core::DM = &dm;
        pub = std::make_unique<zq::core::TCanYinPublic>(&dm, clock);
        zq::core::golPub = pub.get();
        if (!zq::core::golPub->LoadOptions())
            return false;
        TFrmLogin login;
        login.show();
        if (!QTest::qWaitForWindowExposed(&login))
            return false;
        QTest::keyClicks(login.bsSkinEdit1, QStringLiteral("001"));
        QTest::mouseClick(login.bsSkinSpeedButton1, Qt::LeftButton);
        return login.LoginOk;
    }
};

// Opens module tag from the main window's menu as the staff would and waits
// for its window to be shown; null when the module opens no W.
template <typename W>
W *openModuleWindow(int tag)
{
    zq::core::golPub->OpenModule(tag);
    auto *w = qobject_cast<W *>(zq::core::ModuleDispatcher::openWindow(tag));
    if (w && !QTest::qWaitForWindowExposed(w))
        qWarning("window of module %d not shown", tag);
    return w;
}

} // namespace zqtest
