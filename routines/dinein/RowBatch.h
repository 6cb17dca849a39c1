#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace zq::dinein {

// Many rows sent in one statement instead of one statement a row.
//
// A connection keeps one prepared statement per SQL text, so the number of
// rows a text holds is padded to a power of two, with NULL rows a statement is
// written to pass over. That keeps the number of texts small however many rows
// there are. A statement takes at most MaxRows rows and about MaxValues values
// (SQLite takes longer than linear to prepare a statement with many values);
// more rows take more statements.
namespace batch {

constexpr int MaxRows = 64;
constexpr int MaxValues = 512;

// The rows one statement holds for n rows: the next power of two, at most max.
int paddedSize(int n, int max = MaxRows);

// Cast types for RowBatch columns (date-times: Dialect::dateTimeType()).
QString numericType();   // money and quantities
QString integerType();   // ids, numbers and flags

// Rows as a VALUES list, read as v.column1, v.column2, ... (both engines name
// the columns of a VALUES list so). Every value of a typed column goes through
// a cast, because PostgreSQL takes an untyped value in a VALUES list for text;
// a column without a type is text. Padding rows are all NULL: a statement
// filters or joins them out on a column that real rows never leave NULL.
class RowBatch {
public:
    explicit RowBatch(QStringList columnTypes) : m_types(std::move(columnTypes)) {}

    void add(const QVariantList &row) { m_rows.append(row); }
    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }

    struct Chunk {
        QString values;       // "(VALUES (...), ...) AS v"
        QVariantList params;  // in the order of the marks
        int first = 0;        // index of its first row
        int count = 0;        // real rows in it
    };
    // The rows in statements of at most rowsPerStatement() rows each, in order.
    QList<Chunk> chunks() const;
    // MaxRows, or fewer so that a statement holds about MaxValues values.
    int rowsPerStatement() const;

private:
    QStringList m_types;
    QList<QVariantList> m_rows;
};

// A list of values for "x IN (...)", padded with NULLs like RowBatch (a NULL
// in the list matches nothing).
struct InList {
    QString marks;         // "(?, ?, ...)"
    QVariantList params;
};
QList<InList> inLists(const QVariantList &values);

} // namespace batch

} // namespace zq::dinein
