// Times the dish browser's data work on 2,000 dishes in 40 categories:
//   bench_masterdata [--engine sqlite|pg] [--db PATH|CONNINFO] [--pgname NAME] [--runs N]
// SQLite: PATH is the database file (default /tmp/bench_masterdata.db). PostgreSQL:
// CONNINFO as "host=... port=... user=..." (default: $ZQ_TEST_PG); the database
// NAME (default zq_bench_masterdata) is made afresh.
// Measured: opening the browser (the whole list and the category tree), a
// category click (the node's sub-tree as an in-memory filter), a find (the list
// again with a bound condition) and "生成简拼" over every dish.
#include "BenchDatabase.h"
#include "Browser.h"
#include "CategoryTree.h"
#include "Db.h"
#include "DishService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zq;
using namespace zq::masterdata;
using zq::core::CategoryTree;

namespace {

// Both the number of dishes inserted and the number main expects back: a list load or a 简拼 run
// that returns another count ends the program with code 2 or 5.
constexpr int kDishes = 2000;

// Returns the word after the first exact match of name. A flag that is missing, or that stands
// last with no value after it, gives the fallback.
QString arg(const QStringList &args, const QString &name, const QString &fallback)
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

// Fills both tables in one transaction and appends the tree text of each category to nodes. Main
// draws its clicks from that list, so the text must come from the same CategoryTree::nodeText that
// the tree uses.
bool generate(Db &db, QStringList *nodes)
{
    const QString pool = QStringLiteral("宫保鸡丁鱼香肉丝麻婆豆腐红烧排骨清蒸鲈鱼白灼虾仁干煸四季豆酸菜鱼水煮牛肉回锅肉蒜蓉西兰花糖醋里脊");
    Transaction tx(db);
    if (!tx.isActive())
        return false;
    QList<qint64> cats;
    for (int top = 1; top <= 20; ++top) {
        // Codes nest by prefix: top 3 gives "03" and its child "0301". Twenty tops with one child
        // each make the 40 categories.
        const QString code = QStringLiteral("%1").arg(top, 2, 10, QLatin1Char('0'));
        for (const QString &c : {code, code + QStringLiteral("01")}) {
            const auto id = db.scalar(QStringLiteral("INSERT INTO B_ChuPinType (ID, TName) VALUES (?, ?) RETURNING Aut_ID"),
                                      {c, QStringLiteral("类别") + c});
            if (!id)
                return false;
            cats << id->toLongLong();
            *nodes << CategoryTree::nodeText(c, QStringLiteral("类别") + c, true);
        }
    }
    for (int i = 0; i < kDishes; ++i) {
        QString name;
        // The characters depend on i alone, so each run builds the same names. Dish 0 takes
        // positions 0, 13, 26 and 39 of the pool, and the modulo wraps larger positions round.
        for (int k = 0; k < 4; ++k)
            name += pool.at((i * 7 + k * 13) % pool.size());
        // Codes run from "00001" to "02000"; the find in main counts on this width. Dishes go
        // round the categories in turn, 2000 / 40 = 50 in each, so no category is empty. Prices
        // run from 10 to 99.
        if (!db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, Unit1, UPrice1, isTJ, isStore) "
                                    "VALUES (?, ?, ?, '份', ?, ?, ?)"),
                     {QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')), name, cats.at(i % cats.size()),
                      QString::number(10 + i % 90), i % 9 == 0 ? 1 : 0, i % 5 == 0 ? 1 : 0}))
            return false;
    }
    return tx.commit();
}

struct Stats {
    std::vector<double> ms;
    void add(qint64 ns) { ms.push_back(double(ns) / 1e6); }
    // Sorts the samples in place and picks the nearest rank. With 40 samples p95 is int(0.95 * 39
    // + 0.5) = index 37 and p50 is index 20. No samples give 0.
    double pct(double p)
    {
        std::sort(ms.begin(), ms.end());
        if (ms.empty())
            return 0;
        const size_t i = std::min(ms.size() - 1, size_t(p * double(ms.size() - 1) + 0.5));
        return ms[i];
    }
};

// The limit decides only the word at the end of the line; main returns 0 whether or not a figure
// is over.
void report(const char *what, Stats &s, double limitMs)
{
    const double p95 = s.pct(0.95);
    std::printf("%-28s runs %3zu  p50 %8.2f ms  p95 %8.2f ms  (limit %.0f ms) %s\n", what, s.ms.size(), s.pct(0.5), p95,
                limitMs, p95 <= limitMs ? "ok" : "OVER");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const Engine engine = arg(args, "--engine", "sqlite") == QLatin1String("pg") ? Engine::PostgreSQL : Engine::SQLite;
    const QString target = arg(args, "--db", engine == Engine::SQLite ? QStringLiteral("/tmp/bench_masterdata.db")
                                                                     : qEnvironmentVariable("ZQ_TEST_PG"));
    const int runs = arg(args, "--runs", "40").toInt();
    Db db;
    QString error;
    // The false stands where the other benches pass their --reuse flag: this one fills its tables
    // anew each time.
    if (!bench::openBenchDatabase(engine, target, arg(args, "--pgname", "zq_bench_masterdata"), false, db, &error)) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(error));
        return 1;
    }
    QStringList nodes;
    if (!generate(db, &nodes)) {
        std::fprintf(stderr, "cannot fill the database: %s\n", qPrintable(db.lastError()));
        return 1;
    }
    // Runs after the bulk insert and before the first clock, so its cost is in none of the
    // figures.
    db.optimize();
    std::printf("engine %s, %d dishes in %lld categories\n", engine == Engine::SQLite ? "SQLite" : "PostgreSQL", kDishes,
                static_cast<long long>(nodes.size()));

    BrowserDescriptor d;
    d.table = QStringLiteral("B_ChuPin");
    d.listSelect = QStringLiteral("select * from B_ChuPin");
    d.listOrder = QStringLiteral("C_ID");
    d.treeTable = QStringLiteral("B_ChuPinType");
    d.treeFkField = QStringLiteral("B_ChuPinTypeAut_ID");
    d.treeKeyField = QStringLiteral("ID");

    RecordTable table;
    RecordView view;
    view.setTable(&table);
    Stats open, click, find;
    QElapsedTimer t;
    auto *rng = QRandomGenerator::global();
    for (int r = 0; r < runs; ++r) {
        // The whole list is loaded again in each run, because the find at the end of the previous
        // run left only its matches in the table.
        t.start();
        QList<CategoryTree::Row> rows;
        CategoryTree::loadRows(db, d.treeTable, QStringLiteral("ID"), QStringLiteral("TName"), {}, {}, rows);
        const auto tree = CategoryTree::buildNodes(rows, true);
        if (!table.load(db, composeList(d, {})) || tree.isEmpty() || table.rowCount() != kDishes)
            return 2;
        open.add(t.nsecsElapsed());

        const QString node = nodes.at(int(rng->bounded(nodes.size())));
        t.start();
        const TreeChoice c = chooseTreeNode(db, d, node);
        view.setFilter(c.filter);
        // The count is read before the clock stops, so filter work that the view might put off is
        // still timed. Each category has dishes of its own, so zero rows means that the filter
        // failed.
        if (view.rowCount() == 0)
            return 3;
        click.add(t.nsecsElapsed());

        // The prefix runs from 01 to 19, and the extra "0" fills the five-digit code: 07 gives
        // "007%", which matches 00700 to 00799. Each draw therefore finds 100 dishes, and the runs
        // stay comparable.
        const QString prefix = QStringLiteral("%1").arg(1 + int(rng->bounded(19)), 2, 10, QLatin1Char('0'));
        t.start();
        SqlCondition cond{true, QStringLiteral("C_ID like ?"), {QStringLiteral("0") + prefix + QLatin1Char('%')}, {}};
        if (!table.load(db, composeList(d, cond)))
            return 4;
        view.rowCount();
        find.add(t.nsecsElapsed());
    }
    Stats jianpin;
    // A tenth of the runs, but at least three: the default 40 gives 4. Each pass must report every
    // dish, or the program stops with code 5.
    for (int r = 0; r < std::max(3, runs / 10); ++r) {
        t.start();
        if (DishService::regenerateJianPin(db, 8) != kDishes)
            return 5;
        jianpin.add(t.nsecsElapsed());
    }
    report("open the dish browser", open, 200);
    report("category click", click, 200);
    report("find by code", find, 200);
    report("生成简拼 over all", jianpin, 2000);
    return 0;
}
