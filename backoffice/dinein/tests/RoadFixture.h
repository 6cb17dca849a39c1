#pragma once
// For the tests that walk the road as the staff would: a station logged in
// through the login window, and acting on a modal window once it comes up.
#include "OpeningFixture.h"
#include "FrmLogin.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

struct RoadStation {
    zq::core::TDM dm;
    std::unique_ptr<zq::core::TCanYinPublic> pub;

    // Opens the database, makes the common object and logs in as the
    // administrator of the learning set ("001", no password).
    bool logIn(zqtest::TestDb &t)
    {
        if (!dm.DBCon.open(t.params()))
            return false;
        zq::core::DM = &dm;
        pub = std::make_unique<zq::core::TCanYinPublic>(&dm);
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

// Runs action on the first modal window of type T that comes up.
template <typename T>
void whenModal(std::function<void(T *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}
