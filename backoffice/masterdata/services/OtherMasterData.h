#pragma once
#include "Browser.h"
#include "CachedRecordSet.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zq {
class Clock;
class Db;
}

namespace zq::masterdata {

// One column an editor shows beside the code and the name.
struct EditField {
    enum Kind { Text, Money, Check, Date, Lookup, Choice };
    QString column;
    QString caption;
    Kind kind = Text;
    QString lookupTable;      // Lookup: the table whose Aut_ID is stored
    QString lookupName;       //         and the column shown
    QStringList choices;      // Choice
    QString group;            // caption of the group box it sits in (empty: the main part)
    bool readOnly = false;
    bool hidden = false;
};

// What a simple master-data editor is: one record of one table.
struct EditorDescriptor {
    QString formName;
    QString caption;
    int number = 0;
    QString table;
    QString keyColumn;        // business code, from the numbering rule of the table
    QString keyCaption;
    QString nameColumn;
    QString nameCaption;
    QList<EditField> fields;
    QVariantMap newDefaults;  // values of a new record before the tree preset
    bool isValid() const { return !table.isEmpty(); }
};

// Vendors, kitchens, stores, employees, gifts and departments: their browsers,
// editors and the rules that keep used rows from being deleted.
class OtherMasterData {
public:
    enum Module {
        Vendors = 2001, Kitchens = 2003, Stores = 2007, Employees = 2104, Gifts = 2105, Departments = 2008
    };
    // The browser of a module tag above (moduleTag 0 when unknown). The vendor
    // browser starts on its category tree.
    static BrowserDescriptor browser(int moduleTag);
    static void useVendorTypeTree(BrowserDescriptor &d);
    static void useAreaTree(BrowserDescriptor &d);
    // The editor of a number 1002, 1003, 1006, 1007, 1008, 1009.
    static EditorDescriptor editor(int number);

    // The gift kinds in use (the gift browser's tree), sorted.
    static QStringList giftKinds(zq::Db &db);
    // (Aut_ID, shown text) of a lookup table, by its code column when it has
    // one, else by Aut_ID. Table and column are checked against the catalogue.
    static QList<QPair<qint64, QString>> lookupChoices(zq::Db &db, const QString &table, const QString &nameColumn);

    // The record of autId (0: none, for a new one).
    static bool open(zq::Db &db, const EditorDescriptor &d, CachedRecordSet &rec, qint64 autId, QString *error = nullptr);
    // A new record: the editor's defaults, the tree preset when both are given
    // and the column is the table's, the next code of the table's rule.
    static QVariantMap newRecord(zq::Db &db, const zq::Clock &clock, const QString &operatorId, const EditorDescriptor &d,
                                 const QString &presetField, const QString &presetValue);

    enum class Save { Saved, NoRight, Failed };
    // Needs right 8; writes the pending changes in one transaction (kept
    // pending when the database refuses).
    static Save save(zq::Db &db, CachedRecordSet &rec, int rightsMask, QString *error = nullptr);
    static QString messageOf(Save s);   // "1064", "1030"; empty when saved
};

} // namespace zq::masterdata
