#pragma once
#include <QList>
#include <QString>

#include <functional>

class QTreeWidget;
class QWidget;

namespace zq {
class Db;
}

namespace zq::core {

// What a launcher hands to an editor form and what it reads back.
struct EditRequest {
    int number = 0;          // launcher number (also the bill editor's component tag)
    QString className;       // e.g. "TFrmBaseEditListVendor"
    QString caption;
    int rightsMask = 0;
    bool isNew = false;      // bNew
    QString keyValue;        // master-data editor: Aut_ID of the record
    QString keyField;        // bill editor: key column
    QString presetField;     // TField
    QString presetValue;     // TValue
    QWidget *parent = nullptr;
};

// Creates the form, sets it up from the request, shows it modally (a bill
// editor through ShowBillEditor), releases it and returns its Saved flag.
using EditFormRunner = std::function<bool(const EditRequest &)>;

// Editor forms by class name; the modules that own the forms register them.
class EditFormRegistry {
public:
    static void add(const QString &className, EditFormRunner runner);
    static void remove(const QString &className);
    static EditFormRunner find(const QString &className);
};

// The edit-form launchers of the common object.
class EditLaunchers {
public:
    struct Entry {
        int number;
        QString className;
        QString caption;
        int moduleTag;       // bill editors: the tag of the bill's own module
    };
    static const QList<Entry> &editForms();
    static const QList<Entry> &billForms();
    static const Entry *editForm(int number);
    static const Entry *billForm(int number);

    // What the launchers need of the program.
    struct Context {
        Db *db = nullptr;
        // Operator's rights mask for a module tag (0: refused).
        std::function<int(int moduleTag)> rightsFor;
        // Records the module tag last opened.
        std::function<void(int moduleTag)> setModuleTag;
        // Writes the event log entry of an opened editor, given the module name.
        std::function<void(const QString &moduleName)> logOpen;
        QWidget *parent = nullptr;
    };

    // Master-data editor: rights 0 takes the operator's rights for the number
    // as a module tag; still 0 shows "1064" and returns false. A number outside
    // the table, or a form not registered, returns false (the latter says so).
    static bool openEditForm(const Context &ctx, int number, const QString &keyValue, bool isNew,
                             const QString &presetField, const QString &presetValue, int rightsMask);
    // Stock-bill editor: the rights are those of the bill's own module
    // (ctx.rightsFor of its tag; the given mask when there is no rightsFor);
    // 0 shows "1064" and returns false.
    static bool openBillEditForm(const Context &ctx, int number, const QString &keyField, bool isNew,
                                 const QString &presetField, const QString &presetValue, int rightsMask);
    // Category editor on a table (code empty: all rows; isNew appends a row).
    static void openCategoryEditor(Db &db, QTreeWidget *tree, const QString &table, const QString &code,
                                   bool isNew, QWidget *parent = nullptr);
};

} // namespace zq::core
