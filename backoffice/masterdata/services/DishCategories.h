#pragma once
#include <QHash>
#include <QString>

namespace zq {
class Db;
}

namespace zq::masterdata {

// A dish category (B_ChuPinType row) as the category editor edits it.
struct DishCategory {
    qint64 autId = 0;        // 0: a new category
    QString id;              // code, two characters a level
    QString name;            // TName
    int serveOrder = 0;      // CBOrder
    bool material = false;   // isMertic
};

class DishCategories {
public:
    static bool load(zq::Db &db, const QString &code, DishCategory *out);
    // Checks and writes one category. Returns the message refusing it
    // ("编号内容不能为空!", "编号长度应该是偶数位！", "出品类别内容不能为空!",
    // "编号已经存在!" when another category has the code, new or changed;
    // "保存数据出错！" on a database error), or empty when saved (autId filled).
    static QString save(zq::Db &db, DishCategory &c);
};

// The kitchen assignment: dishes moved to kitchens, written together.
class KitchenAssignment {
public:
    // dishId -> kitchen Aut_ID, in one transaction.
    static bool apply(zq::Db &db, const QHash<qint64, qint64> &assignments, QString *error = nullptr);
};

} // namespace zq::masterdata
