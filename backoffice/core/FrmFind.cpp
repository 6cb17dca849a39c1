/*
 * Shows a modal lookup list whose table, caption and key column come from a stored definition, and
 * returns the key of the picked row. On show the definition is read, the model opens the table,
 * and the filter controls are built into the find panel and wired. A change in a filter then
 * becomes an SQL condition, the database returns the matching keys, and the grid moves to a row
 * holding one of them; the search filters nothing out of the list. m_listOpen is set once the
 * table is open, and the methods that need the list test it first.
 */
#include "FrmFind.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "DataGrid.h"
#include "FrmQueryField.h"
#include "GridLayouts.h"
#include "Messenger.h"
#include "QueryDefinitions.h"
#include "QueryPanel.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::core;

// The database is held by reference and must outlive the dialog. No table is opened yet, since
// FindId is set only after construction.
TFrmBaseFind::TFrmBaseFind(Db &db, QWidget *parent)
    : TFrmBase(parent)
    , m_db(db)
    , m_model(new LookupTableModel(this))
{
    setObjectName(QStringLiteral("FrmBaseFind"));
    resize(720, 480);
    auto *lay = new QVBoxLayout(this);

    PanelFind = new QFrame(this);
    PanelFind->setObjectName(QStringLiteral("PanelFind"));
    PanelFind->setMinimumHeight(40);
    PanelFind->installEventFilter(this);
    lay->addWidget(PanelFind);

    Grid = new zq::widgets::DataGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(m_model);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->installEventFilter(this);
    connect(Grid, &QTableView::doubleClicked, this, &TFrmBaseFind::sbtEnterClick);
    lay->addWidget(Grid, 1);

    PanelBottom = new QFrame(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *bl = new QHBoxLayout(PanelBottom);
    auto button = [&](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text, PanelBottom);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default, so Enter could press one of them. Here Enter
        // belongs to the search fields and the grid.
        b->setAutoDefault(false);
        bl->addWidget(b);
    };
    button(cbtField, "cbtField", QStringLiteral("列设置"));
    button(cbtQuery, "cbtQuery", QStringLiteral("查询设置"));
    bl->addStretch();
    button(sptHelp, "sptHelp", QStringLiteral("帮助(&F1)"));
    button(sbtEnter, "sbtEnter", QStringLiteral("确定"));
    button(sbtClose, "sbtClose", QStringLiteral("关闭"));
    lay->addWidget(PanelBottom);

    connect(cbtField, &QPushButton::clicked, this, &TFrmBaseFind::cbtFieldClick);
    connect(cbtQuery, &QPushButton::clicked, this, &TFrmBaseFind::cbtQueryClick);
    connect(sptHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(sbtEnter, &QPushButton::clicked, this, &TFrmBaseFind::sbtEnterClick);
    connect(sbtClose, &QPushButton::clicked, this, &QDialog::reject);
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, [this] { findNext(false); });
}

// The guard keeps a second show from building the panel and connecting its controls again.
void TFrmBaseFind::FormShow()
{
    TFrmBase::FormShow();
    if (m_listOpen)
        return;
    const QueryDefinitions::HeaderLookup lookup = QueryDefinitions::openHeader(m_db, FindId);
    if (!lookup.ok) {
        Messenger::current().error(lookup.error);
        return;
    }
    // First use of the id: the list stays empty.
    if (!lookup.found)
        return;
    TableName = lookup.header.tableName;
    setWindowTitle(lookup.header.caption);
    KeyField = lookup.header.keyField;
    openList();
}

void TFrmBaseFind::openList()
{
    QString error;
    // A failure without an error text ends silently; the list then stays closed and the other
    // methods treat it as empty.
    if (!m_model->open(m_db, TableName, &error)) {
        if (!error.isEmpty())
            Messenger::current().error(error);
        return;
    }
    m_listOpen = true;
    if (LayoutDb)
        GridLayouts::ApplyGridLayout(*LayoutDb, *Grid, TableName);
    // A panel that cannot be built is reported, yet the list remains usable for picking by hand.
    if (!QueryPanel::build(m_db, PanelFind, FindId, {TableName}, &error))
        Messenger::current().error(error);
    wirePanel();
    // Starting on the first row lets the user confirm at once without moving.
    if (m_model->rowCount() > 0)
        Grid->selectRow(0);
    Chosen = false;
}

// The event filter brings Enter and Esc of each control to eventFilter(). The search on a change
// includes the current row, so typing another letter stays put while that row still matches.
void TFrmBaseFind::wirePanel()
{
    for (QWidget *w : QueryPanel::filterControls(PanelFind)) {
        w->installEventFilter(this);
        auto changed = [this] { findNext(true); };
        if (auto *d = qobject_cast<QueryDateEdit *>(w))
            connect(d, &QDateEdit::dateChanged, this, changed);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            connect(c, &QComboBox::currentIndexChanged, this, changed);
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            connect(e, &QLineEdit::textChanged, this, changed);
    }
}

int TFrmBaseFind::rowCount() const
{
    return m_listOpen ? m_model->rowCount() : 0;
}

// The condition is evaluated by the database and not on the grid's texts: it yields a set of keys,
// and the rows are then compared with that set.
bool TFrmBaseFind::findNext(bool includeCurrent)
{
    if (!m_listOpen || m_model->rowCount() == 0)
        return false;
    const SqlCondition cond = QueryPanel::where(m_db, PanelFind);
    if (!cond.ok) {
        Messenger::current().error(cond.error);
        return false;
    }
    if (cond.isEmpty())
        return false;
    const QString key = QueryDefinitions::matchColumn(m_db, TableName, KeyField);
    if (key.isEmpty())
        return false;
    QSet<QString> matches;
    QString error;
    if (!QueryDefinitions::matchingKeys(m_db, TableName, key, cond, &matches, &error)) {
        Messenger::current().error(error);
        return false;
    }
    if (matches.isEmpty())
        return false;

    // The keys can be found in the grid only if the model has that column too.
    const int keyCol = m_model->columnOf(key);
    if (keyCol < 0)
        return false;
    const int rows = m_model->rowCount();
    const int current = Grid->currentIndex().isValid() ? Grid->currentIndex().row() : -1;
    // With 5 rows and row 3 current, the search starts at 4 and tries 4, 0, 1, 2, 3, so a sole
    // match on row 3 is found last and kept. With includeCurrent it starts at 3. From the last
    // row, start is 5 and the modulo turns it into 0.
    const int start = current < 0 ? 0 : (includeCurrent ? current : current + 1);
    for (int i = 0; i < rows; ++i) {
        const int row = (start + i) % rows;
        if (matches.contains(m_model->textAt(row, keyCol))) {
            Grid->selectRow(row);
            // chosenValue() and the next search read the current index, so it has to move together
            // with the selection.
            Grid->setCurrentIndex(m_model->index(row, 0));
            return true;
        }
    }
    return false;
}

QString TFrmBaseFind::chosenValue() const
{
    if (!m_listOpen || KeyField.isEmpty())
        return QString();
    const QModelIndex cur = Grid->currentIndex();
    if (!cur.isValid())
        return QString();
    const int col = m_model->columnOf(KeyField);
    return col < 0 ? QString() : m_model->textAt(cur.row(), col);
}

// Shared by the button, a double click and Enter in the grid. An empty list also closes the
// dialog, but Chosen stays false and run() returns an empty text.
void TFrmBaseFind::sbtEnterClick()
{
    if (rowCount() > 0)
        Chosen = true;
    accept();
}

void TFrmBaseFind::cbtFieldClick()
{
    if (!LayoutDb || !m_listOpen || TableName.isEmpty())
        return;
    if (GridLayouts::ShowGridColumnDialog(*LayoutDb, TableName, IsAdmin, this))
        GridLayouts::ApplyGridLayout(*LayoutDb, *Grid, TableName);
}

void TFrmBaseFind::cbtQueryClick()
{
    TFrmQueryField::run(m_db, FindId, this);
}

// Accepting, rejecting and closing a QDialog all pass through done(), so the layout is saved
// whichever way the user leaves.
void TFrmBaseFind::done(int r)
{
    if (m_listOpen && LayoutDb)
        GridLayouts::SaveGridLayout(*LayoutDb, *Grid, TableName);
    TFrmBase::done(r);
}

bool TFrmBaseFind::eventFilter(QObject *o, QEvent *e)
{
    if (o == PanelFind && e->type() == QEvent::MouseButtonDblClick) {
        PanelBottom->setVisible(!PanelBottom->isVisible());
        return true;
    }
    if (e->type() != QEvent::KeyPress)
        return TFrmBase::eventFilter(o, e);
    auto *k = static_cast<QKeyEvent *>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (o == Grid) {
        if (enter) {
            sbtEnterClick();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            // Esc in the grid moves the focus two steps on. Consuming the key keeps the dialog
            // from closing.
            focusNextChild();
            focusNextChild();
            return true;
        }
        // Other keys go to the grid unchanged, so arrows and paging still work.
        return false;
    }
    if (auto *w = qobject_cast<QWidget *>(o); w && w->parent() == PanelFind) {
        if (k->key() == Qt::Key_Escape) {
            // Esc empties a filled field; on an empty one it closes the dialog.
            if (!QueryPanel::isFilled(w))
                return false;
            QueryPanel::clearControl(w);
            return true;
        }
        if (enter) {
            // Enter starts after the current row, so pressing it repeatedly walks through the
            // matches.
            findNext(false);
            return true;
        }
    }
    return TFrmBase::eventFilter(o, e);
}

// FindId, LayoutDb and IsAdmin must be set before exec(), because FormShow() uses the first two
// while opening the list. The picked value is read while the dialog object still exists.
QString TFrmBaseFind::run(Db &db, const QString &findId, QWidget *parent)
{
    TFrmBaseFind f(db, parent);
    f.FindId = findId;
    if (DM && DM->ConDit.isOpen())
        f.LayoutDb = &DM->ConDit;
    f.IsAdmin = golPub && golPub->IsAdmin;
    f.exec();
    return f.Chosen ? f.chosenValue() : QString();
}

#include "moc_FrmFind.cpp"
