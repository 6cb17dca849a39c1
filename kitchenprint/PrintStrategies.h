#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace zq {
class Db;
}

namespace zq::kitchenprint {

// One department slot of a dish's print strategy.
struct StrategySlotValues {
    QVariant department;   // B_DepartMentChuPin.Aut_ID, null when none
    QString name;          // the department's name: the arrangement decides by it
    QString remark;        // 附注
    QString format;        // 格式一 .. 格式五
};

// A row of B_ChuPinPrint.
struct DishStrategy {
    qint64 id = 0;
    qint64 dish = 0;
    QString code, name;
    StrategySlotValues slot[3];
};

struct DishCategory {
    qint64 id = 0;
    QString code, name;
};

struct StrategyDish {
    qint64 id = 0;
    QString code, name;
    QVariant category;   // B_ChuPinTypeAut_ID, null when none
};

// The data behind "打印策略": the dishes that still need a strategy, the
// strategies themselves and the kitchen departments they may name.
class PrintStrategies {
public:
    enum class Dishes { All, Arranged, Unarranged };

    explicit PrintStrategies(Db &db) : m_db(db) {}

    bool categories(QList<DishCategory> *out);   // not of the stock (isMertic = 0)
    // Only departments with a main printer can be chosen.
    bool departmentsWithPrinter(QList<QPair<qint64, QString>> *out);
    bool dishes(Dishes which, QList<StrategyDish> *out);   // dishes in use, by C_ID
    bool strategies(QList<DishStrategy> *out);             // by C_ID

    // A new strategy row for a dish, written at once.
    bool add(qint64 dish, const QString &code, const QString &name);
    // Writes the slots of the given rows in one transaction.
    bool save(const QList<DishStrategy> &changed);
    bool remove(qint64 id);

    QString lastError() const;

private:
    Db &m_db;
};

} // namespace zq::kitchenprint
