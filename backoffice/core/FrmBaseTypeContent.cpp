/*
 * Edits the rows of one category table in a grid and writes the changed ones back in a single
 * call. The public fields have to be set before the window is shown, because FormShow reads them
 * to load first the columns and then the rows. An edit only marks its row; save() collects the
 * marked rows, checks them, hands them to the category routines, then refills the caller's tree
 * and reloads the grid. While the code itself fills cells, m_loading is raised so that this does
 * not count as editing.
 */
#include "FrmBaseTypeContent.h"

#include "CategoryTree.h"
#include "CategoryTreeView.h"
#include "Messenger.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::core;

// The member CategoryTree (the tree to refill) hides the routines' class name.
using Categories = zq::core::CategoryTree;

namespace {
// Both roles sit on the column 0 item and describe its whole row: kIdRole holds the autId it was
// loaded with, kDirtyRole whether the next save takes it.
constexpr int kIdRole = Qt::UserRole;
constexpr int kDirtyRole = Qt::UserRole + 1;

} // namespace

TFrmBaseTypeContent::TFrmBaseTypeContent(Db &db, QWidget *parent)
    : TFrmBase(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseTypeContent"));
    setWindowTitle(QStringLiteral("内容编辑"));
    resize(560, 360);
    auto *lay = new QVBoxLayout(this);
    lblHint = new QLabel(QStringLiteral("编号规则： 例如：01 为上级，0101为01的下级，02为01的同级，如此类推！"), this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lay->addWidget(lblHint);
    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (m_loading)
            return;
        // Setting the mark emits itemChanged again. The second pass sets the same value, which the
        // item ignores without a signal, so the recursion ends there.
        if (QTableWidgetItem *first = Grid->item(it->row(), 0))
            first->setData(kDirtyRole, true);
    });
    Grid->installEventFilter(this);
    lay->addWidget(Grid, 1);

    auto *bar = new QHBoxLayout;
    RB = new QCheckBox(QStringLiteral("连续新增"), this);
    RB->setObjectName(QStringLiteral("RB"));
    bar->addWidget(RB);
    bar->addStretch();
    bsSkinButton1 = new QPushButton(QStringLiteral("保存(F4)"), this);
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    // Without this, Enter in the dialog could press the button instead of serving the grid.
    bsSkinButton1->setAutoDefault(false);
    bsSkinButton2 = new QPushButton(QStringLiteral("关闭"), this);
    bsSkinButton2->setObjectName(QStringLiteral("bsSkinButton2"));
    bsSkinButton2->setAutoDefault(false);
    bar->addWidget(bsSkinButton1);
    bar->addWidget(bsSkinButton2);
    lay->addLayout(bar);
    connect(bsSkinButton1, &QPushButton::clicked, this, &TFrmBaseTypeContent::bsSkinButton1Click);
    connect(bsSkinButton2, &QPushButton::clicked, this, &TFrmBaseTypeContent::bsSkinButton2Click);
    auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, &TFrmBaseTypeContent::bsSkinButton1Click);
}

QString TFrmBaseTypeContent::checkRow(const QString &code, const QString &name, const QString &codeCaption,
                                      const QString &nameCaption)
{
    if (code.trimmed().isEmpty())
        return codeCaption + QStringLiteral(" 内容不能为空!");
    // Each level takes two characters, so 0101 (length 4) lies under 01, while 010 gives 3 % 2 = 1
    // and is refused.
    if (code.size() % 2 != 0)
        return QStringLiteral("编号长度应该是2，4，6，8 偶数位！");
    if (name.trimmed().isEmpty())
        return nameCaption + QStringLiteral(" 内容不能为空!");
    return QString();
}

bool TFrmBaseTypeContent::loadColumns()
{
    Categories::EditorColumns columns;
    const bool ok = Categories::editorColumns(m_db, CategoryTable, &columns);
    Fields = columns.fields;
    Captions = columns.captions;
    m_numeric = columns.numeric;
    return ok;
}

// Rebuilds the grid from the table and drops whatever was not saved, so save() calls it only after
// the write succeeded. If reading fails, the headers stay above an empty grid.
void TFrmBaseTypeContent::loadRows()
{
    m_loading = true;
    // clear() removes items and headers but keeps the dimensions, hence the counts and captions
    // are set again.
    Grid->clear();
    Grid->setColumnCount(Fields.size());
    Grid->setHorizontalHeaderLabels(Captions);
    Grid->setRowCount(0);
    QList<Categories::EditorRow> rows;
    QString error;
    if (Categories::editorRows(m_db, CategoryTable, Fields, NodeCode, &rows, &error)) {
        for (const Categories::EditorRow &r : std::as_const(rows)) {
            const int row = Grid->rowCount();
            Grid->insertRow(row);
            for (int c = 0; c < Fields.size(); ++c) {
                auto *it = new QTableWidgetItem(r.texts.value(c));
                if (c == 0) {
                    it->setData(kIdRole, r.autId);
                    it->setData(kDirtyRole, false);
                }
                Grid->setItem(row, c, it);
            }
        }
    } else {
        Messenger::current().error(error);
    }
    m_loading = false;
}

void TFrmBaseTypeContent::appendRow()
{
    m_loading = true;
    const int row = Grid->rowCount();
    Grid->insertRow(row);
    for (int c = 0; c < Fields.size(); ++c) {
        // Numeric columns start at 0 so that a cell left untouched still holds a number.
        auto *it = new QTableWidgetItem(m_numeric.value(c) ? QStringLiteral("0") : QString());
        // Marked by hand because m_loading mutes itemChanged here; a new row is therefore checked
        // by save() even if nothing was typed into it.
        if (c == 0)
            it->setData(kDirtyRole, true);
        Grid->setItem(row, c, it);
    }
    m_loading = false;
    Grid->setCurrentCell(row, 0);
}

void TFrmBaseTypeContent::FormShow()
{
    TFrmBase::FormShow();
    // Showing the window again must not reload the grid over pending edits or append a second new
    // row.
    if (m_opened)
        return;
    m_opened = true;
    if (!loadColumns()) {
        Messenger::current().error(QStringLiteral("内容表无效：%1").arg(CategoryTable));
        return;
    }
    loadRows();
    if (IsNewNode)
        appendRow();
}

bool TFrmBaseTypeContent::save()
{
    Messenger &m = Messenger::current();
    // The first two columns serve as code and name, so with fewer there is nothing to check
    // against; this also keeps at(0) and at(1) below in range.
    if (Fields.size() < 2)
        return false;
    auto text = [this](int row, int col) {
        const QTableWidgetItem *it = Grid->item(row, col);
        return it ? it->text().trimmed() : QString();
    };
    // All marked rows are checked before anything is written: one bad row stops the whole save,
    // with the cursor placed on it and the edits kept.
    QList<int> dirty;
    for (int row = 0; row < Grid->rowCount(); ++row) {
        if (!Grid->item(row, 0)->data(kDirtyRole).toBool())
            continue;
        const QString msg = checkRow(text(row, 0), text(row, 1), Captions.at(0), Captions.at(1));
        if (!msg.isEmpty()) {
            Grid->setCurrentCell(row, 0);
            m.info(msg);
            return false;
        }
        dirty << row;
    }

    QList<Categories::EditorRow> edits;
    for (int row : std::as_const(dirty)) {
        // An appended row has no id stored, and the unset value converts to 0.
        Categories::EditorRow edit{Grid->item(row, 0)->data(kIdRole).toLongLong(), {}};
        for (int c = 0; c < Fields.size(); ++c)
            edit.texts << text(row, c);
        edits << edit;
    }
    const Categories::EditorColumns columns{Fields, Captions, m_numeric};
    int refused = -1;
    QString error;
    switch (Categories::saveEditorRows(m_db, CategoryTable, columns, edits, &refused, &error)) {
    case Categories::EditorSave::Saved:
        break;
    case Categories::EditorSave::CodeTaken:
        // The refused index counts within edits, which follows the order of dirty, not the grid.
        // With dirty rows 2 and 5, a refused value of 1 leads to grid row 5.
        Grid->setCurrentCell(dirty.at(refused), 0);
        m.info(QStringLiteral("编号已存在！"));
        return false;
    case Categories::EditorSave::Failed:
        m.error(QStringLiteral("保存数据出错！") + QLatin1Char('\n') + error);
        return false;
    }

    if (CategoryTree) {
        zq::core::CategoryTreeView::refill(m_db, CategoryTree, Fields.at(0), Fields.at(1));
        CategoryTree->expandAll();
    }
    // Reloading clears the marks; otherwise the next save during continuous adding would send the
    // same rows again.
    loadRows();
    return true;
}

void TFrmBaseTypeContent::bsSkinButton1Click()
{
    if (!save())
        return;
    // Continuous adding keeps the window open with a fresh row, otherwise a successful save closes
    // it as accepted.
    if (RB->isChecked())
        appendRow();
    else
        accept();
}

bool TFrmBaseTypeContent::eventFilter(QObject *o, QEvent *e)
{
    // Enter in the grid moves to the next cell, as Tab does.
    if (o == Grid && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)) {
            const int cols = Grid->columnCount();
            const int row = Grid->currentRow(), col = Grid->currentColumn();
            if (cols > 0 && row >= 0) {
                // Cells are counted row by row. With 3 columns, row 1, column 2 gives 1 * 3 + 2 +
                // 1 = 6, which is row 2, column 0. From the last cell the cursor does not move.
                const int next = row * cols + col + 1;
                if (next < Grid->rowCount() * cols)
                    Grid->setCurrentCell(next / cols, next % cols);
            }
            return true;
        }
    }
    return TFrmBase::eventFilter(o, e);
}

void TFrmBaseTypeContent::bsSkinButton2Click()
{
    reject();
}

void TFrmBaseTypeContent::open(Db &db, QTreeWidget *tree, const QString &table, const QString &code, bool isNew,
                               QWidget *parent)
{
    // The editor lives on the stack and exec() blocks until it closes, so the tree only has to
    // outlive this call.
    TFrmBaseTypeContent f(db, parent);
    f.CategoryTree = tree;
    f.CategoryTable = table;
    f.NodeCode = code;
    f.IsNewNode = isNew;
    f.exec();
}

#include "moc_FrmBaseTypeContent.cpp"
