#pragma once
// Shared by the login, gate, card and event-log tests: one station with its
// own program folder, database, data module and common object, and a recording
// messenger so that nothing modal blocks.
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "LoginService.h"
#include "Messenger.h"
#include "TestAppDir.h"
#include "TestDb.h"

#include <QStringList>

struct RecordingMessenger : zq::core::Messenger {
    QStringList messages;
    QStringList confirmations;
    bool answer = true;
    void error(const QString &t, const QString &) override { messages << t; }
    void info(const QString &t, const QString &) override { messages << t; }
    bool confirm(const QString &t, const QString &) override
    {
        confirmations << t;
        return answer;
    }
};

struct Station {
    zqtest::TestDb t;
    zqtest::TestAppDir dir;
    zq::FixedClock clock{QDateTime(QDate(2024, 5, 6), QTime(10, 0))};
    zq::core::TDM dm;
    zq::core::TCanYinPublic pub{&dm, &clock};
    bool ok = false;

    Station()
    {
        ok = t.ok() && dm.DBCon.open(t.params());
        zq::core::DM = &dm;
        zq::core::golPub = &pub;
        zq::core::LoginThrottle::instance().clear();
    }
    ~Station()
    {
        zq::core::golPub = nullptr;
        zq::core::DM = nullptr;
    }
    zq::Db &db() { return dm.DBCon; }
};
