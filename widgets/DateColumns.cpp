/*
 * Fits date columns to their text by measuring the first rows of each shown column and setting a
 * larger width where a date would be cut off. The second function ties that measurement to the
 * signals of the model the view has at the time of the call, so the model must be set first.
 * Signals just schedule a pass, which the event loop runs later.
 */
#include "DateColumns.h"

#include "GridFormat.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace zq::widgets {

void widenDateColumns(QTableView *view)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return;
    // Text cells count too: SQLite hands dates over as text, list grids hold text.
    static const QRegularExpression dateText(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    const QFontMetrics fm(view->font());
    // The style's focus margin plus one pixel on both sides, and 4 spare: a style margin of 2
    // gives 2 * (2 + 1) + 4 = 10.
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 4;
    const QModelIndex root = view->rootIndex();
    const int rows = qMin(kDateScanRows, model->rowCount(root));
    for (int col = 0; col < model->columnCount(root); ++col) {
        if (view->isColumnHidden(col))
            continue;
        // Stays 0 when no scanned row holds a date, so the column keeps its width.
        int need = 0;
        for (int row = 0; row < rows; ++row) {
            const QVariant v = model->index(row, col, root).data(Qt::DisplayRole);
            const int type = v.metaType().id();
            if (type != QMetaType::QDate && type != QMetaType::QDateTime
                && !(type == QMetaType::QString && dateText.match(v.toString()).hasMatch()))
                continue;
            need = qMax(need, fm.horizontalAdvance(formatCell(v, ColumnFormat::Plain)) + margin);
        }
        if (need > view->columnWidth(col))
            view->setColumnWidth(col, need);
    }
}

void keepDateColumnsWide(QTableView *view)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return;
    // Shared, because each connect below copies the lambda and the copies must see one flag.
    auto pending = std::make_shared<bool>(false);
    const QPointer<QTableView> guard(view);
    auto later = [guard, pending] {
        if (*pending)
            return;
        *pending = true;
        // With the view as context, a pass still waiting when the view is destroyed is dropped.
        QTimer::singleShot(0, guard, [guard, pending] {
            *pending = false;
            widenDateColumns(guard);
        });
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, later);
    QObject::connect(model, &QAbstractItemModel::modelReset, view, later);
    QObject::connect(model, &QAbstractItemModel::dataChanged, view, later);
}

} // namespace zq::widgets
