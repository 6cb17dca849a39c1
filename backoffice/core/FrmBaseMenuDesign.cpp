/*
 * Builds the menu designer window with three tabs: a module tree beside an editable grid, a script
 * view, and a list of reports with show switches. MenuDesign does the reading, checking and
 * writing. The rows it loads are kept in m_rows, from which the tree and the grid are filled, and
 * the panel under the grid shows the current grid row. Edits live only in the grid until
 * postModule() reads the changed row back, saves it and reloads. One row at a time can be pending,
 * held in m_dirtyRow. m_filling is raised while code fills the grid, so that the change handlers
 * stay quiet.
 */
#include "FrmBaseMenuDesign.h"

#include "AdminGate.h"
#include "Messages.h"
#include "Messenger.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QMimeData>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using zq::core::MenuDesign;
using zq::core::Messenger;

namespace {

// Tree items carry BidRole and NodeRole in column 0. In both grids the item in column 0 carries
// the id of its row: the bid of a module, the autId of a report.
constexpr int BidRole = Qt::UserRole;
constexpr int NodeRole = Qt::UserRole + 1;
// A QVariantMap of the row's right captions, keyed by column name. It sits on the first item of a
// module row, and rowAt() merges it back into the values.
constexpr int CaptionsRole = Qt::UserRole + 2;

// Returns -1 for an unknown name. Callers use the result unchecked, and item(r, -1) is null, so a
// column renamed in gridColumns() must be renamed at the calls here as well.
int columnIndex(const char *name)
{
    const auto &cols = MenuDesign::gridColumns();
    for (int i = 0; i < cols.size(); ++i)
        if (qstrcmp(cols[i].name, name) == 0)
            return i;
    return -1;
}

// A null arg returns the text as stored. An arg that is empty but not null still goes through
// arg(), which replaces the place marker with nothing.
QString messageText(const QString &id, const QString &arg = QString())
{
    const QString t = zq::core::Messages::getLanguageText(QStringLiteral("china"), id);
    return arg.isNull() ? t : t.arg(arg);
}

} // namespace

TMenuDesignTree::TMenuDesignTree(QWidget *parent) : QTreeWidget(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setHeaderHidden(true);
}

// Only this tree's own nodes are dropped here.
bool TMenuDesignTree::ownDrag(const QDropEvent *event) const
{
    // The format compared is the first one this view itself offers for its items. A drag that
    // reports no source widget is judged by that format alone.
    const QObject *from = event->source();
    return (!from || from == this) && event->mimeData()
        && event->mimeData()->hasFormat(mimeTypes().value(0));
}

void TMenuDesignTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (ownDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Accepts at any position, blank space included, because a drop that hits no item has a meaning of
// its own: the module goes to the top level.
void TMenuDesignTree::dragMoveEvent(QDragMoveEvent *event)
{
    if (ownDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMenuDesignTree::dropEvent(QDropEvent *event)
{
    if (!ownDrag(event)) {
        event->ignore();
        return;
    }
    // The designer moves the node itself; the view's own move is not wanted.
    QTreeWidgetItem *dragged = currentItem();
    // Null when the drop lands beside or below the items; moveModule() turns that into target bid
    // 0.
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // The drag's result goes back to the view that started it, and after a MoveAction Qt's item
    // view removes the dragged rows itself. IgnoreAction prevents that, so the node stays in place
    // when onDrop refuses the move.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (dragged && onDrop)
        onDrop(dragged, target);
}

// Creates the widgets page by page, connects them, and loads the data last, because rebuild() and
// loadReports() write into widgets from all parts of the window. The captions and right boxes come
// from MenuDesign's column lists, so their order there fixes the order here.
TFrmBaseMenuDesign::TFrmBaseMenuDesign(zq::Db &db, const QString &appDir, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_appDir(appDir)
{
    setObjectName(QStringLiteral("FrmBaseMenuDesign"));
    setWindowTitle(QStringLiteral("菜单设计"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(1000, 640);

    auto *main = new QVBoxLayout(this);
    bsSkinPageControl1 = new QTabWidget(this);
    bsSkinPageControl1->setObjectName(QStringLiteral("bsSkinPageControl1"));
    main->addWidget(bsSkinPageControl1);

    // 内容
    auto *content = new QWidget;
    auto *split = new QSplitter(content);
    auto *contentBox = new QHBoxLayout(content);
    contentBox->addWidget(split);

    auto *left = new QGroupBox(QStringLiteral("全部默认模块"));
    auto *lv = new QVBoxLayout(left);
    auto *treeButtons = new QHBoxLayout;
    cbRightsOnly = new QCheckBox(QStringLiteral("权控"));
    cbRightsOnly->setObjectName(QStringLiteral("cbRightsOnly"));
    btnExpand = makeButton(left, QStringLiteral("btnExpand"), QStringLiteral("展开内容"));
    btnCollapse = makeButton(left, QStringLiteral("btnCollapse"), QStringLiteral("合拢内容"));
    btnRebuild = makeButton(left, QStringLiteral("btnRebuild"), QStringLiteral("刷新"));
    treeButtons->addWidget(cbRightsOnly);
    treeButtons->addWidget(btnExpand);
    treeButtons->addWidget(btnCollapse);
    treeButtons->addWidget(btnRebuild);
    lv->addLayout(treeButtons);
    tvModules = new TMenuDesignTree;
    tvModules->setObjectName(QStringLiteral("tvModules"));
    lv->addWidget(tvModules);
    split->addWidget(left);

    auto *right = new QWidget;
    auto *rv = new QVBoxLayout(right);
    auto *nav = new QHBoxLayout;
    btnAdd = makeButton(right, QStringLiteral("btnAdd"), QStringLiteral("增加"));
    btnDelete = makeButton(right, QStringLiteral("btnDelete"), QStringLiteral("删除"));
    btnPost = makeButton(right, QStringLiteral("btnPost"), QStringLiteral("保存"));
    btnCancel = makeButton(right, QStringLiteral("btnCancel"), QStringLiteral("取消"));
    btnRefresh = makeButton(right, QStringLiteral("btnRefresh"), QStringLiteral("刷新"));
    for (QPushButton *b : {btnAdd, btnDelete, btnPost, btnCancel, btnRefresh})
        nav->addWidget(b);
    nav->addStretch();
    nav->addWidget(new QLabel(QStringLiteral("顺号")));
    edtNode = new QLineEdit;
    edtNode->setObjectName(QStringLiteral("edtNode"));
    edtNode->setMaximumWidth(90);
    nav->addWidget(edtNode);
    rv->addLayout(nav);

    auto *gridBox = new QGroupBox(QStringLiteral("功能定义"));
    auto *gv = new QVBoxLayout(gridBox);
    const auto &cols = MenuDesign::gridColumns();
    gridModules = new QTableWidget(0, int(cols.size()));
    gridModules->setObjectName(QStringLiteral("gridModules"));
    QStringList titles;
    for (const auto &c : cols)
        titles << QString::fromUtf8(c.title);
    gridModules->setHorizontalHeaderLabels(titles);
    gridModules->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridModules->setSelectionMode(QAbstractItemView::SingleSelection);
    gv->addWidget(gridModules);
    rv->addWidget(gridBox, 1);

    auto *rights = new QGroupBox(QStringLiteral("权限"));
    auto *rg = new QGridLayout(rights);
    const auto &caps = MenuDesign::rightCaptionColumns();
    for (int i = 0; i < caps.size(); ++i) {
        auto *box = new QCheckBox(QString::fromUtf8(caps[i].title));
        box->setObjectName(QStringLiteral("cb") + QLatin1String(caps[i].name));
        auto *edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("edt") + QLatin1String(caps[i].name));
        rightBoxes << box;
        rightCaptions << edit;
        // Five pairs of box and caption field per line. For i = 7 the line is 7 / 5 = 1 and the
        // box column (7 % 5) * 2 = 4, with the field beside it in column 5.
        rg->addWidget(box, i / 5, (i % 5) * 2);
        rg->addWidget(edit, i / 5, (i % 5) * 2 + 1);
        // textEdited fires for typing only, not for the setText() in showRowDetails(), so showing
        // another row does not mark it as changed. The typed caption is stored in the row's map at
        // once and reaches the database with the next post.
        connect(edit, &QLineEdit::textEdited, this, [this, i](const QString &text) {
            const int r = gridModules->currentRow();
            if (r < 0 || m_filling)
                return;
            QTableWidgetItem *first = gridModules->item(r, 0);
            QVariantMap c = first->data(CaptionsRole).toMap();
            c.insert(QLatin1String(MenuDesign::rightCaptionColumns()[i].name), text);
            first->setData(CaptionsRole, c);
            m_dirtyRow = r;
        });
    }
    btnSetRights = makeButton(rights, QStringLiteral("btnSetRights"), QStringLiteral("设置权限"));
    rg->addWidget(btnSetRights, 2, 0, 1, 2);
    rv->addWidget(rights);
    split->addWidget(right);
    split->setStretchFactor(1, 3);
    bsSkinPageControl1->addTab(content, QStringLiteral("内容"));

    // 导出
    auto *exportPage = new QWidget;
    auto *ev = new QVBoxLayout(exportPage);
    memoExport = new QPlainTextEdit;
    memoExport->setObjectName(QStringLiteral("memoExport"));
    memoExport->setReadOnly(true);
    btnExport = makeButton(exportPage, QStringLiteral("btnExport"), QStringLiteral("导出"));
    ev->addWidget(btnExport);
    ev->addWidget(memoExport);
    bsSkinPageControl1->addTab(exportPage, QStringLiteral("导出"));

    // 报表模块
    auto *reports = new QWidget;
    auto *repv = new QVBoxLayout(reports);
    auto *repNav = new QHBoxLayout;
    btnRepPost = makeButton(reports, QStringLiteral("btnRepPost"), QStringLiteral("保存"));
    btnRepRefresh = makeButton(reports, QStringLiteral("btnRepRefresh"), QStringLiteral("刷新"));
    btnRepExport = makeButton(reports, QStringLiteral("btnRepExport"), QStringLiteral("导出"));
    repNav->addWidget(btnRepPost);
    repNav->addWidget(btnRepRefresh);
    repNav->addWidget(btnRepExport);
    repNav->addStretch();
    repv->addLayout(repNav);
    gridReports = new QTableWidget(0, 2);
    gridReports->setObjectName(QStringLiteral("gridReports"));
    gridReports->setHorizontalHeaderLabels({QStringLiteral("报表名称"), QStringLiteral("显示")});
    repv->addWidget(gridReports);
    bsSkinPageControl1->addTab(reports, QStringLiteral("报表模块"));

    connect(cbRightsOnly, &QCheckBox::toggled, this, &TFrmBaseMenuDesign::rebuild);
    connect(btnExpand, &QPushButton::clicked, tvModules, &QTreeWidget::expandAll);
    connect(btnCollapse, &QPushButton::clicked, tvModules, &QTreeWidget::collapseAll);
    connect(btnRebuild, &QPushButton::clicked, this, &TFrmBaseMenuDesign::rebuild);
    connect(tvModules, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it) { selectNode(it); });
    tvModules->onDrop = [this](QTreeWidgetItem *dragged, QTreeWidgetItem *target) {
        return moveModule(dragged, target);
    };
    connect(btnAdd, &QPushButton::clicked, this, &TFrmBaseMenuDesign::addModule);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseMenuDesign::deleteModule);
    connect(btnPost, &QPushButton::clicked, this, &TFrmBaseMenuDesign::postModule);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmBaseMenuDesign::cancelModule);
    connect(btnRefresh, &QPushButton::clicked, this, &TFrmBaseMenuDesign::rebuild);
    connect(btnSetRights, &QPushButton::clicked, this, &TFrmBaseMenuDesign::setRights);
    connect(btnExport, &QPushButton::clicked, this, &TFrmBaseMenuDesign::exportMenu);
    connect(btnRepPost, &QPushButton::clicked, this, &TFrmBaseMenuDesign::postReports);
    connect(btnRepRefresh, &QPushButton::clicked, this, &TFrmBaseMenuDesign::loadReports);
    connect(btnRepExport, &QPushButton::clicked, this, &TFrmBaseMenuDesign::exportReports);
    connect(gridModules, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (m_filling)
            return;
        // Reached for user edits and for cells set in code outside a fill, such as those from
        // edtNode and setRights().
        m_dirtyRow = r;
        if (c == columnIndex("iNode") && r == gridModules->currentRow()) {
            const QSignalBlocker block(edtNode);
            edtNode->setText(gridModules->item(r, c)->text());
        }
    });
    // Writing the cell raises cellChanged, and the handler above then marks the row as pending.
    // Typing here is therefore the same as editing the iNode cell.
    connect(edtNode, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int r = gridModules->currentRow();
        if (r >= 0)
            gridModules->item(r, columnIndex("iNode"))->setText(text);
    });
    // Leaving an edited row posts it; a refused post keeps the row current.
    connect(gridModules, &QTableWidget::currentCellChanged, this, [this](int r, int, int previous, int) {
        if (m_filling)
            return;
        // Moving between cells of the same row must not post, hence the comparison of rows. The
        // post applies only when the row being left is the pending one.
        if (r != previous && m_dirtyRow >= 0 && m_dirtyRow == previous) {
            // Taken before the post, because postModule() refills the grid and the chosen row may
            // then have another index. The loop below finds it again by this bid.
            const int bid = gridModules->item(r, 0) ? gridModules->item(r, 0)->data(BidRole).toInt() : 0;
            if (!postModule()) {
                // Without the block, going back to the refused row would run this handler again
                // from inside itself.
                const QSignalBlocker block(gridModules);
                gridModules->setCurrentCell(previous, 0);
                return;
            }
            // The post re-read the list; stay on the row that was chosen.
            for (int i = 0; i < gridModules->rowCount(); ++i)
                if (gridModules->item(i, 0)->data(BidRole).toInt() == bid) {
                    const QSignalBlocker block(gridModules);
                    gridModules->setCurrentCell(i, 0);
                }
        }
        showRowDetails();
    });

    // The module list and the report list are loaded separately, so an error in one still leaves
    // the other filled.
    rebuild();
    loadReports();
}

TFrmBaseMenuDesign::~TFrmBaseMenuDesign() = default;

// Reloads from the database, drops the filter and any edit not yet posted, and leaves the tree
// collapsed. If loading fails, the tree, grid and filter stay as they are. Callers that want to
// keep the filter must save it first, as deleteModule() does.
void TFrmBaseMenuDesign::rebuild()
{
    QString error;
    if (!MenuDesign::load(m_db, cbRightsOnly->isChecked(), &m_rows, &error)) {
        Messenger::current().error(error);
        return;
    }
    m_filterNode = 0;
    m_dirtyRow = -1;
    fillTree();
    fillGrid();
}

void TFrmBaseMenuDesign::fillTree()
{
    tvModules->clear();
    QList<QTreeWidgetItem *> items;
    for (const MenuDesign::TreeNode &n : MenuDesign::buildTree(m_rows)) {
        // n.parent is an index into the items made so far, so buildTree() has to deliver a parent
        // before its children. A negative index means a top-level node.
        auto *it = n.parent >= 0 ? new QTreeWidgetItem(items[n.parent]) : new QTreeWidgetItem(tvModules);
        it->setText(0, n.name);
        it->setData(0, BidRole, n.bid);
        it->setData(0, NodeRole, n.node);
        items << it;
    }
    tvModules->collapseAll();
}

// Shows m_rows, narrowed to m_filterNode unless that is 0. Since the grid is rebuilt from m_rows,
// changes not yet posted vanish and the first row becomes current; callers wanting another row
// select it afterwards.
void TFrmBaseMenuDesign::fillGrid()
{
    const QList<MenuDesign::Row> rows = m_filterNode ? MenuDesign::filterByNode(m_rows, m_filterNode) : m_rows;
    const auto &cols = MenuDesign::gridColumns();
    // Changing the row count, setting items and moving the current cell all raise grid signals.
    // Unguarded, they would mark rows as changed or start a post in the middle of the fill.
    m_filling = true;
    gridModules->setRowCount(0);
    gridModules->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < cols.size(); ++c) {
            const QVariant v = rows[r].values.value(QLatin1String(cols[c].name));
            auto *it = new QTableWidgetItem;
            if (cols[c].kind == MenuDesign::Kind::Flag) {
                // ItemIsEditable is left out, so a flag can be ticked but no text can be typed
                // into its cell.
                it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                it->setCheckState(v.toInt() != 0 ? Qt::Checked : Qt::Unchecked);
            } else {
                it->setText(v.isNull() ? QString() : v.toString());
            }
            gridModules->setItem(r, c, it);
        }
        QVariantMap captions;
        for (const auto &c : MenuDesign::rightCaptionColumns())
            captions.insert(QLatin1String(c.name), rows[r].values.value(QLatin1String(c.name)).toString());
        gridModules->item(r, 0)->setData(BidRole, rows[r].bid);
        gridModules->item(r, 0)->setData(CaptionsRole, captions);
    }
    // The index belongs to the former contents of the grid and could now point at another module.
    m_dirtyRow = -1;
    if (!rows.isEmpty())
        gridModules->setCurrentCell(0, 0);
    m_filling = false;
    // Called directly because the handler that normally does it ignored the cell change during the
    // fill.
    showRowDetails();
}

// Reads the row back from the grid and not from m_rows, so values typed but not yet posted show up
// too. With no current row an empty Row is used, which clears the boxes and fields.
void TFrmBaseMenuDesign::showRowDetails()
{
    m_filling = true;
    const int r = gridModules->currentRow();
    const MenuDesign::Row row = r >= 0 ? rowAt(r) : MenuDesign::Row{};
    const QList<bool> ticks = MenuDesign::boxesFromMiRight(row.values.value(QStringLiteral("MiRight")).toInt());
    for (int i = 0; i < rightBoxes.size(); ++i) {
        // value(i) gives false past the end of the list, so a shorter result simply leaves the
        // remaining boxes unticked.
        rightBoxes[i]->setChecked(ticks.value(i));
        rightCaptions[i]->setText(row.values.value(QLatin1String(MenuDesign::rightCaptionColumns()[i].name)).toString());
    }
    edtNode->setText(r >= 0 ? row.values.value(QStringLiteral("iNode")).toString() : QString());
    btnSetRights->setEnabled(gridModules->rowCount() > 0);
    m_filling = false;
}

// The reverse of fillGrid(): flags become 1 or 0, and other cells are returned as text even for
// number columns, so converting and checking them is left to MenuDesign. The captions are added
// last and win over a cell of the same name.
MenuDesign::Row TFrmBaseMenuDesign::rowAt(int r) const
{
    MenuDesign::Row row;
    const auto &cols = MenuDesign::gridColumns();
    for (int c = 0; c < cols.size(); ++c) {
        const QTableWidgetItem *it = gridModules->item(r, c);
        if (!it)
            continue;
        if (cols[c].kind == MenuDesign::Kind::Flag)
            row.values.insert(QLatin1String(cols[c].name), it->checkState() == Qt::Checked ? 1 : 0);
        else
            row.values.insert(QLatin1String(cols[c].name), it->text());
    }
    if (const QTableWidgetItem *first = gridModules->item(r, 0)) {
        row.bid = first->data(BidRole).toInt();
        const QVariantMap captions = first->data(CaptionsRole).toMap();
        for (auto it = captions.cbegin(); it != captions.cend(); ++it)
            row.values.insert(it.key(), it.value());
    }
    return row;
}

// 0 also stands for a new row that has not been posted, so it does not prove that the grid is
// empty.
int TFrmBaseMenuDesign::currentBid() const
{
    const int r = gridModules->currentRow();
    return r >= 0 && gridModules->item(r, 0) ? gridModules->item(r, 0)->data(BidRole).toInt() : 0;
}

QTreeWidgetItem *TFrmBaseMenuDesign::treeItem(int bid) const
{
    for (QTreeWidgetItemIterator it(tvModules); *it; ++it)
        if ((*it)->data(0, BidRole).toInt() == bid)
            return *it;
    return nullptr;
}

void TFrmBaseMenuDesign::selectNode(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (m_dirtyRow >= 0 && !postModule())
        return;
    m_filterNode = item->data(0, NodeRole).toInt();
    fillGrid();
}

// Picks the message by outcome: a database error puts its text into message 1574, a bad value puts
// the error text into the message of its own number, and any other refusal is shown by number
// alone.
void TFrmBaseMenuDesign::showRefusal(const MenuDesign::Result &r)
{
    if (r.outcome == MenuDesign::Outcome::DbError)
        Messenger::current().error(messageText(QStringLiteral("1574"), r.error));
    else if (r.outcome == MenuDesign::Outcome::BadValue)
        Messenger::current().info(messageText(r.messageId(), r.error), QStringLiteral("提示"));
    else
        zq::core::showNumberedMessage(r.messageId(), false, this);
}

// The database is changed first, and the tree follows only when that succeeded, so a refused move
// leaves the tree untouched. Target bid 0 stands for the top level.
bool TFrmBaseMenuDesign::moveModule(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    const int bid = dragged->data(0, BidRole).toInt();
    const int targetBid = target ? target->data(0, BidRole).toInt() : 0;
    const MenuDesign::Result r = MenuDesign::move(m_db, bid, targetBid);
    if (!r.ok()) {
        showRefusal(r);
        return false;
    }
    // The moved node goes under its new parent without its sub-nodes; they come
    // back under it when the tree is rebuilt.
    auto *moved = target ? new QTreeWidgetItem(target) : new QTreeWidgetItem(tvModules);
    moved->setText(0, dragged->text(0));
    moved->setData(0, BidRole, bid);
    moved->setData(0, NodeRole, dragged->data(0, NodeRole));
    delete dragged;
    tvModules->setCurrentItem(moved);

    QString error;
    // The grid needs fresh rows after the move. The tree is not refilled here, so its open nodes
    // stay open.
    if (MenuDesign::load(m_db, cbRightsOnly->isChecked(), &m_rows, &error))
        fillGrid();
    return true;
}

// Appends a row with default values to the grid only; nothing reaches the database before
// postModule(). A pending row is posted first, as m_dirtyRow can hold just one, and if that is
// refused no row is added.
void TFrmBaseMenuDesign::addModule()
{
    if (m_dirtyRow >= 0 && !postModule())
        return;
    // Counts over all loaded rows and not just the narrowed list. Nodes 3, 7 and 5 give 7, so the
    // new row gets 8; with no rows it gets 1.
    int maxNode = 0;
    for (const auto &r : m_rows)
        maxNode = qMax(maxNode, r.node());
    const auto &cols = MenuDesign::gridColumns();
    m_filling = true;
    const int r = gridModules->rowCount();
    gridModules->insertRow(r);
    for (int c = 0; c < cols.size(); ++c) {
        auto *it = new QTableWidgetItem;
        const QString name = QLatin1String(cols[c].name);
        if (cols[c].kind == MenuDesign::Kind::Flag) {
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            const bool on = name == QLatin1String("isMenuShow") || name == QLatin1String("isRight");
            it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        } else if (name == QLatin1String("iNode")) {
            it->setText(QString::number(maxNode + 1));
        } else if (name == QLatin1String("iParentNode")) {
            // The new module starts under the node the list is narrowed to, or under 0 when there
            // is no filter.
            it->setText(QString::number(m_filterNode));
        } else if (cols[c].kind == MenuDesign::Kind::Int && name != QLatin1String("Tag")) {
            it->setText(QStringLiteral("0"));
        }
        gridModules->setItem(r, c, it);
    }
    QVariantMap captions;
    for (const auto &c : MenuDesign::rightCaptionColumns())
        captions.insert(QLatin1String(c.name), QString::fromUtf8(c.title));
    // Bid 0 marks the row as not yet posted. deleteModule() relies on it to discard the row
    // without asking or touching the database.
    gridModules->item(r, 0)->setData(BidRole, 0);
    gridModules->item(r, 0)->setData(CaptionsRole, captions);
    gridModules->setCurrentCell(r, columnIndex("BMName"));
    m_filling = false;
    // Marked as pending even before anything is typed, so leaving the new row posts it or reports
    // why it was refused.
    m_dirtyRow = r;
    showRowDetails();
}

void TFrmBaseMenuDesign::deleteModule()
{
    const int r = gridModules->currentRow();
    if (r < 0)
        return;
    const int bid = currentBid();
    if (bid == 0) {   // a row not yet posted
        cancelModule();
        return;
    }
    if (!zq::core::showNumberedMessage(QStringLiteral("1573"), true, this))
        return;
    const MenuDesign::Result res = MenuDesign::remove(m_db, bid);
    if (!res.ok()) {
        showRefusal(res);
        return;
    }
    // rebuild() resets the filter to 0, so it is kept here and applied again, leaving the user in
    // the same branch.
    const int node = m_filterNode;
    rebuild();
    if (node) {
        m_filterNode = node;
        fillGrid();
    }
}

// Saves the pending row and reloads everything. Returns true when nothing is pending or the row
// was saved, and false only when MenuDesign refused it; the row then stays pending, and callers
// stop what they were about to do.
bool TFrmBaseMenuDesign::postModule()
{
    if (m_dirtyRow < 0)
        return true;
    MenuDesign::Row row = rowAt(m_dirtyRow);
    const MenuDesign::Result r = MenuDesign::saveRow(m_db, &row);
    if (!r.ok()) {
        showRefusal(r);
        return false;
    }
    m_dirtyRow = -1;
    QString error;
    if (!MenuDesign::load(m_db, cbRightsOnly->isChecked(), &m_rows, &error)) {
        Messenger::current().error(error);
        // Still true, since the row itself is already saved; only the reload failed.
        return true;
    }
    fillTree();
    fillGrid();
    // The refill put the cursor on the first row, so the saved one is looked up again. The
    // comparison uses row.bid as saveRow() left it, because a new row goes in with 0. If the
    // filter now hides the row, the first one stays current.
    for (int i = 0; i < gridModules->rowCount(); ++i)
        if (gridModules->item(i, 0)->data(BidRole).toInt() == row.bid) {
            m_filling = true;
            gridModules->setCurrentCell(i, 0);
            m_filling = false;
            showRowDetails();
        }
    return true;
}

// m_rows holds the values as last loaded, so refilling from it undoes the edits and removes a row
// that was added but not posted.
void TFrmBaseMenuDesign::cancelModule()
{
    m_dirtyRow = -1;
    fillGrid();
}

// Ticking a box has no effect by itself; only here are the boxes combined into the MiRight number
// and posted, together with any other pending edits of the row. Moving to another row first resets
// the ticks from that row's MiRight.
void TFrmBaseMenuDesign::setRights()
{
    const int r = gridModules->currentRow();
    if (r < 0)
        return;
    QList<bool> ticks;
    for (QCheckBox *b : rightBoxes)
        ticks << b->isChecked();
    gridModules->item(r, columnIndex("MiRight"))->setText(QString::number(MenuDesign::miRightFromBoxes(ticks)));
    // Set explicitly because setText() with an unchanged number raises no cellChanged, and
    // postModule() would then do nothing.
    m_dirtyRow = r;
    postModule();
}

bool TFrmBaseMenuDesign::exportMenu()
{
    if (m_dirtyRow >= 0 && !postModule())
        return false;
    // The script covers the same rows as the list, so with a filter set it holds only that branch.
    const QList<MenuDesign::Row> rows = m_filterNode ? MenuDesign::filterByNode(m_rows, m_filterNode) : m_rows;
    const QStringList lines = MenuDesign::menuScript(rows);
    // Filled before the file is written, so the script can be read on the page even if writing
    // fails.
    memoExport->setPlainText(lines.join(QLatin1Char('\n')));
    QString error;
    if (!MenuDesign::writeScript(MenuDesign::menuScriptPath(m_appDir), lines, &error)) {
        Messenger::current().error(error);
        return false;
    }
    Messenger::current().info(QStringLiteral("导出成功！"), QStringLiteral("提示"));
    return true;
}

void TFrmBaseMenuDesign::loadReports()
{
    QList<MenuDesign::Report> reports;
    QString error;
    if (!MenuDesign::loadReports(m_db, &reports, &error)) {
        Messenger::current().error(error);
        return;
    }
    gridReports->setRowCount(0);
    gridReports->setRowCount(int(reports.size()));
    for (int r = 0; r < reports.size(); ++r) {
        auto *name = new QTableWidgetItem(reports[r].name);
        // Report names are for display only; the tick in the second column is what postReports()
        // saves.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        name->setData(BidRole, reports[r].autId);
        auto *shown = new QTableWidgetItem;
        shown->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        shown->setCheckState(reports[r].shown ? Qt::Checked : Qt::Unchecked);
        gridReports->setItem(r, 0, name);
        gridReports->setItem(r, 1, shown);
    }
}

// Sends the switch of each row, changed or not, and stops at the first error. The rows before it
// have been sent by then, and the ticks in the grid stay as the user set them.
bool TFrmBaseMenuDesign::postReports()
{
    for (int r = 0; r < gridReports->rowCount(); ++r) {
        QString error;
        if (!MenuDesign::setReportShown(m_db, gridReports->item(r, 0)->data(BidRole).toInt(),
                                        gridReports->item(r, 1)->checkState() == Qt::Checked, &error)) {
            Messenger::current().error(error);
            return false;
        }
    }
    return true;
}

// Saves the ticks and then reads the reports again, so the script is made from what the database
// holds and not from the grid.
bool TFrmBaseMenuDesign::exportReports()
{
    if (!postReports())
        return false;
    QList<MenuDesign::Report> reports;
    QString error;
    if (!MenuDesign::loadReports(m_db, &reports, &error)) {
        Messenger::current().error(error);
        return false;
    }
    const QStringList lines = MenuDesign::reportScript(reports);
    memoExport->setPlainText(lines.join(QLatin1Char('\n')));
    if (!MenuDesign::writeScript(MenuDesign::reportScriptPath(m_appDir), lines, &error)) {
        Messenger::current().error(error);
        return false;
    }
    Messenger::current().info(QStringLiteral("导出成功！"), QStringLiteral("提示"));
    return true;
}

#include "moc_FrmBaseMenuDesign.cpp"
