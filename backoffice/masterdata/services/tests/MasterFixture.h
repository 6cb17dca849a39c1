/*
 * Puts linked master rows into a test database and keeps the keys the database generated, so tests
 * can name a row by its code or name instead of a number. Categories and kitchens go in before
 * dishes, because a dish row is built from their ids in the cat and kitchen hashes. A test calls
 * seed once on its own database and checks the result before it reads the hashes. The count helper
 * and the recording messenger serve the same tests when they check what was written and what the
 * user was asked.
 */
#pragma once
// A small dish master for the service tests: categories 01 凉菜 (with 0101 拌菜),
// 02 原料 (materials), two kitchens, three dishes and two materials.
#include "Db.h"
#include "Messenger.h"
#include "RecordingMessenger.h"

#include <QHash>
#include <QString>

namespace mdtest {

// Records numbered messages by their id.
struct IdMessenger : zqtest::RecordingMessenger {
    // Ids in the order they were raised, so a test can check both that a question was asked and
    // that none was.
    QStringList ids;
    bool numbered(const QString &id, bool withConfirm, QWidget *) override
    {
        // The id is kept for plain messages too; the preset answer counts just when a confirmation
        // is wanted.
        ids << id;
        return withConfirm ? answer : false;
    }
};

// Keys are generated by the database, so they must be read from these hashes and not assumed.
struct Master {
    QHash<QString, qint64> cat;     // by code
    QHash<QString, qint64> kitchen; // by name
    QHash<QString, qint64> dish;    // by code

    bool seed(zq::Db &db)
    {
        // Expects an INSERT without its own RETURNING clause. A failed insert gives 0, which the
        // check at the end of seed looks for.
        auto id = [&db](const QString &sql, const QVariantList &p) -> qint64 {
            const auto v = db.scalar(sql + QStringLiteral(" RETURNING Aut_ID"), p);
            return v ? v->toLongLong() : 0;
        };
        // The first element names the tuple type and the braced ones after it convert to it.
        // Category 03 gets no dish, which makes it the empty category of the tree tests.
        for (const auto &[code, name, material] : {std::tuple{"01", "凉菜", 0}, {"0101", "拌菜", 0}, {"02", "原料", 1}, {"03", "酒水", 0}})
            cat[code] = id("INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES (?, ?, ?)", {code, name, material});
        for (const auto &[code, name] : {std::pair{"K1", "热菜部"}, {"K2", "凉菜部"}})
            kitchen[name] = id("INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName) VALUES (?, ?)", {code, name});
        struct D {
            const char *code, *name, *cat, *kitchen;
            int material, store, stop, tj;
            const char *u1, *u2, *u3;
        };
        const D dishes[] = {
            {"1001", "拍黄瓜", "01", "凉菜部", 0, 0, 0, 1, "份", "", ""},
            {"1002", "拌海蜇", "0101", "凉菜部", 0, 1, 0, 0, "份", "", ""},
            {"1003", "停售菜", "01", "热菜部", 0, 1, 1, 0, "份", "", ""},
            {"9001", "黄瓜", "02", "凉菜部", 1, 1, 0, 0, "克", "斤", "箱"},
            {"9002", "海蜇", "02", "凉菜部", 1, 0, 0, 0, "克", "", ""},
        };
        // Rate2 and Rate3 are 500 and 10000 on all five rows, even where Unit2 and Unit3 are
        // empty, so a unit's rate alone does not show that the unit exists.
        for (const D &d : dishes)
            dish[d.code] = id("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, B_DepartMentChuPinAut_ID, isMertic, "
                              "isStore, isStop, isTJ, Unit1, Unit2, Unit3, Rate2, Rate3) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                              {d.code, d.name, cat[d.cat], kitchen[d.kitchen], d.material, d.store, d.stop, d.tj, d.u1, d.u2,
                               d.u3, QStringLiteral("500"), QStringLiteral("10000")});
        return !dish.values().contains(0) && !cat.values().contains(0);
    }
};

// Gives -1 when the query yields no value, so a failed query is not taken for a count of 0.
inline qint64 count(zq::Db &db, const QString &sql, const QVariantList &p = {})
{
    const auto v = db.scalar(sql, p);
    return v ? v->toLongLong() : -1;
}

} // namespace mdtest
