#pragma once
#include "GridFormat.h"

#include <QList>
#include <QString>
#include <QVariant>

class QAbstractItemModel;

namespace zq::widgets {

// The export kinds of the grid menus.
enum class ExportKind { Text = 1, Csv = 2, Html = 3, Rtf = 4, Excel = 5 };

// One exported column.
struct ExportColumn {
    int column = 0;             // model column
    QString caption;            // title row
    ColumnFormat format = ColumnFormat::Plain;
    bool numeric = false;       // numeric text goes to spreadsheets as numbers
    int width = 80;             // pixels
    QString footer;             // footer text, empty for none
    QVariant footerValue;       // the number behind a sum or count footer (Money or int)
};

// Writes a model's rows with the given columns to a file. No widgets involved.
class GridExporter {
public:
    // "txt", "csv", "htm", "rtf", "xlsx" for kinds 1..5; empty for any other kind.
    static QString extension(int kind);
    // The chosen name, with "." and the extension appended when it does not end
    // in the extension (in any case); an Excel name ending ".xls" gets "x".
    static QString targetFileName(const QString &chosen, int kind);

    // Writes every row of model (fetching all of a lazy model) to fileName:
    // kind 1 tab-separated text, 2 CSV (RFC 4180, UTF-8 with BOM), 3 HTML table,
    // 4 RTF table, 5 an Excel workbook (.xlsx content). With withFooter a footer
    // row follows the data rows. False with *error when the kind is unknown or
    // the file cannot be written.
    static bool write(const QString &fileName, int kind, QAbstractItemModel &model,
                      const QList<ExportColumn> &columns, bool withFooter, QString *error = nullptr);

    // A cell's exported text.
    static QString cellText(const QAbstractItemModel &model, int row, const ExportColumn &column);
};

} // namespace zq::widgets
