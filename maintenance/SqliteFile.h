#pragma once
#include <QString>
#include <QStringList>

#include <functional>

namespace zq::vault {

using Progress = std::function<void(int done, int total)>;

// Whole-file work on stand-alone database files through the SQLite library.
namespace sqlitefile {

// Copies the database in from into a new file to with the online backup API
// (a consistent picture while other programs write); the copy keeps a rollback
// journal, so it is one self-contained file. False with *error.
bool backup(const QString &from, const QString &to, const Progress &progress, QString *error);

// The file is an intact SQLite database (integrity check) that holds every
// table of required. False with the reason in *error.
bool check(const QString &file, const QStringList &required, QString *error);

// Folds the write-ahead log into the file and leaves no -wal/-shm beside it, so
// that the file alone holds the database. Needs no other connection open.
bool settle(const QString &file, QString *error);

// Removes a database file with its journal, log and shared-memory files.
void removeWithCompanions(const QString &file);

} // namespace sqlitefile
} // namespace zq::vault
