#pragma once
#include "Db.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zqtest {

// A fresh database on the engine this test process runs on (ZQ_TEST_ENGINE):
// an SQLite file in a temporary folder, or a new PostgreSQL database on the
// server named by ZQ_TEST_PG ("host=... port=... user=..."), dropped afterwards.
class TestDb {
public:
    // WithSampleBills: the learning set with its bills of the day.
    enum class Schema { None, Full, WithSample, WithSampleBills };
    explicit TestDb(Schema schema = Schema::Full);
    ~TestDb();
    TestDb(const TestDb &) = delete;
    TestDb &operator=(const TestDb &) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    zq::Db &db() { return *m_db; }
    zq::Engine engine() const { return m_params.engine; }
    // Parameters to open more connections to the same database (a second station).
    const zq::ConnectionParams &params() const { return m_params; }
    // Opens another connection to the same database.
    std::unique_ptr<zq::Db> openAnother() const;

    // The PostgreSQL server of ZQ_TEST_PG, with an empty database name.
    static zq::ConnectionParams pgServer();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<zq::Db> m_db;
    zq::ConnectionParams m_params;
    QString m_pgName;
    bool m_ok = false;
    QString m_error;
};

} // namespace zqtest

// Use at the top of a test function: fails the test with the reason when the
// database could not be made.
#define ZQ_REQUIRE_DB(tdb) QVERIFY2((tdb).ok(), qPrintable((tdb).error()))
