/*
 * Builds the SQL text and the parameter list side by side, so that the marks and values of a
 * statement keep the same order and count. Both builders cut their input into runs, pad each run
 * through paddedSize and append NULL parameters for the padding; the caller runs one statement for
 * each piece.
 */
#include "RowBatch.h"

namespace zq::dinein::batch {

// Doubles from 1, so 5 gives 8 and 0 gives 1. The result stays within max only when max is itself
// a power of two.
int paddedSize(int n, int max)
{
    int p = 1;
    while (p < n && p < max)
        p *= 2;
    return p;
}

QString numericType()
{
    return QStringLiteral("NUMERIC(19,4)");
}

QString integerType()
{
    return QStringLiteral("INTEGER");
}

QList<RowBatch::Chunk> RowBatch::chunks() const
{
    QString rowMarks = QStringLiteral("(");
    for (int c = 0; c < m_types.size(); ++c) {
        if (c > 0)
            rowMarks += QStringLiteral(", ");
        rowMarks += m_types.at(c).isEmpty() ? QStringLiteral("?")
                                            : QStringLiteral("CAST(? AS %1)").arg(m_types.at(c));
    }
    rowMarks += QLatin1Char(')');

    const int most = rowsPerStatement();
    QList<Chunk> out;
    for (int first = 0; first < m_rows.size(); first += most) {
        Chunk chunk;
        chunk.first = first;
        chunk.count = int(qMin<qsizetype>(most, m_rows.size() - first));
        // With ten columns a statement takes 32 rows, so 70 rows become chunks of 32, 32 and 6,
        // the last padded to 8.
        const int padded = paddedSize(chunk.count, most);
        QStringList rows;
        for (int r = 0; r < padded; ++r) {
            rows << rowMarks;
            if (r < chunk.count) {
                const QVariantList &row = m_rows.at(first + r);
                for (int c = 0; c < m_types.size(); ++c)
                    chunk.params << row.value(c);
            } else {
                for (int c = 0; c < m_types.size(); ++c)
                    chunk.params << QVariant();
            }
        }
        chunk.values = QStringLiteral("(VALUES %1) AS v").arg(rows.join(QStringLiteral(", ")));
        out << chunk;
    }
    return out;
}

int RowBatch::rowsPerStatement() const
{
    // Halving from MaxRows keeps the limit a power of two, as paddedSize needs: ten columns would
    // make 640 values at 64 rows, so 32 remain.
    int rows = MaxRows;
    while (rows > 1 && rows * m_types.size() > MaxValues)
        rows /= 2;
    return rows;
}

QList<InList> inLists(const QVariantList &values)
{
    // Without values there is no list at all, so a caller's loop runs no statement.
    QList<InList> out;
    for (qsizetype first = 0; first < values.size(); first += MaxRows) {
        const int count = int(qMin<qsizetype>(MaxRows, values.size() - first));
        const int padded = paddedSize(count);
        InList list;
        QStringList marks;
        for (int i = 0; i < padded; ++i) {
            marks << QStringLiteral("?");
            list.params << (i < count ? values.at(first + i) : QVariant());
        }
        list.marks = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        out << list;
    }
    return out;
}

} // namespace zq::dinein::batch
