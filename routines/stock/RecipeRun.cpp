#include "RecipeRun.h"

#include "Clock.h"
#include "DataRoutines.h"
#include "Db.h"
#include "WalCheckpointer.h"

#include <QMap>
#include <QPair>
#include <QSqlQuery>
#include <QSet>

#include <algorithm>
#include <tuple>

namespace zq::stock {

namespace {

const QString kDone = QStringLiteral("1931");
const QString kIncomplete = QStringLiteral("1930");
const QString kFailed = QStringLiteral("1932");
const QString kNoRight = QStringLiteral("1064");

// Pending: closed, not void, not yet counted. Read through the index of
// uncounted bills: the plus keeps the embedded engine off the index of
// isFinish, which a year of closed bills makes useless here.
const QString kPending = QStringLiteral("M.isCal = 0 AND +M.isFinish = 1 AND M.KType <> 1");

std::optional<qint64> idFrom(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 id = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

Money moneyOf(const QVariant &v)
{
    return Money::tryFromDb(v).value_or(Money());
}

// Ten-thousandths of a NUMERIC value as an integer, exact on both engines
// (the embedded one keeps the value as a double, close enough to round back).
QString rawOf(const QString &e)
{
    return QStringLiteral("CAST(ROUND(COALESCE(%1, 0) * 10000) AS BIGINT)").arg(e);
}

// Money::mul in SQL: the product p of two ten-thousandth integers brought back
// to ten-thousandths, rounded half to even; integer division truncates on both
// engines. p appears several times: pass a column or a single product. Most
// products (whole quantities sold) need no rounding and skip its test.
QString roundProduct(const QString &p)
{
    const QString q = QStringLiteral("(%1 / 10000)").arg(p);
    const QString twiceRest = QStringLiteral("2 * ABS(%1 - %2 * 10000)").arg(p, q);
    return QStringLiteral("CASE WHEN %3 %% 10000 = 0 THEN %1 ELSE (%1 + CASE WHEN %2 > 10000 OR (%2 = 10000 AND %1 %% 2 <> 0)"
                          " THEN CASE WHEN %3 < 0 THEN -1 ELSE 1 END ELSE 0 END) END")
        .arg(q, twiceRest, p)
        .replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// Dishes that consume stock (a recipe, or held in stock themselves) but whose
// kitchen is missing, names no store, or a store that is gone. There are few,
// usually none but materials never sold: they are found in the master data,
// then looked for on the pending bills one by one through the lines' index of
// dishes, so a month of sound lines is not read through.
const QString kBadDishes = QStringLiteral(
    "SELECT C.Aut_ID, C.C_ID, C.C_Name, K.DepCName, S.S_ID, S.S_Name FROM B_ChuPin C"
    " LEFT JOIN B_DepartMentChuPin K ON K.Aut_ID = C.B_DepartMentChuPinAut_ID"
    " LEFT JOIN B_Store S ON S.Aut_ID = K.B_StoreAut_ID WHERE S.Aut_ID IS NULL"
    " AND (C.isStore = 1 OR EXISTS (SELECT 1 FROM B_ChuPinBOM B WHERE B.CAut_ID = C.Aut_ID))");

// The units one dish is sold in on the bills where says. The bill is tested
// line by line in a subquery the server cannot turn into a join: started from
// the bills it would read them all for every dish.
QString soldUnitsSql(const QString &where)
{
    return QStringLiteral("SELECT DISTINCT D.Unit FROM XFDetail D WHERE D.B_ChuPinAut_ID = ?"
                          " AND (SELECT COUNT(*) FROM XFMaster M WHERE M.Aut_ID = D.XFMasterAut_ID AND %1) > 0")
        .arg(where);
}

// Stock to take off one store's goods, with what a new stock row needs.
struct Deduction {
    Money amount;
    QString sId, sName, cId, cName, unit1;
};
using Deductions = QMap<QPair<qint64, qint64>, Deduction>;   // (store, goods)

const QStringList kRowColumns{
    QStringLiteral("BillAut_ID"), QStringLiteral("B_ChuPinAut_ID"), QStringLiteral("B_ChuPinTypeAut_ID"),
    QStringLiteral("CC_ID"), QStringLiteral("CC_Name"), QStringLiteral("Unit"), QStringLiteral("CAmount"),
    QStringLiteral("X_Date"), QStringLiteral("GAut_ID"), QStringLiteral("G_ID"), QStringLiteral("G_Name"),
    QStringLiteral("G_Unit"), QStringLiteral("GAmount"), QStringLiteral("B_DepartMentChuPinAut_ID"),
    QStringLiteral("B_StoreAut_ID"), QStringLiteral("S_ID"), QStringLiteral("S_Name"), QStringLiteral("isCal")};

// Writes Amount1 of the stock rows: existing rows get their new quantity
// computed here; missing ones are made with the store's and goods' texts.
bool deduct(Db &db, const Deductions &all, QString *error)
{
    auto fail = [&] {
        *error = db.lastError();
        return false;
    };
    QMap<qint64, QList<qint64>> byStore;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        byStore[it.key().first] << it.key().second;

    QList<QPair<qint64, Money>> updates;   // S_StoreSum.Aut_ID, new Amount1
    QList<QPair<qint64, qint64>> missing;
    constexpr int readChunk = 200;
    for (auto s = byStore.cbegin(); s != byStore.cend(); ++s) {
        const QList<qint64> &goods = s.value();
        for (int from = 0; from < goods.size(); from += readChunk) {
            const int n = std::min<int>(readChunk, goods.size() - from);
            QVariantList values{s.key()};
            for (int i = from; i < from + n; ++i)
                values << goods.at(i);
            QSet<qint64> found;
            const QString sql = QStringLiteral("SELECT Aut_ID, B_GoodsAut_ID, Amount1 FROM S_StoreSum WHERE B_StoreAut_ID = ?"
                                               " AND B_GoodsAut_ID IN (%1) ORDER BY Aut_ID")
                                    .arg(core::DataRoutines::placeholders(n))
                + db.dialect().forUpdate();
            if (!db.eachRow(sql, values, [&](const QSqlQuery &q) {
                    const qint64 g = q.value(1).toLongLong();
                    if (found.contains(g))
                        return;
                    found.insert(g);
                    const Deduction &d = all.value({s.key(), g});
                    updates.append({q.value(0).toLongLong(), moneyOf(q.value(2)) - d.amount});
                }))
                return fail();
            for (int i = from; i < from + n; ++i)
                if (!found.contains(goods.at(i)))
                    missing.append({s.key(), goods.at(i)});
        }
    }

    constexpr int chunk = 100;
    for (int from = 0; from < updates.size(); from += chunk) {
        const int n = std::min<int>(chunk, updates.size() - from);
        QString sql = QStringLiteral("UPDATE S_StoreSum SET Amount1 = CASE Aut_ID");
        QVariantList values;
        for (int i = from; i < from + n; ++i) {
            sql += QStringLiteral(" WHEN ? THEN CAST(? AS NUMERIC(19,4))");
            values << updates.at(i).first << updates.at(i).second.toDb();
        }
        sql += QStringLiteral(" END WHERE Aut_ID IN (") + core::DataRoutines::placeholders(n) + QLatin1Char(')');
        for (int i = from; i < from + n; ++i)
            values << updates.at(i).first;
        if (!db.exec(sql, values))
            return fail();
    }

    // A row made meanwhile by another station takes the quantity off its own.
    constexpr int insertChunk = 50;
    for (int from = 0; from < missing.size(); from += insertChunk) {
        const int n = std::min<int>(insertChunk, missing.size() - from);
        QString sql = QStringLiteral("INSERT INTO S_StoreSum (B_StoreAut_ID, S_ID, S_Name, B_GoodsAut_ID, C_ID, C_Name, Unit1,"
                                     " Amount1, Amount2, Amount3) VALUES ");
        QVariantList values;
        for (int i = from; i < from + n; ++i) {
            const Deduction &d = all.value(missing.at(i));
            sql += (i > from ? QStringLiteral(", ") : QString())
                + QStringLiteral("(?, ?, ?, ?, ?, ?, ?, CAST(? AS NUMERIC(19,4)), 0, 0)");
            values << missing.at(i).first << d.sId << d.sName << missing.at(i).second << d.cId << d.cName << d.unit1
                   << (-d.amount).toDb();
        }
        sql += QStringLiteral(" ON CONFLICT (B_StoreAut_ID, B_GoodsAut_ID) DO UPDATE SET Amount1 = S_StoreSum.Amount1 + excluded.Amount1");
        if (!db.exec(sql, values))
            return fail();
    }
    return true;
}

// Sets XFDetail.Price of lines, a few statements rather than one per line,
// each joined to its lines by key.
bool writePrices(Db &db, const QList<QPair<qint64, Money>> &prices, QString *error)
{
    constexpr int chunk = 200;
    for (int from = 0; from < prices.size(); from += chunk) {
        const int n = std::min<int>(chunk, prices.size() - from);
        QString sql = QStringLiteral("UPDATE XFDetail SET Price = v.column2 FROM (VALUES ");
        QVariantList values;
        for (int i = from; i < from + n; ++i) {
            sql += (i > from ? QStringLiteral(", ") : QString()) + QStringLiteral("(CAST(? AS INTEGER), CAST(? AS NUMERIC(19,4)))");
            values << prices.at(i).first << prices.at(i).second.toDb();
        }
        sql += QStringLiteral(") AS v WHERE XFDetail.Aut_ID = v.column1");
        if (!db.exec(sql, values)) {
            *error = db.lastError();
            return false;
        }
    }
    return true;
}

// A batch's stock and line costs written, then the batch committed.
bool applyAndCommit(Db &db, Transaction &tx, const Deductions &ded, const QList<QPair<qint64, Money>> &prices,
                    QString *error)
{
    if (!deduct(db, ded, error) || !writePrices(db, prices, error))
        return false;
    if (!tx.commit()) {
        *error = db.lastError();
        return false;
    }
    return true;
}

} // namespace

RecipeRun::RecipeRun(Db &db, const Clock &clock) : m_db(db), m_clock(clock)
{
}

void RecipeRun::report(const RecipeProgress &p) const
{
    if (m_progress)
        m_progress(p);
}

RecipeRunResult RecipeRun::failed(const QString &error)
{
    m_error = error;
    m_last.outcome = RecipeRunResult::Outcome::Failed;
    m_last.messageId = kFailed;
    m_last.error = error;
    return m_last;
}

std::optional<QList<RecipeCheckRow>> RecipeRun::check()
{
    QList<RecipeCheckRow> dishes;
    QVariantList ids;
    if (!m_db.eachRow(kBadDishes, {}, [&](const QSqlQuery &q) {
            ids << q.value(0);
            dishes.append({q.value(1).toString(), q.value(2).toString(), QString(), q.value(3).toString(),
                           q.value(4).toString(), q.value(5).toString()});
        })) {
        m_error = m_db.lastError();
        return std::nullopt;
    }
    QList<RecipeCheckRow> rows;
    const QString units = soldUnitsSql(kPending);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (!m_db.eachRow(units, {ids.at(i)}, [&](const QSqlQuery &q) {
                rows.append(dishes.at(i));
                rows.last().unit = q.value(0).toString();
            })) {
            m_error = m_db.lastError();
            return std::nullopt;
        }
    }
    // By dish code, unit and kitchen; a row once.
    auto key = [](const RecipeCheckRow &r) { return std::tie(r.cId, r.unit, r.depCName, r.ccName, r.sId, r.sName); };
    std::sort(rows.begin(), rows.end(), [&key](const auto &a, const auto &b) { return key(a) < key(b); });
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool RecipeRun::loadMasterData()
{
    m_goods.clear();
    m_boms.clear();
    m_stores.clear();
    const bool ok =
        m_db.eachRow(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, Unit1, Unit2, Unit3, Rate2, Rate3, Price, isStore"
                                    " FROM B_ChuPin"),
                     {},
                     [this](const QSqlQuery &q) {
                         Goods g;
                         g.cId = q.value(1).toString();
                         g.cName = q.value(2).toString();
                         g.unit1 = q.value(3).toString();
                         g.unit2 = q.value(4).toString();
                         g.unit3 = q.value(5).toString();
                         g.rate2 = moneyOf(q.value(6));
                         g.rate3 = moneyOf(q.value(7));
                         g.price = moneyOf(q.value(8));
                         g.isStore = q.value(9).toInt() == 1;
                         m_goods.insert(q.value(0).toLongLong(), g);
                     })
        && m_db.eachRow(QStringLiteral("SELECT CAut_ID, B_ChuPinAut_ID, G_ID, G_Name, G_Unit, Amount FROM B_ChuPinBOM"
                                       " ORDER BY CAut_ID, Aut_ID"),
                        {},
                        [this](const QSqlQuery &q) {
                            BomLine b;
                            b.materialId = q.value(1).toLongLong();
                            b.gId = q.value(2).toString();
                            b.gName = q.value(3).toString();
                            b.gUnit = q.value(4).toString();
                            b.amount = moneyOf(q.value(5));
                            m_boms[q.value(0).toLongLong()].append(b);
                        })
        && m_db.eachRow(QStringLiteral("SELECT Aut_ID, S_ID, S_Name FROM B_Store"), {}, [this](const QSqlQuery &q) {
               m_stores.insert(q.value(0).toLongLong(), {q.value(1).toString(), q.value(2).toString()});
           });
    if (!ok)
        m_error = m_db.lastError();
    return ok;
}

bool RecipeRun::countLeftovers(RecipeRunResult &r)
{
    // Rows an interrupted run wrote but never deducted: taken a few hundred
    // lines at a time, claimed by a conditional update so two runs cannot both
    // deduct them.
    for (;;) {
        Transaction tx(m_db);
        if (!tx.isActive()) {
            failed(m_db.lastError());
            return false;
        }
        struct Row {
            qint64 line;
            std::optional<qint64> store;
            QString sId, sName;
            qint64 goods;
            QString gId, gName, gUnit;
            Money amount;
        };
        QList<Row> rows;
        if (!m_db.eachRow(QStringLiteral("UPDATE tmpBOMStore SET isCal = 1 WHERE isCal = 0 AND BillAut_ID IN"
                                         " (SELECT DISTINCT BillAut_ID FROM tmpBOMStore WHERE isCal = 0"
                                         " ORDER BY BillAut_ID LIMIT 500)"
                                         " RETURNING BillAut_ID, B_StoreAut_ID, S_ID, S_Name, GAut_ID, G_ID, G_Name, G_Unit,"
                                         " GAmount"),
                          {},
                          [&rows](const QSqlQuery &q) {
                              rows.append({q.value(0).toLongLong(), idFrom(q.value(1)), q.value(2).toString(),
                                           q.value(3).toString(), q.value(4).toLongLong(), q.value(5).toString(),
                                           q.value(6).toString(), q.value(7).toString(), moneyOf(q.value(8))});
                          })) {
            failed(m_db.lastError());
            return false;
        }
        if (rows.isEmpty())
            return tx.commit() || (failed(m_db.lastError()), false);

        Deductions ded;
        QMap<qint64, std::optional<Money>> costs;   // line -> cost; none when no material is known
        for (const Row &row : rows) {
            if (row.store) {
                Deduction &d = ded[{*row.store, row.goods}];
                d.amount += row.amount;
                d.sId = row.sId;
                d.sName = row.sName;
                d.cId = row.gId;
                d.cName = row.gName;
                d.unit1 = row.gUnit;
            }
            std::optional<Money> &c = costs[row.line];
            const auto g = m_goods.constFind(row.goods);
            if (g != m_goods.cend())
                c = c.value_or(Money()) + row.amount.mul(g->price);
        }
        QList<qint64> lines;
        for (auto it = costs.cbegin(); it != costs.cend(); ++it)
            if (it.value())
                lines << it.key();
        QList<QPair<qint64, Money>> prices;
        constexpr int chunk = 200;
        for (int from = 0; from < lines.size(); from += chunk) {
            const int n = std::min<int>(chunk, lines.size() - from);
            const QVariantList ids(lines.cbegin() + from, lines.cbegin() + from + n);
            if (!m_db.eachRow(QStringLiteral("SELECT Aut_ID, Amount, TuiAmount, FeiAmount FROM XFDetail WHERE Aut_ID IN (%1)")
                                  .arg(core::DataRoutines::placeholders(n)),
                              ids, [&](const QSqlQuery &q) {
                                  const Money net = moneyOf(q.value(1)) - moneyOf(q.value(2)) - moneyOf(q.value(3));
                                  const Money cost = *costs.value(q.value(0).toLongLong());
                                  prices.append({q.value(0).toLongLong(), net.isZero() ? Money() : cost.div(net).value_or(Money())});
                              })) {
                failed(m_db.lastError());
                return false;
            }
        }
        QString error;
        if (!applyAndCommit(m_db, tx, ded, prices, &error)) {
            failed(error);
            return false;
        }
        r.leftoverRows += int(rows.size());
    }
}

std::optional<Money> RecipeRun::factorOf(const Goods &g, const QString &unit)
{
    if (unit == g.unit1)
        return Money::fromInt(1);
    if (!g.unit2.isEmpty() && unit == g.unit2)
        return g.rate2;
    if (!g.unit3.isEmpty() && unit == g.unit3)
        return g.rate3;
    return std::nullopt;
}

bool RecipeRun::buildPortions()
{
    // What one sold unit of each dish takes of each material, in the material's
    // base unit, computed here in Money; the batches multiply it by the net
    // quantity in SQL. Unit 1 also stands for a unit the dish does not name.
    if (!m_db.execRaw(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS tmpRecipePortion (Dish INTEGER, UnitNo INTEGER,"
                                     " Ord INTEGER, GAut_ID INTEGER, G_ID VARCHAR(50), G_Name VARCHAR(100), G_Unit VARCHAR(20),"
                                     " QRaw BIGINT)"))
        || !m_db.execRaw(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_tmpRecipePortion ON tmpRecipePortion (Dish, UnitNo)"))
        || !m_db.exec(QStringLiteral("DELETE FROM tmpRecipePortion"))) {
        m_error = m_db.lastError();
        return false;
    }
    m_materials.clear();
    m_portions.clear();
    QVariantList values;
    int rows = 0;
    for (auto it = m_goods.cbegin(); it != m_goods.cend(); ++it) {
        const Goods &dish = it.value();
        const QList<BomLine> bom = m_boms.value(it.key());
        if (bom.isEmpty() && !dish.isStore)
            continue;
        for (int unitNo = 1; unitNo <= 3; ++unitNo) {
            if ((unitNo == 2 && dish.unit2.isEmpty()) || (unitNo == 3 && dish.unit3.isEmpty()))
                continue;
            const Money sold = unitNo == 1 ? Money::fromInt(1) : unitNo == 2 ? dish.rate2 : dish.rate3;
            int ord = 0;
            // Every recipe line counts, two equal ones twice.
            for (const BomLine &b : bom) {
                const auto mat = m_goods.constFind(b.materialId);
                const bool known = mat != m_goods.cend();
                const Money perPortion = known ? b.amount.mul(factorOf(*mat, b.gUnit).value_or(Money::fromInt(1))) : b.amount;
                const QString gUnit = known ? mat->unit1 : b.gUnit;
                const Money quantity = perPortion.mul(sold);
                values << it.key() << unitNo << ord++ << b.materialId << b.gId << b.gName << gUnit << quantity.raw();
                m_portions[{it.key(), unitNo}].append({b.materialId, quantity});
                if (!m_materials.contains(b.materialId))
                    m_materials.insert(b.materialId, {b.gId, b.gName, gUnit});
                ++rows;
            }
            if (dish.isStore) {
                values << it.key() << unitNo << ord++ << it.key() << dish.cId << dish.cName << dish.unit1 << sold.raw();
                m_portions[{it.key(), unitNo}].append({it.key(), sold});
                if (!m_materials.contains(it.key()))
                    m_materials.insert(it.key(), {dish.cId, dish.cName, dish.unit1});
                ++rows;
            }
        }
    }
    constexpr int columns = 8, chunk = 50;
    for (int from = 0; from < rows; from += chunk) {
        const int n = std::min(chunk, rows - from);
        QString sql = QStringLiteral("INSERT INTO tmpRecipePortion (Dish, UnitNo, Ord, GAut_ID, G_ID, G_Name, G_Unit, QRaw) VALUES ");
        for (int i = 0; i < n; ++i)
            sql += (i ? QStringLiteral(", (") : QStringLiteral("(")) + core::DataRoutines::placeholders(columns) + QLatin1Char(')');
        if (!m_db.exec(sql, values.mid(from * columns, n * columns))) {
            m_error = m_db.lastError();
            return false;
        }
    }
    return true;
}

bool RecipeRun::countBatch(const QList<qint64> &ids, RecipeRunResult &r, int billsBefore, int billsTotal)
{
    for (int attempt = 0;; ++attempt) {
        Transaction tx(m_db);
        if (!tx.isActive()) {
            failed(m_db.lastError());
            return false;
        }
        QVariantList idValues;
        for (qint64 id : ids)
            idValues << id;
        // Marked only while still closed, uncounted and not void: a bill reopened
        // or voided since the list was read is passed over.
        QVariantList claimed;
        if (!m_db.eachRow(QStringLiteral("UPDATE XFMaster SET isCal = 1 WHERE Aut_ID IN (%1) AND isFinish = 1 AND isCal = 0"
                                         " AND KType <> 1 RETURNING Aut_ID")
                              .arg(core::DataRoutines::placeholders(int(ids.size()))),
                          idValues, [&claimed](const QSqlQuery &q) { claimed << q.value(0).toLongLong(); })) {
            failed(m_db.lastError());
            return false;
        }
        if (claimed.isEmpty()) {
            r.billsPassed += int(ids.size());
            return tx.commit() || (failed(m_db.lastError()), false);
        }
        const QString in = core::DataRoutines::placeholders(int(claimed.size()));

        // The lines as they stand, with their kitchen's store as it is now.
        const QString net = rawOf(QStringLiteral("D.Amount")) + QStringLiteral(" - ") + rawOf(QStringLiteral("D.TuiAmount"))
            + QStringLiteral(" - ") + rawOf(QStringLiteral("D.FeiAmount"));
        struct LineRow {
            qint64 line, dish;
            QString unit;
            int unitNo;
            Money net;
            qint64 store;
            bool hasStore, consumes;
            std::optional<Money> price;
        };
        QList<LineRow> lines;
        const QString lineQuery = QStringLiteral(
            "SELECT D.Aut_ID, D.B_ChuPinAut_ID, D.Unit, CASE WHEN D.Unit = C.Unit1 THEN 1"
            " WHEN COALESCE(C.Unit2, '') <> '' AND D.Unit = C.Unit2 THEN 2"
            " WHEN COALESCE(C.Unit3, '') <> '' AND D.Unit = C.Unit3 THEN 3 ELSE 1 END, %1, K.B_StoreAut_ID, D.Price,"
            " CASE WHEN S.Aut_ID IS NULL THEN 0 ELSE 1 END,"
            " CASE WHEN C.isStore = 1 OR EXISTS (SELECT 1 FROM B_ChuPinBOM B WHERE B.CAut_ID = C.Aut_ID) THEN 1 ELSE 0 END"
            " FROM XFDetail D JOIN B_ChuPin C ON C.Aut_ID = D.B_ChuPinAut_ID"
            " LEFT JOIN B_DepartMentChuPin K ON K.Aut_ID = C.B_DepartMentChuPinAut_ID"
            " LEFT JOIN B_Store S ON S.Aut_ID = K.B_StoreAut_ID WHERE D.XFMasterAut_ID IN (%2)");
        bool unknownDish = false, incomplete = false;
        if (!m_db.eachRow(lineQuery.arg(net, in), claimed, [&](const QSqlQuery &q) {
                LineRow l{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toInt(),
                          Money::fromRaw(q.value(4).toLongLong()), q.value(5).toLongLong(),
                          q.value(7).toInt() == 1, q.value(8).toInt() == 1, std::nullopt};
                if (!q.value(6).isNull())
                    l.price = Money::tryFromDb(q.value(6));
                if (l.consumes) {
                    incomplete = incomplete || !l.hasStore;
                    unknownDish = unknownDish || !m_portions.contains({l.dish, 1});
                }
                lines.append(l);
            })) {
            failed(m_db.lastError());
            return false;
        }
        if (incomplete) {
            tx.rollback();
            const auto rows = check();
            if (!rows) {
                failed(m_error);
                return false;
            }
            if (rows->isEmpty() && attempt == 0)
                continue;   // set right meanwhile
            m_last.outcome = RecipeRunResult::Outcome::Incomplete;
            m_last.messageId = kIncomplete;
            m_last.incomplete = *rows;
            return false;
        }
        // A dish given a recipe or made since the run began: read the master
        // data again.
        if (unknownDish && (!loadMasterData() || !buildPortions())) {
            failed(m_error);
            return false;
        }

        // What the batch takes from each store and what each line costs, from the
        // portions in Money.
        Deductions ded;
        QList<QPair<qint64, Money>> prices;
        bool unknownStore = false;
        for (const LineRow &l : std::as_const(lines)) {
            const auto dish = m_goods.constFind(l.dish);
            if (dish == m_goods.cend())
                continue;   // a dish that is gone consumes nothing and has no cost
            const auto portions = m_portions.constFind({l.dish, l.unitNo});
            if (portions != m_portions.cend()) {
                const auto st = m_stores.constFind(l.store);
                unknownStore = unknownStore || st == m_stores.cend();
                Money cost;
                for (const Portion &p : *portions) {
                    const Money g = p.quantity.mul(l.net);
                    Deduction &d = ded[{l.store, p.goods}];
                    d.amount += g;
                    if (st != m_stores.cend()) {
                        d.sId = st->sId;
                        d.sName = st->sName;
                    }
                    const MaterialText &m = m_materials.value(p.goods);
                    d.cId = m.gId;
                    d.cName = m.gName;
                    d.unit1 = m.gUnit;
                    const auto mat = m_goods.constFind(p.goods);
                    if (mat != m_goods.cend())
                        cost += g.mul(mat->price);
                }
                prices.append({l.line, l.net.isZero() ? Money() : cost.div(l.net).value_or(Money())});
                continue;
            }
            // No rows: the dish's own cost by its sale unit, only where the line
            // has none yet and was not all taken back.
            if ((l.price && !l.price->isZero()) || l.net.isZero())
                continue;
            if (const auto factor = factorOf(*dish, l.unit))
                prices.append({l.line, dish->price.mul(*factor)});
        }

        // Rows go in already counted: they are deducted in this same transaction.
        // The lines are read once with their dish, kitchen and store, in date
        // order (the LIMIT keeps the embedded engine from dropping the ORDER BY
        // of a subquery). That engine then walks them in that order, each line's
        // portions by index, so its rows come in order without sorting all of
        // them again; the server joins by hash and is asked for the order.
        QSqlQuery inserted;
        if (!m_db.exec(QStringLiteral("INSERT INTO tmpBOMStore (") + kRowColumns.join(QStringLiteral(", "))
                           + QStringLiteral(") WITH L AS MATERIALIZED (SELECT D.Aut_ID AS Line, D.B_ChuPinAut_ID AS Dish,"
                                            " C.B_ChuPinTypeAut_ID AS TypeId, C.C_ID AS CId, C.C_Name AS CName, D.Unit AS Unit,"
                                            " M.X_Date AS XDate, ")
                           + net
                           + QStringLiteral(" AS NetRaw, CASE WHEN D.Unit = C.Unit1 THEN 1"
                                            " WHEN COALESCE(C.Unit2, '') <> '' AND D.Unit = C.Unit2 THEN 2"
                                            " WHEN COALESCE(C.Unit3, '') <> '' AND D.Unit = C.Unit3 THEN 3 ELSE 1 END AS UnitNo,"
                                            " C.B_DepartMentChuPinAut_ID AS Kitchen, K.B_StoreAut_ID AS Store, S.S_ID AS SId,"
                                            " S.S_Name AS SName"
                                            " FROM XFMaster M JOIN XFDetail D ON D.XFMasterAut_ID = M.Aut_ID"
                                            " JOIN B_ChuPin C ON C.Aut_ID = D.B_ChuPinAut_ID"
                                            " JOIN B_DepartMentChuPin K ON K.Aut_ID = C.B_DepartMentChuPinAut_ID"
                                            " JOIN B_Store S ON S.Aut_ID = K.B_StoreAut_ID WHERE M.Aut_ID IN (%1)"
                                            " ORDER BY M.X_Date, D.Aut_ID LIMIT 2147483647)"
                                            " SELECT L.Line, L.Dish, L.TypeId, L.CId, L.CName, L.Unit, L.NetRaw / 10000.0, L.XDate,"
                                            " P.GAut_ID, P.G_ID, P.G_Name, P.G_Unit, ")
                                 .arg(in)
                           + roundProduct(QStringLiteral("(P.QRaw * L.NetRaw)"))
                           + QStringLiteral(" / 10000.0, L.Kitchen, L.Store, L.SId, L.SName, 1"
                                            " FROM L JOIN tmpRecipePortion P ON P.Dish = L.Dish AND P.UnitNo = L.UnitNo")
                           + (m_db.engine() == Engine::PostgreSQL ? QStringLiteral(" ORDER BY L.XDate, L.Line, P.Ord") : QString()),
                       claimed, &inserted)) {
            failed(m_db.lastError());
            return false;
        }
        const int rowCount = std::max(0, inserted.numRowsAffected());
        if (rowCount > 0)
            report({billsBefore, billsTotal, rowCount, rowCount});

        // A store made since the run began: its texts from the database.
        if (unknownStore) {
            for (auto it = ded.begin(); it != ded.end(); ++it) {
                if (!it->sId.isEmpty() || !it->sName.isEmpty())
                    continue;
                const auto st = m_db.firstRow(QStringLiteral("SELECT S_ID, S_Name FROM B_Store WHERE Aut_ID = ?"), {it.key().first});
                if (!st) {
                    failed(m_db.lastError());
                    return false;
                }
                it->sId = st->value(0).toString();
                it->sName = st->value(1).toString();
            }
        }
        QString error;
        if (!applyAndCommit(m_db, tx, ded, prices, &error)) {
            failed(error);
            return false;
        }
        r.billsCounted += int(claimed.size());
        r.billsPassed += int(ids.size() - claimed.size());
        r.rowsWritten += rowCount;
        return true;
    }
}

RecipeRunResult RecipeRun::run(int rightsMask)
{
    m_last = RecipeRunResult{};
    m_error.clear();
    if ((rightsMask & ExecuteRight) == 0) {
        m_last.outcome = RecipeRunResult::Outcome::NoRight;
        m_last.messageId = kNoRight;
        return m_last;
    }
    QList<qint64> bills;
    if (!m_db.eachRow(QStringLiteral("SELECT M.Aut_ID FROM XFMaster M WHERE ") + kPending
                          + QStringLiteral(" ORDER BY M.X_Date, M.Aut_ID"),
                      {}, [&bills](const QSqlQuery &q) { bills << q.value(0).toLongLong(); }))
        return failed(m_db.lastError());
    const auto rows = check();
    if (!rows)
        return failed(m_error);
    if (!rows->isEmpty()) {
        m_last.outcome = RecipeRunResult::Outcome::Incomplete;
        m_last.messageId = kIncomplete;
        m_last.incomplete = *rows;
        return m_last;
    }
    if (!loadMasterData() || !buildPortions())
        return failed(m_error);
    if (!countLeftovers(m_last))
        return m_last;

    const int total = int(bills.size());
    report({0, total, 0, 0});
    // The log of each batch is copied back into the file alongside the next
    // batch rather than by this connection after each commit.
    WalCheckpointer checkpointer(m_db);
    for (int from = 0; from < total; from += m_batchBills) {
        const QList<qint64> batch = bills.mid(from, m_batchBills);
        if (!countBatch(batch, m_last, from, total))
            return m_last;
        checkpointer.request();
        report({int(from + batch.size()), total, 0, 0});
    }
    checkpointer.finish();
    m_last.outcome = RecipeRunResult::Outcome::Done;
    m_last.messageId = kDone;
    return m_last;
}

bool RecipeRun::ExplodeSalesBill(const QString &bno)
{
    m_last = RecipeRunResult{};
    m_error.clear();
    const auto id = m_db.scalar(QStringLiteral("SELECT M.Aut_ID FROM XFMaster M WHERE M.BNo = ? AND ") + kPending, {bno});
    if (!id) {
        failed(m_db.lastError());
        return true;
    }
    if (id->isNull()) {
        m_last.outcome = RecipeRunResult::Outcome::Done;
        m_last.messageId = kDone;
        return false;
    }
    if (!loadMasterData() || !buildPortions()) {
        failed(m_error);
        return true;
    }
    if (!countBatch({id->toLongLong()}, m_last, 0, 1))
        return true;
    m_last.outcome = RecipeRunResult::Outcome::Done;
    m_last.messageId = kDone;
    return false;
}

} // namespace zq::stock
