#pragma once
#include "Money.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::stock {

// A dish that cannot be counted: it consumes stock (recipe or isStore) but its
// kitchen names no store that exists. Columns of the incomplete-data list.
struct RecipeCheckRow {
    QString cId, ccName, unit, depCName, sId, sName;
    bool operator==(const RecipeCheckRow &) const = default;
};

// Where a run stands: bills of this run done so far, and rows written in the
// batch at work.
struct RecipeProgress {
    int billsDone = 0, billsTotal = 0;
    int rowsDone = 0, rowsTotal = 0;
};

struct RecipeRunResult {
    enum class Outcome { Done, NoRight, Incomplete, Failed };
    Outcome outcome = Outcome::Failed;
    // "1931" done, "1064" no right, "1930" incomplete data, "1932" database failure.
    QString messageId;
    QString error;                      // the database's text on failure
    QList<RecipeCheckRow> incomplete;   // the check query's rows
    int billsCounted = 0;               // bills this run marked
    int billsPassed = 0;                // pending at the start, changed before their batch
    int rowsWritten = 0;                // tmpBOMStore rows written
    int leftoverRows = 0;               // rows of an earlier run deducted now
    bool ok() const { return outcome == Outcome::Done; }
};

// The recipe run (module 9008): closed, not void, uncounted bills consume their
// dishes' recipes from the store of each dish's kitchen, and every sold line
// gets its cost per unit in XFDetail.Price. Quantities go to stock in the
// material's base unit. Bills are worked in batches, each batch in one
// transaction: a bill is counted and costed entirely or not at all, and no
// write transaction keeps the front desk waiting long.
class RecipeRun {
public:
    static constexpr int ModuleTag = 9008;
    static constexpr int ExecuteRight = 2048;
    // A quarter of a second of writing per batch on the embedded engine, whose
    // write lock holds every other station's save meanwhile.
    static constexpr int DefaultBatchBills = 1000;

    RecipeRun(Db &db, const Clock &clock);

    using ProgressFn = std::function<void(const RecipeProgress &)>;
    // Called before the first batch and after each batch (outside any
    // transaction), and when a batch has written its rows.
    void setProgress(ProgressFn fn) { m_progress = std::move(fn); }
    void setBatchBills(int bills) { m_batchBills = bills > 0 ? bills : 1; }

    // The whole run with the operator's rights mask for 9008.
    RecipeRunResult run(int rightsMask);

    // Dishes of every pending bill that cannot be counted; nullopt on a
    // database error (error()).
    std::optional<QList<RecipeCheckRow>> check();

    // Counts one pending bill by number in its own transaction. True when the
    // run must stop: incomplete data (last().incomplete) or a failed write.
    bool ExplodeSalesBill(const QString &bno);

    const RecipeRunResult &last() const { return m_last; }
    QString error() const { return m_error; }

private:
    struct Goods {
        QString cId, cName, unit1, unit2, unit3;
        Money rate2, rate3, price;
        bool isStore = false;
    };
    struct BomLine {
        qint64 materialId = 0;
        QString gId, gName, gUnit;
        Money amount;
    };
    struct Store {
        QString sId, sName;
    };
    // Code, name and base unit a material's new stock row gets.
    struct MaterialText {
        QString gId, gName, gUnit;
    };

    bool loadMasterData();
    // Fills the session's work table of portions from the master data.
    bool buildPortions();
    // Base units in one unit of g by its name: 1 for its first, Rate2/Rate3 for
    // its second and third (a missing rate counts 0); none for a unit it does
    // not name.
    static std::optional<Money> factorOf(const Goods &g, const QString &unit);
    bool countLeftovers(RecipeRunResult &r);
    // Counts the bills of ids still pending; false stops the run (r says why).
    bool countBatch(const QList<qint64> &ids, RecipeRunResult &r, int billsBefore, int billsTotal);
    RecipeRunResult failed(const QString &error);
    void report(const RecipeProgress &p) const;

    Db &m_db;
    const Clock &m_clock;
    ProgressFn m_progress;
    int m_batchBills = DefaultBatchBills;
    QHash<qint64, Goods> m_goods;
    QHash<qint64, QList<BomLine>> m_boms;
    QHash<qint64, Store> m_stores;
    QHash<qint64, MaterialText> m_materials;
    // What one sold unit (dish, unit number) takes of each goods, base units.
    struct Portion {
        qint64 goods = 0;
        Money quantity;
    };
    QHash<QPair<qint64, int>, QList<Portion>> m_portions;
    RecipeRunResult m_last;
    QString m_error;
};

} // namespace zq::stock
