#pragma once
#include <QStringList>
#include <QTableWidget>

#include <functional>

namespace zq::masterdata {
class CachedRecordSet;
}

// A grid that edits the rows of a CachedRecordSet in place: each typed cell
// becomes a pending change of its row; a pick column offers a fixed list.
class RecordSetGrid : public QTableWidget {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        enum Kind { Text, Money, Pick } kind = Text;
        QStringList picks;
        bool readOnly = false;
    };
    explicit RecordSetGrid(QWidget *parent = nullptr);

    void bind(zq::masterdata::CachedRecordSet *set, const QList<Column> &columns);
    // Which rows of the set are shown (none given: all).
    void setRowFilter(std::function<bool(int setRow)> accept);
    // Shows the set's rows again; the current row stays on the same set row.
    void refresh();
    int setRowOf(int gridRow) const;
    int gridRowOf(int setRow) const;
    int currentSetRow() const;
    void selectSetRow(int setRow);
    zq::masterdata::CachedRecordSet *set() const { return m_set; }
    // Hands a cell being typed to the set (before a save or a move).
    void commitEditing();

signals:
    void setRowChanged(int setRow);

private:
    void cellEdited(QTableWidgetItem *item);
    zq::masterdata::CachedRecordSet *m_set = nullptr;
    QList<Column> m_columns;
    std::function<bool(int)> m_accept;
    QList<int> m_rows;        // set row of each grid row
    bool m_filling = false;
    bool m_moving = false;
};
