#pragma once
#include <QList>
#include <QString>

#include <optional>

namespace zq {
class Db;
}

namespace zq::dinein {

// An employee as the front desk's lists show him.
struct StaffMember {
    qint64 autId = 0;
    QString name;   // E_Name
    QString code;   // E_ID, what a cook types to name himself
};

// The employees the front desk picks from. nullopt on a database error (*error).
class Staff {
public:
    // Every employee, in E_ID order: who takes the order, who answers for a line.
    static std::optional<QList<StaffMember>> employees(Db &db, QString *error = nullptr);
    // The cooks (isCS = 1), in Aut_ID order: who confirms a dish.
    static std::optional<QList<StaffMember>> cooks(Db &db, QString *error = nullptr);
};

} // namespace zq::dinein
