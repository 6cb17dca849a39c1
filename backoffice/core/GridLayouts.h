#pragma once
#include <QString>

class QWidget;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

namespace zq::core {

// The grid layout routines every back-office window shares. local is the
// station file Report/sysDit.db (DM->ConDit), server the database (DM->DBCon).
// Database errors go to Messenger::current() and give false.
class GridLayouts {
public:
    // Restores key on grid; the first time a key is seen, stores one row per
    // grid column instead and leaves the grid as it is.
    static bool ApplyGridLayout(zq::Db &local, zq::widgets::DataGrid &grid, const QString &key);
    // Writes each column's current position and width back to its row of key.
    static bool SaveGridLayout(zq::Db &local, const zq::widgets::DataGrid &grid, const QString &key);
    // Runs the column dialog for an administrator (others get message "1113");
    // true when the user saved, and the caller then applies the layout again.
    static bool ShowGridColumnDialog(zq::Db &local, const QString &key, bool isAdmin, QWidget *parent = nullptr);
    // Copies the rows of key that have a caption: toLocal = from the database to
    // the station file ("下载表格字段"), else the other way ("上传表格字段").
    static bool CopyGridLayout(zq::Db &server, zq::Db &local, bool toLocal, const QString &key);

    // Asks for a file name (proposed "file1") and writes all rows of the grid in
    // kind 1 text, 2 csv, 3 htm, 4 rtf or 5 xlsx. Another kind or a cancelled
    // dialog writes nothing.
    static bool ExportGridToFile(zq::widgets::DataGrid &grid, int kind, QWidget *parent = nullptr);
    // The same with the name chosen: the extension is appended when missing.
    // Returns the file written in *written.
    static bool ExportGridToFile(zq::widgets::DataGrid &grid, int kind, const QString &chosenName,
                                 QString *written = nullptr);
};

} // namespace zq::core
