#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zq {
class Db;
}

namespace zq::core {

// The module designer's work on B_Model, its rights rows and the report
// switches of S_Rep, without windows. Rows are addressed by BID; node numbers
// (iNode) are checked to stay unique and the tree to stay a tree.
class MenuDesign {
public:
    enum class Kind { Int, Text, Flag };
    struct Column {
        const char *name;
        const char *title;
        Kind kind;
    };
    // The columns of the designer's grid, in its order.
    static const QList<Column> &gridColumns();
    // The captions of the right bits ("新增" bAdd ... "运行" bExec), in bit order.
    static const QList<Column> &rightCaptionColumns();

    // A module row: BID and every column above, by name.
    struct Row {
        int bid = 0;   // 0: a new row
        QVariantMap values;
        int node() const { return values.value(QStringLiteral("iNode")).toInt(); }
        int parentNode() const { return values.value(QStringLiteral("iParentNode")).toInt(); }
        QString name() const { return values.value(QStringLiteral("BMName")).toString(); }
    };

    // The list, ordered by iNode; rightsOnly keeps the rows marked isRight.
    static bool load(Db &db, bool rightsOnly, QList<Row> *rows, QString *error = nullptr);

    // One node of the tree: index of its parent in the list, -1 at the top.
    struct TreeNode {
        int bid = 0;
        int node = 0;
        QString name;
        int parent = -1;
    };
    // Rows taken in the order of (iParentNode, iNode); each goes under the first
    // node already placed whose number is its iParentNode, else to the top.
    static QList<TreeNode> buildTree(QList<Row> rows);

    enum class Outcome { Ok, NotFound, OntoItself, OntoDescendant, DuplicateNode, BadValue, DbError };
    struct Result {
        Outcome outcome = Outcome::Ok;
        QString error;      // database error, or the column of a bad value
        bool ok() const { return outcome == Outcome::Ok; }
        // Numbered message for a refusal (empty for Ok and DbError).
        QString messageId() const;
    };

    // Puts the module under target (0: at the top). A module cannot go under
    // itself or under one of the modules below it.
    static Result move(Db &db, int bid, int targetBid);
    // Inserts (bid 0, the new BID is set) or updates the row; a node number that
    // another row has is refused, as is a parent that would make a loop. The
    // children of a renumbered module follow it to its new number.
    static Result saveRow(Db &db, Row *row);
    // Removes the module with its group and operator rights rows, in one transaction.
    static Result remove(Db &db, int bid);
    static Result setMiRight(Db &db, int bid, int miRight);

    // MiRight from the ten right boxes "新增" ... "运行" (ticked = the right
    // applies); and back.
    static int miRightFromBoxes(const QList<bool> &ticked);
    static QList<bool> boxesFromMiRight(int miRight);

    // The module and its children: the rows the list shows when a node is chosen.
    static QList<Row> filterByNode(const QList<Row> &rows, int node);

    struct Report {
        int autId = 0;
        QString name;
        bool shown = false;
    };
    static bool loadReports(Db &db, QList<Report> *reports, QString *error = nullptr);
    static bool setReportShown(Db &db, int autId, bool shown, QString *error = nullptr);

    // Statements that carry the switches to another installation; each can run
    // any number of times with the same result.
    static QStringList menuScript(const QList<Row> &rows);
    static QStringList reportScript(const QList<Report> &reports);
    // Writes the lines whole: into a temporary file beside path, then renamed.
    static bool writeScript(const QString &path, const QStringList &lines, QString *error = nullptr);
    // <appDir>/Template/ver<edition> and <appDir>/Template/Rep<edition>.
    static QString menuScriptPath(const QString &appDir, int edition = 0);
    static QString reportScriptPath(const QString &appDir, int edition = 0);
};

} // namespace zq::core
