#pragma once
#include <QList>
#include <QString>

namespace zq {
class Db;
}

// Keeping operator groups, operators and their rights (B_UGroup, B_User, the
// module rights B_GMRight / B_UMRight and the report rights B_UGRRight /
// B_UMRRight). Group 1 and operator 1 are the system's administrators.
//
// The fills and the copy are the plain routines other programs call too (the
// data repair). The other functions take the acting operator (U_ID) and apply
// the rules of the rights editor; each change runs in one transaction.
namespace zq::core::rightsadmin {

constexpr int AdminGroup = 1;
constexpr int SystemOperator = 1;
// The eleven flags of a module rights row, in the order of the mask's bits 2..2048.
constexpr int FlagCount = 11;
const QStringList &flagColumns();

// Adds the missing module and report rights rows of every group (groups x
// B_Model, groups x S_Rep). New rows carry the columns' defaults; rows already
// there are left alone, also when another station fills at the same time.
bool fillGroupRights(zq::Db &db, QString *error = nullptr);
// The same for every operator (B_UMRight, B_UMRRight).
bool fillUserRights(zq::Db &db, QString *error = nullptr);
// Both fills in one transaction: every group and operator gets a row for every
// module and report that lacks one (new rows carry the columns' defaults).
bool addMissingRights(zq::Db &db, QString *error = nullptr);
// A report new to this database: after the fill, the administrators' group and
// its operators may browse it; everyone else stays refused until granted.
bool openNewReportToAdministrators(zq::Db &db, int reportAutId, QString *error = nullptr);
// Every module rights row of the operator takes the eleven flags of the group's
// row of the same module. Report rights are not copied.
bool copyGroupRightsToUser(zq::Db &db, int uId, int rId, QString *error = nullptr);

enum class Outcome {
    Ok,
    DbError,
    NotFound,          // the group or operator is gone
    SystemRow,         // group 1 / operator 1 cannot be deleted or changed so
    AdminOnly,         // only an administrator may do this
    DeletesHimself,    // the acting operator's own row
    GroupHasOperators, // a group with operators is not deleted
    DuplicateNumber,   // another operator has this UserID
    NoGroup,           // an operator needs an existing group
    EmptyField,        // number, name or group name missing
    EmptyPassword,
    PasswordMismatch,
};

struct Result {
    Outcome outcome = Outcome::Ok;
    int id = 0;          // the new group's R_ID or operator's U_ID
    QString error;       // DbError only
    bool ok() const { return outcome == Outcome::Ok; }
};

// The operator is in the administrators' group (false when not found).
bool isAdministrator(zq::Db &db, int uId);

struct Group {
    int id = 0;          // R_ID
    QString name;        // UGroup
};
QList<Group> groups(zq::Db &db, QString *error = nullptr);

struct OperatorEntry {
    int id = 0;          // U_ID
    QString number;      // UserID
    QString name;        // UName
    int group = 0;       // RType
    int posRight = 0;
    QString listText() const { return QStringLiteral("[") + number + QStringLiteral("]") + name; }
};
// The operators of a group, or all (group 0), in U_ID order.
QList<OperatorEntry> operators(zq::Db &db, int group, QString *error = nullptr);
// One operator; id 0 when not found.
OperatorEntry findOperator(zq::Db &db, int uId);

Result addGroup(zq::Db &db, int actor, const QString &name);
Result renameGroup(zq::Db &db, int actor, int rId, const QString &name);
// Removes the group with all its rights rows; refused for group 1 and for a
// group that still has operators.
Result deleteGroup(zq::Db &db, int actor, int rId);

struct OperatorInput {
    QString number;        // UserID
    QString name;          // UName
    int group = 0;         // RType
    QString password;
    QString confirmation;
};
// A new operator with a hashed password, rights rows for every module and
// report, and the module rights of its group.
Result addOperator(zq::Db &db, int actor, const OperatorInput &in);
// Number, name and group of an operator; an empty password keeps the stored
// one. A new group brings its module rights along (as moveOperator).
Result editOperator(zq::Db &db, int actor, int uId, const OperatorInput &in);
// Puts the operator into the group and gives it the group's module rights.
Result moveOperator(zq::Db &db, int actor, int uId, int rId);
// The group's module rights for the operator; its group stays.
Result copyGroupToOperator(zq::Db &db, int actor, int uId, int rId);
// Removes the operator with all its rights rows.
Result deleteOperator(zq::Db &db, int actor, int uId);
// Rights of the touch point of sale: 1 = use it, 2 = take payment.
Result savePosRight(zq::Db &db, int actor, int uId, int posRight);

enum class Owner { Group, Operator };

// The acting operator may change the rights of the owner: those of group 1 and
// of its operators are an administrator's to change.
bool mayEditRightsOf(zq::Db &db, int actor, Owner owner, int id);

// A module rights row as the editor shows it: only modules under rights
// (isRight = 1, not a title, iType = 0), ordered by iNode.
struct ModuleRight {
    int autId = 0;
    int bid = 0;
    QString name;              // BMName
    int node = 0;
    int parentNode = 0;
    int miRight = 0;           // bits of rights that do not apply
    QString titles[FlagCount - 1];   // the module's own titles of bAdd..bExec
    bool flags[FlagCount] = {};      // bBrower..bExec
    // Whether right k (1 = bAdd .. 10 = bExec) applies to the module.
    bool applies(int k) const { return k == 0 || (miRight & (1 << k)) == 0; }
};
QList<ModuleRight> moduleRights(zq::Db &db, Owner owner, int id, QString *error = nullptr);

struct ReportRight {
    int autId = 0;
    int bid = 0;               // S_Rep.Aut_ID
    QString name;              // RName
    bool browse = false;
};
QList<ReportRight> reportRights(zq::Db &db, Owner owner, int id, QString *error = nullptr);

// Stores the flags of the rows (by Aut_ID, only rows of that owner) in one
// transaction.
Result saveModuleRights(zq::Db &db, int actor, Owner owner, int id, const QList<ModuleRight> &rows);
Result saveReportRights(zq::Db &db, int actor, Owner owner, int id, const QList<ReportRight> &rows);

// A module of the rights tree (isRight = 1, iType = 0), in iParentNode, iNode order.
struct ModuleNode {
    int bid = 0;
    QString name;
    int node = 0;
    int parentNode = 0;
};
QList<ModuleNode> moduleTree(zq::Db &db, QString *error = nullptr);

} // namespace zq::core::rightsadmin
