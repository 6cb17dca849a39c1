#pragma once
// Stations of the back office for tests that drive its windows. Only tests that
// link the back office (zq_testsupport_backoffice) include this.
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "LoginService.h"
#include "TestAppDir.h"
#include "TestDb.h"

#include <QDateTime>

namespace zqtest {

// A station's own program folder and database, with the data module on it set as
// the global DM while the station lives.
struct DataStation {
    TestDb t;
    TestAppDir dir;
    zq::core::TDM dm;
    bool ok = false;

    DataStation()
    {
        ok = t.ok() && dm.DBCon.open(t.params());
        zq::core::DM = &dm;
    }
    ~DataStation() { zq::core::DM = nullptr; }
    DataStation(const DataStation &) = delete;
    DataStation &operator=(const DataStation &) = delete;

    zq::Db &db() { return dm.DBCon; }
};

// A data station with the common object on it (golPub) and a clock that stands
// still; no failed logins of an earlier test are remembered.
struct BackofficeStation : DataStation {
    zq::FixedClock clock;
    zq::core::TCanYinPublic pub{&dm, &clock};

    explicit BackofficeStation(const QDateTime &now) : clock(now)
    {
        zq::core::golPub = &pub;
        zq::core::LoginThrottle::instance().clear();
    }
    ~BackofficeStation() { zq::core::golPub = nullptr; }
};

// For the login, gate, card and event-log tests: 6 May 2024, 10:00.
struct Station : BackofficeStation {
    Station() : BackofficeStation(QDateTime(QDate(2024, 5, 6), QTime(10, 0))) {}
};

// For the opening and input-dialog tests: 6 May 2024, 18:00, the cashier
// "收银员" (operator 1) at the desk, seating guests by "领位".
struct OpeningStation : BackofficeStation {
    OpeningStation() : BackofficeStation(QDateTime(QDate(2024, 5, 6), QTime(18, 0)))
    {
        pub.OperatorId = QStringLiteral("1");
        pub.OperatorName = QStringLiteral("收银员");
        pub.TCWay = QStringLiteral("领位");
    }
};

} // namespace zqtest
