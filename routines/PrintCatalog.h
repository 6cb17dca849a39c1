#pragma once
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zq {
class Db;
}

namespace zq::core {

// One row of B_MPrint: a print format (template file) of a print tag.
struct PrintFormat {
    int id = 0;             // Aut_ID
    QString fileName;       // inside rep/<tag>/
    QString title;          // FileTitle
    bool isDefault = false;
    bool isSys = false;     // shipped; never deleted from the dialog
};

// A module of B_Model that prints (isPrint = 1), for the tree of print modules.
struct PrintModule {
    int node = 0;           // iNode
    QString name;           // BMName
    int parentNode = 0;     // iParentNode
};

// The template catalogue B_MPrint and the folder rep/<tag>/ its rows name. The
// tag is compared as text, as the catalogue's callers have always done. Methods
// that fail keep the database's message in lastError().
class PrintCatalog {
public:
    explicit PrintCatalog(Db &db);

    QString lastError() const { return m_error; }

    // <AppPath>/rep/<tag>/ (with the trailing '/'); empty for a tag text that is
    // not a plain folder name.
    static QString formatFolder(const QString &tagText);
    // A plain file name that stays directly inside the folder (no separators, "..").
    static bool isSafeFileName(const QString &name);

    // File name of the tag's default template (first row by Aut_ID); nullopt when
    // there is none, and on a database error with *error set.
    std::optional<QString> defaultTemplateFile(int tag, QString *error = nullptr);

    // Brings the tag's rows in step with the files of folder, in one transaction:
    // a file without a row is listed under its own name, a row whose file is gone
    // is deleted. *lastAdded gets the name of the last file listed. A folder that
    // cannot be listed changes nothing and returns false.
    bool syncWithFolder(const QString &tagText, const QString &folder, QString *lastAdded);
    // The tag's rows by Aut_ID.
    bool formats(const QString &tagText, QList<PrintFormat> *rows);
    bool setTitle(int id, const QString &title);
    bool setDefault(int id, bool isDefault);

    // A new format: the row, its file name <tag><Aut_ID>.rmf (tag 5103, row 17:
    // 510317.rmf) and the file, which writeFile makes at the path it is given. The
    // row is committed only when the file was written; a file whose row could not
    // be committed is removed again.
    struct Added {
        enum class Outcome { Added, DatabaseError, FileError };
        Outcome outcome = Outcome::DatabaseError;
        int id = 0;
        QString fileName;
        QString error;      // the database's or writeFile's message
    };
    Added addFormat(const QString &tagText, const QString &folder, const QString &title,
                    const std::function<bool(const QString &path, QString *error)> &writeFile);

    // Deletes the file of a format and then its row. A name that leaves the
    // folder, or a file that cannot be deleted, keeps both.
    enum class Removal { Removed, UnsafeName, FileKept, DatabaseError };
    Removal removeFormat(const QString &folder, int id, const QString &fileName);

    // The printing modules (isPrint = 1) by parent and node; moduleFilter is the
    // edition's condition on B_Model, written by the program (Options).
    bool printModules(const QString &moduleFilter, QList<PrintModule> *modules);

private:
    bool fail();

    Db &m_db;
    QString m_error;
};

} // namespace zq::core
