/*
 * Sets up a database, a fixed clock and the two global pointers DM and golPub for a test, with a
 * messenger that records texts and answers yes to every question.
 */
#pragma once
// One station for the opening and input-dialog tests: its own program folder,
// database, data module and common object, and a recording messenger.
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "Messenger.h"
#include "TestAppDir.h"
#include "TestDb.h"

#include <QStringList>

struct OpeningMessenger : zq::core::Messenger {
    QStringList messages;
    void error(const QString &t, const QString &) override { messages << t; }
    void info(const QString &t, const QString &) override { messages << t; }
    bool confirm(const QString &t, const QString &) override
    {
        messages << t;
        return true;
    }
};

struct OpeningStation {
    zqtest::TestDb t;
    zqtest::TestAppDir dir;
    zq::FixedClock clock{QDateTime(QDate(2024, 5, 6), QTime(18, 0))};
    zq::core::TDM dm;
    // Takes the addresses of dm and clock, so it is declared after them and destroyed before them.
    zq::core::TCanYinPublic pub{&dm, &clock};
    bool ok = false;

    OpeningStation()
    {
        // The constructor carries on if the database fails, so a test has to check ok first.
        ok = t.ok() && dm.DBCon.open(t.params());
        zq::core::DM = &dm;
        zq::core::golPub = &pub;
        pub.OperatorId = QStringLiteral("1");
        pub.OperatorName = QStringLiteral("收银员");
        pub.TCWay = QStringLiteral("领位");
    }
    ~OpeningStation()
    {
        // Cleared before the members they point to are destroyed.
        zq::core::golPub = nullptr;
        zq::core::DM = nullptr;
    }
    zq::Db &db() { return dm.DBCon; }
};
