#pragma once
#include "BoxMessenger.h"

#include <QApplication>
#include <QByteArray>
#include <QTest>
#include <cstdio>

namespace zqtest {
// The engine this test process runs on: "sqlite" (default) or "pg".
inline QByteArray engine()
{
    const QByteArray e = qgetenv("ZQ_TEST_ENGINE");
    return e.isEmpty() ? QByteArray("sqlite") : e;
}
inline bool pgRequestedButMissing()
{
    return engine() == "pg" && qEnvironmentVariableIsEmpty("ZQ_TEST_PG");
}
} // namespace zqtest

// Like QTEST_MAIN, with a QApplication (tests drive real widgets offscreen), and
// exit code 77 (CTest: skipped) for the PostgreSQL entry when no server is named.
#define ZQ_TEST_MAIN(TestObject)                                                  \
    int main(int argc, char *argv[])                                              \
    {                                                                             \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                       \
            qputenv("QT_QPA_PLATFORM", "offscreen");                              \
        if (zqtest::pgRequestedButMissing()) {                                    \
            std::fprintf(stdout, "SKIP: ZQ_TEST_PG names no PostgreSQL server\n"); \
            return 77;                                                            \
        }                                                                         \
        QApplication app(argc, argv);                                             \
        zq::core::BoxMessenger::useAsDefault();                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                  \
        TestObject tc;                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                \
        return QTest::qExec(&tc, argc, argv);                                     \
    }
