/*
 * Copies rows given by the caller into a read-only list of six columns and exports that list to a
 * file. fields() fixes which columns appear and in what order; the constructor titles the grid by
 * it, and setSource looks up the source columns by it. Since setSource copies cell texts into the
 * form's own model, later changes in the source do not show until it is called again.
 */
#include "FrmBaseNOFaction.h"

#include "DataGrid.h"
#include "GridLayouts.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

TFrmBaseNOFaction::TFrmBaseNOFaction(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseNOFaction"));
    setWindowTitle(QStringLiteral("出品资料不完整资料列表"));
    resize(760, 480);

    auto *top = new QVBoxLayout(this);
    pcPages = new QTabWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    grdList = new zq::widgets::DataGrid;
    grdList->setObjectName(QStringLiteral("grdList"));
    grdList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pcPages->addTab(grdList, QStringLiteral("不完整资料列表"));
    top->addWidget(pcPages, 1);

    // titles runs parallel to fields(): the loop below pairs entry c of one with entry c of the
    // other, so a column must be added or moved in both lists.
    m_model = new QStandardItemModel(0, fields().size(), this);
    const QStringList titles{QStringLiteral("出品编号"), QStringLiteral("出品名称"), QStringLiteral("单位"),
                             QStringLiteral("所属出品部门"), QStringLiteral("仓库编号"),
                             QStringLiteral("仓库名称")};
    // The last two columns stand under the heading "部门所属仓库" (the tooltip of their headers).
    grdList->setModel(m_model);
    // 4 and 5 are the positions of S_ID and S_Name in fields() and must change if that order does.
    for (int c : {4, 5})
        m_model->setHeaderData(c, Qt::Horizontal, QStringLiteral("部门所属仓库"), Qt::ToolTipRole);
    for (int c = 0; c < fields().size(); ++c) {
        grdList->setFieldName(c, fields().at(c));
        grdList->setColumnTitle(c, titles.at(c));
    }

    auto *bar = new QHBoxLayout;
    btnExport = new QPushButton(QStringLiteral("导出"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    auto *menu = new QMenu(btnExport);
    const QList<QPair<QString, int>> kinds{{QStringLiteral("导出EXCEL"), 5},
                                           {QStringLiteral("导出WORD"), 4},
                                           {QStringLiteral("导出网页"), 3},
                                           {QStringLiteral("导出文本"), 1}};
    for (const auto &[text, kind] : kinds) {
        // A structured binding cannot be captured by a lambda in C++17, so the number is copied to
        // a plain variable first.
        const int k = kind;
        menu->addAction(text, this, [this, k] { exportAs(k); });
    }
    btnExport->setMenu(menu);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Push buttons in a dialog are auto-default, so without this the Enter key could press one of
    // them.
    for (QPushButton *b : {btnExport, btnClose})
        b->setAutoDefault(false);
    bar->addStretch(1);
    bar->addWidget(btnExport);
    bar->addWidget(btnClose);
    top->addLayout(bar);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

const QStringList &TFrmBaseNOFaction::fields()
{
    static const QStringList f{QStringLiteral("C_ID"), QStringLiteral("CC_Name"), QStringLiteral("Unit"),
                               QStringLiteral("DepCName"), QStringLiteral("S_ID"), QStringLiteral("S_Name")};
    return f;
}

// Replaces the whole list; a null source just empties it.
void TFrmBaseNOFaction::setSource(const QAbstractItemModel *source)
{
    m_model->removeRows(0, m_model->rowCount());
    if (!source)
        return;
    QList<int> from;
    // from gets one source column per field, -1 where no header matches. With source headers
    // "s_id", "C_ID" it becomes 1, -1, -1, -1, 0, -1, so the dish number is read from column 1.
    // The first of two equal headers wins.
    for (const QString &f : fields()) {
        int col = -1;
        for (int c = 0; c < source->columnCount(); ++c) {
            if (source->headerData(c, Qt::Horizontal).toString().compare(f, Qt::CaseInsensitive) == 0) {
                col = c;
                break;
            }
        }
        from << col;
    }
    for (int r = 0; r < source->rowCount(); ++r) {
        QList<QStandardItem *> row;
        for (int col : from)
            row << new QStandardItem(col < 0 ? QString() : source->index(r, col).data().toString());
        // The model takes ownership of the new items, and removeRows above deletes them on the
        // next call.
        m_model->appendRow(row);
    }
    grdList->recalcFooter();
}

void TFrmBaseNOFaction::exportAs(int kind)
{
    zq::core::GridLayouts::ExportGridToFile(*grdList, kind, this);
}

#include "moc_FrmBaseNOFaction.cpp"
