/*
 * Measures how well several processes write one SQLite file at the same time, using the same
 * executable in two roles. The parent makes the file anew, installs the schema, adds the tables
 * each station will open and lets go of its own connection before it starts one process per
 * station. A child learns its station number from the command line, shares only the database file
 * with the others and reports in one line on standard output. The parent reads those lines by
 * position, so what the child prints and what the parent splits must change together.
 */
#include "WritersBench.h"
#include "BillNumbers.h"
#include "Clock.h"
#include "Db.h"
#include "OpenTable.h"
#include "Options.h"
#include "SchemaInstaller.h"
#include "TableStates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace zq;
using namespace zq::core;

namespace bench {

namespace {

// Gives the word after the first occurrence of key, even if that word is itself an option; the
// fallback when key is absent or stands last.
QString value(const QStringList &args, const QString &key, const QString &fallback = QString())
{
    const int i = args.indexOf(key);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

// Station 3 with k = 1 gives W03_1. The parent inserts the tables under these codes and the child
// opens them, so both must go through here; the station number keeps the processes off each
// other's tables.
QString tableCode(int station, int k)
{
    return QStringLiteral("W%1_%2").arg(station, 2, 10, QLatin1Char('0')).arg(k);
}

// One station: runs rounds of a bill number and a table opening (freed again);
// prints "<failures> <slowest ms> <total ms> <first error>".
int child(const QString &file, int station, int runs)
{
    Db db;
    ConnectionParams p;
    p.file = file;
    if (!db.open(p)) {
        // A child without a database counts both operations of all its rounds as failed and still
        // prints three numbers, so the parent can read the line as usual.
        std::printf("%d 0 0 %s\n", runs * 2, qPrintable(db.lastError()));
        return 1;
    }
    const Clock &clock = Clock::system();
    Options options;
    const QString op = QStringLiteral("001");
    int failures = 0;
    qint64 slowest = 0;
    QString first;
    QElapsedTimer all;
    all.start();
    auto note = [&](const QString &error, qint64 ms) {
        slowest = std::max(slowest, ms);
        if (!error.isEmpty() && failures++ == 0)
            first = error;
    };
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const auto n = BillNumbers::NextBillNumber(db, clock, QStringLiteral("XFMaster"), QStringLiteral("BNo"), 0, op);
        note(n.ok ? QString() : n.error, t.elapsed());

        t.start();
        dinein::OpenTableRequest req;
        // Rounds 0, 1, 2 and 3 use tables 0, 1, 2 and 0: a table comes round again after three
        // rounds and is then requested as idle, hence the release below. That release is outside
        // the operation's time but inside the total.
        req.tableCode = tableCode(station, i % 3);
        req.seenState = TableIdle;
        req.guests = 2;
        const auto r = dinein::OpenTable::openTable(db, clock, options, dinein::OpenTableOperator{op, QStringLiteral("bench")}, req);
        note(r.ok() ? QString() : (r.error.isEmpty() ? r.messageId() : r.error), t.elapsed());
        if (r.ok())
            TableStates::SetTableState(db, clock, req.tableCode, OpRelease, 0, r.billNo);
    }
    // simplified() turns line breaks and runs of blanks into single spaces, which keeps the report
    // on one line that the parent can split at spaces.
    std::printf("%d %lld %lld %s\n", failures, slowest, all.elapsed(), qPrintable(first.simplified()));
    return 0;
}

} // namespace

int runWritersBench(const QStringList &args)
{
    const QString file = value(args, QStringLiteral("--db"), QStringLiteral("/tmp/bench_writers.db"));
    const int runs = value(args, QStringLiteral("--runs"), QStringLiteral("300")).toInt();
    if (args.contains(QStringLiteral("--writer-child")))
        return child(file, value(args, QStringLiteral("--writer-child")).toInt(), runs);
    if (!args.contains(QStringLiteral("--writers")))
        return -1;
    const int writers = value(args, QStringLiteral("--writers")).toInt();
    if (writers < 1 || runs < 1)
        return 2;

    // A fresh file with the learning set's options and three tables a station.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    {
        Db db;
        ConnectionParams p;
        p.file = file;
        QString error;
        if (!db.open(p) || !SchemaInstaller::install(db, true, &error)) {
            std::fprintf(stderr, "database: %s %s\n", qPrintable(db.lastError()), qPrintable(error));
            return 1;
        }
        for (int s = 0; s < writers; ++s)
            for (int k = 0; k < 3; ++k)
                db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, MNum, TAut_ID, fAut_ID) "
                                       "SELECT ?, ?, 1, 4, (SELECT min(Aut_ID) FROM B_CRoomType), (SELECT min(Aut_ID) FROM B_XF)"),
                        {tableCode(s, k), tableCode(s, k)});
        const auto sqliteVersion = db.scalar(QStringLiteral("SELECT sqlite_version()"));
        std::printf("SQLite %s, file %s, journal_mode=WAL synchronous=FULL, lock wait %d ms; %d processes x %d rounds "
                    "(a bill number and a table opening each)\n",
                    qPrintable(sqliteVersion.value_or(QVariant()).toString()), qPrintable(file), Db::kLockWaitMs, writers, runs);
    }

    QElapsedTimer wall;
    wall.start();
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int s = 0; s < writers; ++s) {
        auto proc = std::make_unique<QProcess>();
        proc->start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--writer-child"), QString::number(s), QStringLiteral("--db"), file,
                     QStringLiteral("--runs"), QString::number(runs)});
        procs.push_back(std::move(proc));
    }
    int failures = 0, crashed = 0;
    qint64 slowest = 0;
    QString first;
    for (auto &proc : procs) {
        proc->waitForFinished(-1);
        const QList<QByteArray> parts = proc->readAllStandardOutput().trimmed().split(' ');
        // A process that never started has printed nothing, which splits into one empty part;
        // fewer than three parts counts as lost, just as a crash does.
        if (proc->exitStatus() != QProcess::NormalExit || parts.size() < 3) {
            ++crashed;
            continue;
        }
        const int f = parts.at(0).toInt();
        failures += f;
        slowest = std::max(slowest, parts.at(1).toLongLong());
        if (f && first.isEmpty())
            first = QString::fromUtf8(parts.mid(3).join(' '));
    }
    const double seconds = wall.elapsed() / 1000.0;
    std::printf("writers: %d operations in %.1f s (%.0f/s), failures %d%s%s, slowest operation %lld ms%s\n",
                writers * runs * 2, seconds, writers * runs * 2 / seconds, failures, first.isEmpty() ? "" : ": ",
                qPrintable(first), slowest, crashed ? qPrintable(QStringLiteral(", %1 processes lost").arg(crashed)) : "");
    return failures || crashed ? 1 : 0;
}

} // namespace bench
