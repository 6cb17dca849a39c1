#pragma once
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>

class QTableWidget;
class QWidget;

namespace zq::kitchenprint {

// Rows read once and edited in memory until "保存" writes the changed ones (the
// set-up dialogs of the print server).
template <typename Row>
struct HeldRows {
    QList<Row> rows;
    QSet<int> dirty;

    void reset(const QList<Row> &fresh)
    {
        rows = fresh;
        dirty.clear();
    }
    Row &edit(int i)
    {
        dirty.insert(i);
        return rows[i];
    }
    QList<Row> changed() const
    {
        QList<Row> out;
        for (int i = 0; i < rows.size(); ++i)
            if (dirty.contains(i))
                out.append(rows.at(i));
        return out;
    }
    void removeAt(int i)
    {
        rows.removeAt(i);
        QSet<int> moved;
        for (int d : std::as_const(dirty))
            if (d != i)
                moved.insert(d > i ? d - 1 : d);
        dirty = moved;
    }
};

// A read-only grid of whole rows, one row selected at a time.
QTableWidget *makeRowGrid(QWidget *parent, const char *name, const QStringList &headers);

// Refills a grid with the rows 0..count-1 that keep() lets through (all without
// it); every grid row remembers key(i), the row's index without key. With
// selectFirst the first row becomes current. Returns the number of rows shown.
int fillRowGrid(QTableWidget *grid, int count, const std::function<QStringList(int)> &cells,
                const std::function<bool(int)> &keep = {}, const std::function<QVariant(int)> &key = {},
                bool selectFirst = true);

// The key remembered by the current grid row; invalid when there is none.
QVariant currentRowKey(const QTableWidget *grid);
// The index remembered by the current grid row; -1 when there is none.
int currentRowIndex(const QTableWidget *grid);

} // namespace zq::kitchenprint
