/*
 * Makes a database for one test, opens it, installs the chosen schema and removes it at the end.
 * On PostgreSQL, creating and dropping go through a separate connection to the postgres database,
 * because a database cannot be dropped from within itself. The SQLite file disappears with its
 * temporary folder. The constructor stops at the first failure and keeps the reason, so ok() has
 * to be checked before db(), whose pointer may still be null.
 */
#include "TestDb.h"
#include "SchemaInstaller.h"
#include "ZqTest.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>

namespace zqtest {

static QAtomicInt s_counter;

zq::ConnectionParams TestDb::pgServer()
{
    zq::ConnectionParams p = zq::ConnectionParams::fromConnInfo(qEnvironmentVariable("ZQ_TEST_PG"));
    p.connectTimeoutSecs = 10;
    return p;
}

TestDb::TestDb(Schema schema)
{
    if (zqtest::engine() == "pg") {
        zq::ConnectionParams admin = pgServer();
        admin.database = QStringLiteral("postgres");
        // Process id, counter and random number, as in zqt_4711_0_52318. The counter separates
        // databases of one process, the random part those of a reused process id.
        m_pgName = QStringLiteral("zqt_%1_%2_%3")
                       .arg(QCoreApplication::applicationPid())
                       .arg(s_counter.fetchAndAddRelaxed(1))
                       .arg(QRandomGenerator::global()->bounded(1000000));
        {
            zq::Db a;
            if (!a.open(admin)) {
                m_error = QStringLiteral("cannot reach PostgreSQL: ") + a.lastError();
                return;
            }
            // PostgreSQL accepts an encoding other than the template's only when copying
            // template0.
            if (!a.execRaw(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(m_pgName))) {
                m_error = a.lastError();
                return;
            }
        }
        m_params = admin;
        m_params.database = m_pgName;
    } else {
        m_params.engine = zq::Engine::SQLite;
        m_params.file = m_dir.filePath(QStringLiteral("test.db"));
    }
    m_db = std::make_unique<zq::Db>();
    if (!m_db->open(m_params)) {
        m_error = m_db->lastError();
        return;
    }
    if (schema != Schema::None) {
        if (!zq::SchemaInstaller::install(*m_db, schema == Schema::WithSample || schema == Schema::WithSampleBills,
                                          &m_error, schema == Schema::WithSampleBills))
            return;
    }
    m_ok = true;
}

TestDb::~TestDb()
{
    if (m_db)
        m_db->close();
    m_db.reset();
    // The name is set before the database is created, so this also runs after a failed creation,
    // which IF EXISTS allows for. FORCE ends connections from openAnother that are still open.
    if (!m_pgName.isEmpty()) {
        zq::ConnectionParams admin = pgServer();
        admin.database = QStringLiteral("postgres");
        zq::Db a;
        if (a.open(admin))
            a.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
    }
}

std::unique_ptr<zq::Db> TestDb::openAnother() const
{
    auto db = std::make_unique<zq::Db>();
    // The connection is returned even if opening failed, so the caller has to check it.
    db->open(m_params);
    return db;
}

} // namespace zqtest
