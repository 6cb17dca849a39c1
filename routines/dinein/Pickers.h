#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace zq {
class Db;
}

// What the front desk's pickers read: employees, clients and surnames (the
// table picker reads through TableMapService.h). They read only, but for the
// rebuild of the surnames' initials.
namespace zq::dinein {

class EmployeePicks {
public:
    // Active employees that have a department row, by code: every B_Employee
    // column (spelled as the schema does) and DepName, without passwords and
    // fingerprint templates.
    static std::optional<QList<QVariantMap>> activeEmployees(Db &db, QString *error = nullptr);
    // Department names in their order; empty on a database error.
    static QStringList departmentNames(Db &db);
};

// The clients of one kind: the columns in their order and a row per client.
struct ClientList {
    QStringList columns;
    QList<QVariantMap> rows;
};

// One member of a group client (B_ClientList).
struct GroupMember {
    int autId = 0;
    QString name, sex, idNo, tel, title;   // MName, Sex, CarNo, Tel, ZW
};

class ClientPicks {
public:
    // B_Client rows of one kind (iType: 1 regular guest, 2 group, 3 member) by
    // code, every column but the picture and the card password, spelled as the
    // schema does.
    static std::optional<ClientList> clients(Db &db, int kind, QString *error = nullptr);
    // The members of a group; empty where the client file keeps none or on a database error.
    static QList<GroupMember> groupMembers(Db &db, const QVariant &groupId);
};

struct Surname {
    qint64 autId = 0;
    QString X;
    QString PY;
};

// The surname list B_XSName.
class Surnames {
public:
    // All surnames, highest uTime first; false with *error on a database error.
    static bool load(Db &db, QList<Surname> &out, QString *error = nullptr);
    // The rows whose initials equal typed (letter case ignored); all for an empty text.
    static QList<Surname> filter(const QList<Surname> &all, const QString &typed);
    // Sets every row's PY to the initials of its surname, saving row by row;
    // between rows calls between (when given). Returns the number of rows saved,
    // -1 on a database error.
    static int rebuildInitials(Db &db, const std::function<void()> &between = {}, QString *error = nullptr);
};

} // namespace zq::dinein
