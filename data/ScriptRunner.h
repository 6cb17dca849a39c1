#pragma once
#include "Db.h"

#include <QString>
#include <QStringList>

namespace zq {

// Splits and runs SQL scripts: the schema files and the statement files of the
// Template folder (which, as the menu designer writes them, hold one statement a
// line without semicolons).
class ScriptRunner {
public:
    struct Statement {
        QString sql;
        int line = 0;   // first line of the statement in the script (1-based)
    };

    // Splits at ';' outside quotes and comments, at lines that hold only "GO",
    // and where a new line starts with UPDATE, INSERT, DELETE, CREATE, ALTER or
    // DROP at nesting level 0. Statements marked with a leading "--@sqlite" or
    // "--@pg" comment are kept only for that engine (pass engine to filter).
    static QList<Statement> split(const QString &script);
    static QList<Statement> split(const QString &script, Engine engine);

    struct Result {
        bool ok = true;
        int statementsRun = 0;
        int failedLine = 0;
        QString failedSql;
        QString error;
    };
    // Runs all statements inside one transaction: a failing statement rolls the
    // whole script back. DDL tokens (%IDENTITY% ...) are expanded for the engine.
    static Result run(Db &db, const QString &script);
    static Result runFile(Db &db, const QString &path);
};

} // namespace zq
