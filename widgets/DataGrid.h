#pragma once
#include "GridExporter.h"
#include "GridFormat.h"
#include "GridLayoutStore.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTableView>
#include <QVector>

namespace zq::widgets {

class DataGridFooterModel;
class DataGridGroupModel;

// The data grid every program uses: a QTableView with per-column titles, money
// formats, tab stops and read-only columns kept by the grid (the model stays
// untouched), and a footer row under the cells that follows the columns' widths,
// order, visibility and horizontal scrolling. Footer sums are exact (Money).
// Columns are the model's logical columns; "position" is the visual index.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setModel(QAbstractItemModel *model) override;
    int columnCount() const;

    // Field name of a column: set explicitly, else the SQL field name of a
    // QSqlQueryModel, else the model's header text.
    QString fieldName(int column) const;
    void setFieldName(int column, const QString &field);
    // First column with that field name: an exact match, else one in any case; -1 when none.
    int columnForField(const QString &field) const;

    // Title shown in the header; an empty text goes back to the model's header.
    QString columnTitle(int column) const;
    void setColumnTitle(int column, const QString &title);
    ColumnFormat columnFormat(int column) const;
    void setColumnFormat(int column, ColumnFormat format);
    bool columnTabStop(int column) const;
    void setColumnTabStop(int column, bool tabStop);
    bool columnReadOnly(int column) const;
    void setColumnReadOnly(int column, bool readOnly);
    int columnPosition(int column) const;
    void moveColumnTo(int column, int position);

    // Footer row: shown while at least one column has a footer.
    FooterKind footerKind(int column) const;
    void setFooterKind(int column, FooterKind kind);
    bool hasFooter() const;
    QString footerText(int column) const;
    zq::Money footerSum(int column) const;
    int footerCount() const;
    QTableView *footerView() const { return m_footer; }
    // Computed whole on a reset, a re-sort or a change of columns, and by
    // difference when rows are inserted, removed or edited; call after changing
    // data behind the model's back.
    void recalcFooter();
    // Widens the columns whose first rows hold dates or times until those show
    // whole (never narrows one); done after every reset, fill and layout.
    void fitDateColumns();

    // A cell as the grid shows it.
    QString cellText(int row, int column) const;

    // Grid layouts (dit_Grid rows). Rows are applied in isOrder order; a row
    // whose field names no column is ignored, a column without a row keeps its settings.
    void applyLayout(QList<GridLayoutRow> rows);
    // One row per column in the current order (position 0, 1, ...), with the
    // column's current width and visibility, no caption and not offered in the
    // column dialog.
    QList<GridLayoutRow> seedLayout(const QString &key) const;
    // Hides every shown column without a caption of its own: an empty title or
    // the bare field name (ids and keys included). A layout applied to the grid
    // ends with it, so a grid never shows a database column name as a header.
    void hideUncaptioned();
    // The rows of rows that name a column, with isOrder and iWidth taken from the
    // grid (a hidden column keeps its stored width).
    QList<GridLayoutRow> currentPositions(const QList<GridLayoutRow> &rows) const;

    // The visible columns in their order, as exports take them.
    QList<ExportColumn> exportColumns() const;

    // Grouping by a column: rows of one value follow one another (groups in the
    // order their values first appear, rows in model order) and each group ends in
    // a footer row carrying the group's sums and counts of the columns whose
    // footer sums or counts. -1 ends the grouping. The model given to setModel
    // stays the grid's model (footers, cell texts and exports read it); the view
    // shows the grouped rows. A reset of the model ends the grouping.
    void setGroupColumn(int column);
    int groupColumn() const { return m_groupColumn; }
    int groupCount() const;
    QVariant groupValue(int group) const;
    int groupRowCount(int group) const;
    zq::Money groupSum(int group, int column) const;
    // The model row shown at a row of the view; -1 for a group footer row.
    int sourceRow(int viewRow) const;
    // The model given to setModel (the view's own model differs while grouped).
    QAbstractItemModel *sourceModel() const { return m_model; }

protected:
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct ColumnSettings {
        QString field;
        bool fieldSet = false;
        QString title;
        ColumnFormat format = ColumnFormat::Plain;
        FooterKind footer = FooterKind::None;
        bool tabStop = true;
        bool readOnly = false;
    };
    ColumnSettings settings(int column) const { return m_cols.value(column); }
    void layoutFooter();
    void syncFooter();
    bool isNumericColumn(int column) const;
    void footerRowsInserted(const QModelIndex &parent, int first, int last);
    void footerRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void footerDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    zq::Money footerCell(int row, int column) const;

    QHash<int, ColumnSettings> m_cols;
    QTableView *m_footer = nullptr;
    DataGridFooterModel *m_footerModel = nullptr;
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
    QVector<zq::Money> m_sums;
    // Each row's value of every summed column, so that an edit or a removal
    // changes the sum by difference.
    QHash<int, QVector<zq::Money>> m_rowValues;
    int m_count = 0;
    bool m_inRecalc = false;
    bool m_inLayout = false;
    int m_groupColumn = -1;
    DataGridGroupModel *m_groups = nullptr;

    friend class DataGridFooterModel;
    friend class DataGridGroupModel;
};

} // namespace zq::widgets
