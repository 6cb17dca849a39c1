#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>


namespace zq {
class Db;
}

namespace zq::core {

// Small shared data routines of the back office: name checks for identifiers
// that come from configuration rows, distinct values for pick lists, the
// existence test and the record pictures.
class DataRoutines {
public:
    // A plain SQL identifier (letters, digits, underscore; not starting with a digit).
    static bool isIdentifier(const QString &name);
    // The name is a plain identifier and a table (or view) of the database.
    static bool tableOk(Db &db, const QString &table);
    // The table is ok and has the column.
    static bool columnOk(Db &db, const QString &table, const QString &column);
    // Text made safe for a LIKE pattern with ESCAPE '\\' (the Dialect's convention):
    // backslash, '%' and '_' are escaped.
    static QString escapeLike(const QString &text);
    // "?, ?, ?": n bound-value marks for an IN list or a VALUES row.
    static QString placeholders(qsizetype n);

    // Distinct values of a column in the order the database returns them.
    // ok is false for an unknown table or column or a database error.
    static QStringList distinctValues(Db &db, const QString &table, const QString &column,
                                      bool *ok = nullptr);
    // Whether a row of the table holds value in the column (value bound as text).
    // An unknown table or column gives false.
    static bool valueExists(Db &db, const QString &table, const QString &column,
                            const QString &value);

    // Picture of a record: <folder>/<name>.bmp. The name must be a plain file
    // name (no separators, not "." or ".."); otherwise the path is empty.
    static QString picturePath(const QString &folder, const QString &name);
    // Copies source to <folder>/<name>.bmp, replacing an existing file, creating
    // the folder first.
    static bool storePicture(const QString &source, const QString &folder, const QString &name);
};

} // namespace zq::core
