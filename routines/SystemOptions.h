#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantMap>

#include <optional>

namespace zq {
class Db;
}

namespace zq::core {

// What the options editor reads and writes: the options row, the numbering
// rules of D_BID and the business shifts of B_BC. Nothing here shows a window;
// refusals come back as numbered messages.
class SystemOptions {
public:
    enum class Kind { Text, Int, Flag, Number, Date };
    // A column of S_Option the editor writes: its kind and, for whole numbers,
    // the range a value must lie in.
    struct Column {
        const char *name;
        Kind kind;
        int min = 0;
        int max = 0;
        const char *caption = "";   // the label the editor shows, for refusals
    };
    static const QList<Column> &columns();
    static const Column *column(const QString &name);

    struct Rule {
        int autId = 0;
        QString billType, caption, prefix;
        bool isOperator = false, isYear = false, isDate = false;
        int length = 4;
        int lastId = 0;
        bool isPerDate = false, isUse = true, isFD = false;
    };

    struct Shift {
        int autId = 0;                // 0: not yet in B_BC
        QString type;                 // B_Type: "当天" or "次日"
        QString code, name;           // B_ID, B_Name
        QString begin, end, order;    // "HH:MM"; order may stay empty
        QString remark;
    };

    // A scheme of the two default boxes (disFA, B_XF).
    struct Scheme {
        int id = 0;
        QString name;
    };

    // A refusal: a numbered message, its argument, and the column or grid it
    // is about (so the editor can turn to it).
    struct Problem {
        QString messageId;
        QStringList args;   // fill %1, %2 ... of the message text
        QString column;
        bool ok() const { return messageId.isEmpty(); }
        // The message text with its arguments (language.ini, section "china").
        QString text() const;
    };

    // Reading. False with *error on a database error.
    static bool loadRow(Db &db, QVariantMap *row, QString *error = nullptr);
    static bool loadRules(Db &db, QList<Rule> *rules, QString *error = nullptr);
    static bool loadShifts(Db &db, QList<Shift> *shifts, QString *error = nullptr);
    static bool loadDiscountPlans(Db &db, QList<Scheme> *plans, QString *error = nullptr);
    static bool loadConsumptionWays(Db &db, QList<Scheme> *ways, QString *error = nullptr);

    // "HH:MM" with hours 00-23 and minutes 00-59; nothing else.
    static std::optional<QTime> parseTime(const QString &text);

    // Checks of the options row: both default schemes (1145, 1146), whole
    // numbers in their ranges, numbers, dates, and the drawer program when the
    // drawer is "外部程序" (an existing executable file named by an absolute path).
    static Problem checkRow(const QVariantMap &row);
    static Problem checkRule(const Rule &rule);
    static Problem checkShift(const Shift &shift);

    struct SaveResult {
        Problem problem;      // a refusal before anything was written
        QString error;        // a database error: nothing was written
        bool ok() const { return problem.ok() && error.isEmpty(); }
    };
    // The options row, the numbering rules and the pending shift row (if any)
    // in one transaction: everything or nothing. Only the columns of columns()
    // are written. A new pending shift gets its Aut_ID.
    static SaveResult save(Db &db, const QVariantMap &row, const QList<Rule> &rules, Shift *pendingShift);

    // A shift row posted on its own (the grid's post). A new row gets its Aut_ID.
    static SaveResult postShift(Db &db, Shift *shift);
    static bool deleteShift(Db &db, int autId, QString *error = nullptr);
};

} // namespace zq::core
