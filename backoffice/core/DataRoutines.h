#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

class QComboBox;
class QLabel;
class QWidget;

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

    // Distinct values of a column in the order the database returns them.
    // ok is false for an unknown table or column or a database error.
    static QStringList distinctValues(Db &db, const QString &table, const QString &column,
                                      bool *ok = nullptr);
    // Fills a combo box and/or a pick list with those values; with neither given
    // nothing is read. Both are cleared first.
    static bool fillDistinctValues(Db &db, const QString &table, const QString &column,
                                   QComboBox *combo, QStringList *pickList);

    // Whether a row of the table holds value in the column (value bound as text).
    // An unknown table or column gives false.
    static bool valueExists(Db &db, const QString &table, const QString &column,
                            const QString &value);

    // Picture of a record: <folder>/<name>.bmp. The name must be a plain file
    // name (no separators, not "." or ".."); otherwise the path is empty.
    static QString picturePath(const QString &folder, const QString &name);
    // Loads the picture into the label when its file exists; otherwise the label
    // stays unchanged. True when a picture was loaded.
    static bool loadPicture(const QString &folder, QLabel *image, const QString &name);
    // Copies source to <folder>/<name>.bmp, replacing an existing file, creating
    // the folder first; loads it into the label when one is given.
    static bool storePicture(const QString &source, const QString &folder, QLabel *image,
                             const QString &name);
    // Creates the folder, lets the user choose a bitmap and stores it as above.
    // Cancelling changes nothing.
    static bool pickPicture(const QString &folder, QLabel *image, const QString &name,
                            QWidget *parent = nullptr);
};

} // namespace zq::core
