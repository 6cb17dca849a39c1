/*
 * Turns the rows of an item model into a file of one of five kinds. write() checks the kind, makes
 * a lazy model fetch its remaining rows, packs columns, row count and footer switch into a Table
 * and hands that to one writer. The text, CSV, HTML and RTF writers share textRows(), build the
 * whole document in memory and store it through saveText(). The workbook writer reads the model
 * itself, because it needs numbers rather than formatted texts, and leaves the file to
 * libxlsxwriter.
 */
#include "GridExporter.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <xlsxwriter.h>

namespace zq::widgets {

namespace {

// Kind 5 writes an Office Open XML workbook, so it carries that extension.
const char *const kExtensions[] = {"txt", "csv", "htm", "rtf", "xlsx"};

// What a writer needs besides the model. rows counts data rows only, without the title and footer
// rows.
struct Table {
    QList<ExportColumn> columns;
    int rows = 0;
    bool footer = false;
};

// QSaveFile writes to a temporary file and replaces the target in commit(), so a failed export
// leaves an existing file as it was. A short write counts as a failure too.
bool saveText(const QString &fileName, const QByteArray &bytes, QString *error)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, f.errorString());
        return false;
    }
    return true;
}

// Tabs and line breaks separate cells and rows in the text export, so inside a cell they become
// spaces. Each character is replaced on its own: a CR LF pair gives two spaces.
QString oneLine(QString s)
{
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// Quotes a field only when it holds a separator, a quote or a line break, or has white space at
// either end that a reader might trim. Inner quotes are doubled: a"b becomes "a""b".
QString csvField(const QString &s)
{
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))
        || s.contains(QLatin1Char('\r')) || (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace()))) {
        QString q = s;
        q.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return s;
}

QString rtfText(const QString &s)
{
    QString out;
    for (const QChar ch : s) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += ch;
        } else if (u == '\n') {
            out += QLatin1String("\\line ");
        } else if (u == '\t') {
            out += QLatin1String("\\tab ");
        } else if (u == '\r') {
            continue;
        } else if (u < 0x80) {
            out += ch;
        } else {
            // \uN takes a signed 16-bit value; surrogate pairs go as two.
            out += QStringLiteral("\\u%1?").arg(int(qint16(u)));
        }
    }
    return out;
}

// Rows of texts: the title row, the data rows, then the footer row when asked.
QList<QStringList> textRows(const QAbstractItemModel &model, const Table &t)
{
    // Each row gets exactly one text per column, empty ones included. The HTML and RTF writers
    // index rows and columns together and depend on that.
    QList<QStringList> out;
    QStringList head;
    for (const ExportColumn &c : t.columns)
        head << c.caption;
    out << head;
    for (int r = 0; r < t.rows; ++r) {
        QStringList line;
        for (const ExportColumn &c : t.columns)
            line << GridExporter::cellText(model, r, c);
        out << line;
    }
    if (t.footer) {
        QStringList foot;
        for (const ExportColumn &c : t.columns)
            foot << c.footer;
        out << foot;
    }
    return out;
}

bool writeText(const QString &fileName, const QAbstractItemModel &model, const Table &t, QString *error)
{
    QString text;
    for (const QStringList &row : textRows(model, t)) {
        QStringList cells;
        // Cleaned before joining: afterwards a tab inside a cell could not be told from a
        // separator.
        for (const QString &s : row)
            cells << oneLine(s);
        text += cells.join(QLatin1Char('\t')) + QLatin1String("\r\n");
    }
    return saveText(fileName, text.toUtf8(), error);
}

bool writeCsv(const QString &fileName, const QAbstractItemModel &model, const Table &t, QString *error)
{
    QString text;
    for (const QStringList &row : textRows(model, t)) {
        QStringList cells;
        for (const QString &s : row)
            cells << csvField(s);
        text += cells.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    // The byte order mark tells spreadsheets the file is UTF-8.
    return saveText(fileName, QByteArray("\xEF\xBB\xBF") + text.toUtf8(), error);
}

bool writeHtml(const QString &fileName, const QAbstractItemModel &model, const Table &t, QString *error)
{
    const QList<QStringList> rows = textRows(model, t);
    auto cell = [&](const char *tag, const ExportColumn &c, const QString &s) {
        const QString align = c.numeric ? QStringLiteral(" align=\"right\"") : QString();
        // The three texts go into one arg() call, which substitutes in a single pass. With chained
        // calls a cell holding "%3" would be taken for a placeholder.
        return QStringLiteral("<%1%2>%3</%1>").arg(QLatin1String(tag), align, s.toHtmlEscaped());
    };
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                  "<title>%1</title>\n</head>\n<body>\n"
                                  "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n")
                       .arg(QFileInfo(fileName).completeBaseName().toHtmlEscaped());
    for (int i = 0; i < rows.size(); ++i) {
        // The position in the list decides the section: row 0 is the title, the last row is the
        // footer if there is one, the rest is the body. With a footer but no data, row 1 is both
        // first and last, so an empty tbody is opened and closed before tfoot.
        const bool head = i == 0;
        const bool foot = t.footer && i == rows.size() - 1;
        if (head)
            html += QLatin1String("<thead>\n");
        else if (i == 1)
            html += QLatin1String("<tbody>\n");
        if (foot)
            html += QLatin1String("</tbody>\n<tfoot>\n");
        html += QLatin1String("<tr>");
        for (int c = 0; c < t.columns.size(); ++c)
            html += cell(head ? "th" : "td", t.columns.at(c), rows.at(i).at(c));
        html += QLatin1String("</tr>\n");
        if (head)
            html += QLatin1String("</thead>\n");
    }
    // With the title row alone no tbody was opened, so there is nothing to close. Otherwise the
    // section still open is tfoot or tbody, depending on the footer.
    if (rows.size() > 1)
        html += t.footer ? QLatin1String("</tfoot>\n") : QLatin1String("</tbody>\n");
    html += QLatin1String("</table>\n</body>\n</html>\n");
    return saveText(fileName, html.toUtf8(), error);
}

bool writeRtf(const QString &fileName, const QAbstractItemModel &model, const Table &t, QString *error)
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\n"
                                 "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"
                                 "\\viewkind4\\f0\\fs20\n");
    // RTF has no table object: each row repeats this definition of borders and cell edges.
    QString rowDef = QStringLiteral("\\trowd\\trgaph60\\trleft0");
    int right = 0;
    for (const ExportColumn &c : t.columns) {
        // \cellx takes the right edge measured from the table's start, not a width, hence the
        // running sum. Widths of 80 and 100 pixels give edges at 1200 and 2700. The minimum of 1
        // keeps the edges rising for a column of width 0.
        right += qMax(1, c.width) * 15; // twips at 96 dpi
        rowDef += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1")
                      .arg(right);
    }
    const QList<QStringList> rows = textRows(model, t);
    for (int i = 0; i < rows.size(); ++i) {
        const bool bold = i == 0 || (t.footer && i == rows.size() - 1);
        rtf += rowDef + QLatin1Char('\n');
        for (int c = 0; c < t.columns.size(); ++c) {
            // Titles stay left-aligned even over numeric columns; data and footer cells of those
            // columns go right.
            const QString align = t.columns.at(c).numeric && i > 0 ? QStringLiteral("\\qr") : QStringLiteral("\\ql");
            rtf += QStringLiteral("\\pard\\intbl%1 %2%3%4\\cell\n")
                       .arg(align, bold ? QStringLiteral("\\b ") : QString(), rtfText(rows.at(i).at(c)),
                            bold ? QStringLiteral("\\b0") : QString());
        }
        rtf += QLatin1String("\\row\n");
    }
    rtf += QLatin1String("\\pard\\par\n}\n");
    // Latin-1 loses nothing here, since rtfText() has already escaped everything beyond ASCII.
    return saveText(fileName, rtf.toLatin1(), error);
}

// A number for a spreadsheet cell, when the value is one.
std::optional<double> numberOf(const QVariant &v, const ExportColumn &c)
{
    // Integers and Money go through exact decimal text, while double and float values are passed
    // on as they are, without a detour through Money.
    if (isNumberType(v)) {
        if (const auto m = cellMoney(v); m && v.metaType() != QMetaType::fromType<double>()
                                         && v.metaType() != QMetaType::fromType<float>())
            return m->toPlainString().toDouble();
        return v.toDouble();
    }
    // Text becomes a number only in a column marked numeric. A code such as "007" in another
    // column stays text and keeps its zeros.
    if (!c.numeric || v.isNull())
        return std::nullopt;
    if (const auto m = cellMoney(v))
        return m->toPlainString().toDouble();
    return std::nullopt;
}

bool writeXlsx(const QString &fileName, const QAbstractItemModel &model, const Table &t, QString *error)
{
    const QByteArray path = QFile::encodeName(fileName);
    // The library collects the cells and writes the file in workbook_close(), so a path that
    // cannot be written shows up there. The worksheet and the formats belong to the workbook and
    // are released with it.
    lxw_workbook *wb = workbook_new(path.constData());
    if (!wb) {
        if (error)
            *error = QStringLiteral("%1: cannot create the workbook").arg(fileName);
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *money = workbook_add_format(wb);
    // The quoted part is literal text of the number format. The cell itself remains a number that
    // formulas can use.
    format_set_num_format(money, "\"\xEF\xBF\xA5\"0.00");
    lxw_format *ledger = workbook_add_format(wb);
    format_set_num_format(ledger, "#,##0.00");
    lxw_format *moneyBold = workbook_add_format(wb);
    format_set_num_format(moneyBold, "\"\xEF\xBF\xA5\"0.00");
    format_set_bold(moneyBold);
    lxw_format *ledgerBold = workbook_add_format(wb);
    format_set_num_format(ledgerBold, "#,##0.00");
    format_set_bold(ledgerBold);
    // Picks the format by column and weight. A null format means the default one, so plain numbers
    // outside the footer carry none.
    auto numberFormat = [&](const ExportColumn &c, bool isBold) -> lxw_format * {
        switch (c.format) {
        case ColumnFormat::Money:
            return isBold ? moneyBold : money;
        case ColumnFormat::Ledger:
            return isBold ? ledgerBold : ledger;
        case ColumnFormat::Plain:
            break;
        }
        return isBold ? bold : nullptr;
    };

    for (int c = 0; c < t.columns.size(); ++c) {
        const ExportColumn &col = t.columns.at(c);
        // The library counts widths in characters, taken here as 7 pixels each: 80 pixels give
        // about 11.4. Narrow columns get at least 4.
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), qMax(4.0, col.width / 7.0), nullptr);
        worksheet_write_string(ws, 0, lxw_col_t(c), col.caption.toUtf8().constData(), bold);
    }
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.columns.size(); ++c) {
            const ExportColumn &col = t.columns.at(c);
            // The edit role gives the raw value for the number test; cellText() reads the display
            // role when the cell turns out to be text.
            const QVariant v = model.index(r, col.column).data(Qt::EditRole);
            // Row 0 holds the titles, so data row 0 goes to sheet row 1.
            const auto row = lxw_row_t(r + 1);
            if (const auto n = numberOf(v, col)) {
                worksheet_write_number(ws, row, lxw_col_t(c), *n, numberFormat(col, false));
            } else {
                // Empty texts are not written, which leaves the cell truly blank.
                const QString text = GridExporter::cellText(model, r, col);
                if (!text.isEmpty())
                    worksheet_write_string(ws, row, lxw_col_t(c), text.toUtf8().constData(), nullptr);
            }
        }
    }
    if (t.footer) {
        // Directly below the data: with 10 data rows the titles are in row 0, the data in rows 1
        // to 10 and the footer in row 11.
        const auto row = lxw_row_t(t.rows + 1);
        for (int c = 0; c < t.columns.size(); ++c) {
            const ExportColumn &col = t.columns.at(c);
            // A footer value takes precedence over the footer text, so that sums and counts arrive
            // as numbers.
            if (col.footerValue.isValid()) {
                const auto n = numberOf(col.footerValue, col);
                // A value that is not Money is treated as a count and gets no money format. A
                // count of 12 under a money column shows as 12, not as an amount.
                const bool isCount = col.footerValue.metaType() != QMetaType::fromType<zq::Money>();
                worksheet_write_number(ws, row, lxw_col_t(c), n.value_or(0),
                                       isCount ? bold : numberFormat(col, true));
            } else if (!col.footer.isEmpty()) {
                worksheet_write_string(ws, row, lxw_col_t(c), col.footer.toUtf8().constData(), bold);
            }
        }
    }
    // Creates the file and frees the workbook, so wb, ws and the formats must not be used after
    // this.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, QString::fromUtf8(lxw_strerror(err)));
        return false;
    }
    return true;
}

} // namespace

QString GridExporter::extension(int kind)
{
    // Kinds start at 1 and the array at 0. An empty result is how write() and targetFileName()
    // recognise an unknown kind.
    if (kind < 1 || kind > 5)
        return QString();
    return QLatin1String(kExtensions[kind - 1]);
}

QString GridExporter::targetFileName(const QString &chosen, int kind)
{
    const QString ext = extension(kind);
    // For an unknown kind the name comes back unchanged.
    if (ext.isEmpty() || chosen.right(ext.size()).compare(ext, Qt::CaseInsensitive) == 0)
        return chosen;
    // A name ending ".xls" out of habit becomes ".xlsx" rather than ".xls.xlsx".
    if (ExportKind(kind) == ExportKind::Excel && chosen.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return chosen + ext.back();
    // "sales" with kind 2 becomes "sales.csv".
    return chosen + QLatin1Char('.') + ext;
}

QString GridExporter::cellText(const QAbstractItemModel &model, int row, const ExportColumn &column)
{
    return formatCell(model.index(row, column.column).data(Qt::DisplayRole), column.format);
}

bool GridExporter::write(const QString &fileName, int kind, QAbstractItemModel &model,
                         const QList<ExportColumn> &columns, bool withFooter, QString *error)
{
    // Checked before the model is touched, and it guarantees that the cast to ExportKind below
    // yields a named value.
    if (extension(kind).isEmpty()) {
        if (error)
            *error = QStringLiteral("unknown export kind %1").arg(kind);
        return false;
    }
    // Every row, not only those a lazy model has fetched so far.
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    Table t;
    t.columns = columns;
    // Taken after the fetching above, because a lazy model counts only the rows it has fetched.
    t.rows = model.rowCount();
    t.footer = withFooter;
    switch (ExportKind(kind)) {
    case ExportKind::Text:
        return writeText(fileName, model, t, error);
    case ExportKind::Csv:
        return writeCsv(fileName, model, t, error);
    case ExportKind::Html:
        return writeHtml(fileName, model, t, error);
    case ExportKind::Rtf:
        return writeRtf(fileName, model, t, error);
    case ExportKind::Excel:
        return writeXlsx(fileName, model, t, error);
    }
    return false;
}

} // namespace zq::widgets
