#pragma once
#include <QString>

namespace zq {
class Db;
}

namespace zq::masterdata {

// What deleting a master record touches, listed in one table in the source:
// rows it owns go with it in the same transaction; rows of other tables that
// use it (bills, stock bills, stock, the recipe run's history) refuse the
// delete. Tables or columns not in the database are passed over.
class DeleteRules {
public:
    enum class Result { Deleted, InUse, NotFound, Failed };
    // Whether the row may go (InUse, NotFound or Failed otherwise).
    static Result check(zq::Db &db, const QString &table, qint64 autId, QString *error = nullptr);
    // Checks again and deletes the row and its owned rows in one transaction.
    static Result deleteRecord(zq::Db &db, const QString &table, qint64 autId, QString *error = nullptr);
    // The browsers' delete: asks "1640", refuses a used row with
    // "有数据关联不可以删除！", reports a failure with "1032". True when deleted.
    static bool confirmDelete(zq::Db &db, const QString &table, qint64 autId);
};

} // namespace zq::masterdata
