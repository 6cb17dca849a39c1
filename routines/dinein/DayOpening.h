#pragma once
#include <QString>

#include <functional>

namespace zq {
class Db;
}

namespace zq::dinein {

// "营业开市": starts a business day. Refuses while any bill is open; otherwise
// resets the day's counters (sold counts of limited dishes, sold-out marks,
// kitchen ticket numbers), empties the kitchen print queue and marks every line
// of the past produced, released, served and printed.
//
// The check and the nine steps are one write transaction: either all of them
// hold or none. While it runs no bill can be opened or changed (on PostgreSQL
// XFMaster is locked against writes; SQLite's write transaction holds the file),
// so a bill opened meanwhile waits for the new day instead of losing its lines'
// kitchen flags to it.
//
// Lines released here also get PrintType 3 (jobs made): they belong to closed
// bills, and the kitchen print server must not print them now. The served
// quantity is written only on lines where it differs, so a year of lines is not
// rewritten every day.
class DayOpening {
public:
    enum class Status {
        Done,
        OpenBills, // "1112": nothing changed
        DbError    // rolled back, nothing changed
    };
    struct Result {
        Status status = Status::DbError;
        QString messageId; // "1112" or empty
        QString error;     // database error text
        int openBills = 0; // how many bills were open
        bool ok() const { return status == Status::Done; }
    };

    // Called with the percentage after each step (10 after the check, 20, then
    // 30 ... 100 as the steps go); the window repaints its progress bar there.
    using Progress = std::function<void(int percent)>;

    static Result Run(Db &db, const Progress &progress = {});

    // The statements of the nine steps in order, with the progress after each
    // (for the tests that fail one of them on purpose).
    struct Step {
        QString sql;
        int progress = 0;
    };
    static const QList<Step> &steps();
    // A hook for tests: called before each step is run with its number (1-9);
    // returning false makes the step fail as a database error would.
    static std::function<bool(int step)> beforeStep;
};

} // namespace zq::dinein
