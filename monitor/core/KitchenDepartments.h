#pragma once
#include <QList>
#include <QString>

#include <optional>

namespace zq {
class Db;
}

namespace zq::monitor {

// A kitchen department a kitchen station can belong to (B_DepartMentChuPin).
struct KitchenDepartment {
    QString autId;   // Aut_ID as text, as CBName stores it
    QString name;    // DepCName, as CBCaption stores it
};

// Every kitchen department in Aut_ID order; nullopt on a database error (*error).
std::optional<QList<KitchenDepartment>> kitchenDepartments(Db &db, QString *error = nullptr);

} // namespace zq::monitor
