/*
 * Shows the rows of a bound CachedRecordSet as a table and writes edits back to it. Grid rows and
 * set rows are numbered apart: refresh rebuilds m_rows, and the lookups go through it. If the
 * filter accepts set rows 1, 3 and 4, grid row 1 is set row 3. The grid's own filling and moving
 * raise the same signals as the user's, so m_filling and m_moving tell them apart. When the set
 * gains or loses rows, refresh must run before the numbers hold again.
 */
#include "RecordSetGrid.h"

#include "CachedRecordSet.h"
#include "Money.h"

#include <QComboBox>
#include <QHeaderView>

using zq::masterdata::CachedRecordSet;

RecordSetGrid::RecordSetGrid(QWidget *parent) : QTableWidget(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QTableWidget::itemChanged, this, &RecordSetGrid::cellEdited);
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (!m_filling && !m_moving && row != previous)
            emit setRowChanged(setRowOf(row));
    });
}

void RecordSetGrid::bind(CachedRecordSet *set, const QList<Column> &columns)
{
    // The set is not owned and must outlive the binding; null gives an empty grid. A filter set
    // earlier stays in force.
    m_set = set;
    m_columns = columns;
    setColumnCount(int(columns.size()));
    QStringList titles;
    for (const Column &c : columns)
        titles << c.title;
    setHorizontalHeaderLabels(titles);
    refresh();
}

void RecordSetGrid::setRowFilter(std::function<bool(int)> accept)
{
    // Takes effect at the next refresh; until then m_rows still follows the old filter.
    m_accept = std::move(accept);
}

int RecordSetGrid::setRowOf(int gridRow) const
{
    return gridRow >= 0 && gridRow < m_rows.size() ? m_rows.at(gridRow) : -1;
}

int RecordSetGrid::gridRowOf(int setRow) const
{
    return int(m_rows.indexOf(setRow));
}

int RecordSetGrid::currentSetRow() const
{
    return setRowOf(currentRow());
}

void RecordSetGrid::selectSetRow(int setRow)
{
    const int row = gridRowOf(setRow);
    if (row >= 0)
        setCurrentCell(row, 0);
}

void RecordSetGrid::refresh()
{
    // Read before m_rows is cleared, since the lookup needs the old mapping.
    const int keep = currentSetRow();
    // setItem raises itemChanged, which cellEdited would otherwise take for typing.
    m_filling = true;
    m_rows.clear();
    for (int r = 0; m_set && r < m_set->count(); ++r)
        if (!m_accept || m_accept(r))
            m_rows << r;
    setRowCount(int(m_rows.size()));
    for (int g = 0; g < m_rows.size(); ++g) {
        const int r = m_rows.at(g);
        for (int c = 0; c < m_columns.size(); ++c) {
            const Column &col = m_columns.at(c);
            const QVariant v = m_set->value(r, col.field);
            if (col.kind == Column::Pick) {
                auto *box = new QComboBox(this);
                box->addItems(col.picks);
                // A value outside the list gives index -1, so the box shows no choice and the set
                // keeps its value.
                box->setCurrentIndex(int(col.picks.indexOf(v.toString())));
                box->setEnabled(!col.readOnly);
                // Connected after the first choice is set, so filling writes nothing. The field
                // name is copied because col refers into m_columns, which a later bind replaces.
                connect(box, &QComboBox::currentTextChanged, this, [this, r, field = col.field](const QString &t) {
                    if (!m_filling && m_set)
                        m_set->setValue(r, field, t);
                });
                setCellWidget(g, c, box);
                continue;
            }
            // A combo box left by an earlier binding would cover the text item.
            removeCellWidget(g, c);
            auto *item = new QTableWidgetItem(col.kind == Column::Money ? zq::Money::fromDb(v).toPlainString() : v.toString());
            if (col.readOnly)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            setItem(g, c, item);
        }
    }
    m_filling = false;
    const int back = gridRowOf(keep);
    // m_filling is off by now, so a change of grid row here is announced, with m_rows already
    // complete. The column is -1 when no cell was current.
    if (back >= 0)
        setCurrentCell(back, qMax(0, currentColumn()));
    else if (!m_rows.isEmpty())
        setCurrentCell(0, 0);
}

void RecordSetGrid::cellEdited(QTableWidgetItem *item)
{
    if (m_filling || !m_set || item->column() >= m_columns.size())
        return;
    const int r = setRowOf(item->row());
    if (r < 0)
        return;
    const Column &col = m_columns.at(item->column());
    const QVariant old = m_set->value(r, col.field);
    if (col.kind == Column::Money) {
        const QString text = item->text().trimmed();
        // A blank cell is accepted as a default Money; other text has to parse.
        const auto value = text.isEmpty() ? std::optional<zq::Money>(zq::Money()) : zq::Money::parse(text);
        if (!value) {
            // Not an amount: the cell shows the value kept.
            m_filling = true;
            // setText raises itemChanged again, and m_filling stops that second call at the top.
            item->setText(zq::Money::fromDb(old).toPlainString());
            m_filling = false;
            return;
        }
        // Compared as amounts, not as text, so retyping the same amount leaves no pending change;
        // a null is always replaced.
        if (old.isNull() || zq::Money::fromDb(old) != *value)
            m_set->setValue(r, col.field, value->toDb());
        return;
    }
    if (old.isNull() || old.toString() != item->text())
        m_set->setValue(r, col.field, item->text());
}

void RecordSetGrid::commitEditing()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // Leaving the cell hands the open editor's text over, as a click elsewhere would.
    const QModelIndex keep = currentIndex();
    // Mutes setRowChanged for the jump to no row and back. m_filling would not do here, because
    // cellEdited would then drop the typed text.
    m_moving = true;
    setCurrentIndex(QModelIndex());
    setCurrentIndex(keep);
    m_moving = false;
}
