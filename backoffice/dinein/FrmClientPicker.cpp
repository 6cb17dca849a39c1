/*
 * Lets the user pick a client from three tabbed lists, or one member of the group selected on the
 * third tab. A tab is queried when it is first shown; its rows stay in m_rows, and the filter
 * boxes rebuild the client grid from that copy without asking the database again. Grid items carry
 * the index of their source row, which is how currentRow finds the client after filtering. Double
 * click, Enter in a list and the OK button end in confirmFrom, which fills the Chosen fields and
 * accepts; SelectClient runs the dialog and hands those fields to the caller.
 */
#include "FrmClientPicker.h"

#include "DataGrid.h"
#include "Db.h"
#include "GridLayouts.h"
#include "Messenger.h"
#include "PickerButtons.h"
#include "Pickers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace zq;

namespace {
// Item role holding the index into m_rows of the page. The grid row cannot serve for this, since
// filtering closes the gaps: if only source row 2 passes, it sits in grid row 0 with RowRole 2.
constexpr int RowRole = Qt::UserRole + 1;
// Not in page order: the second page asks for type 3 and the third for type 2.
const int kTypes[3] = {1, 3, 2};   // iType of each page

// The model is attached here so that the grid has its final selection model when the constructor
// connects to it. A later setModel would replace that selection model and leave the connection on
// the old one.
zq::widgets::DataGrid *makeGrid(QWidget *parent, const char *name, QStandardItemModel *model)
{
    auto *g = new zq::widgets::DataGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setModel(model);
    return g;
}

} // namespace

TFrmBaseSelClient::TFrmBaseSelClient(Db &db, Db *local, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_local(local)
{
    setObjectName(QStringLiteral("FrmBaseSelClient"));
    setWindowTitle(QStringLiteral("选择客户"));
    resize(820, 520);
    auto *root = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    root->addWidget(PageControl1, 1);

    // One page: tab caption, object name of its grid, and the filter boxes, each with a label and
    // the columns it searches. The captions are UTF-8 bytes and go through fromUtf8 before
    // display.
    struct PageDef {
        const char *caption;
        const char *grid;
        QList<std::pair<const char *, QStringList>> boxes;
    };
    const PageDef pages[3] = {
        {"  常客  ", "GridGuest",
         {{"编号", {QStringLiteral("C_ID")}}, {"客户", {QStringLiteral("C_Name")}}, {"别名", {QStringLiteral("aName")}},
          {"电话", {QStringLiteral("Tel"), QStringLiteral("Mobile")}}, {"证件号", {QStringLiteral("CarNo")}}}},
        {"  会员  ", "GridMember",
         {{"卡号", {QStringLiteral("C_ID")}}, {"会员名称", {QStringLiteral("C_Name")}},
          {"电话", {QStringLiteral("Tel"), QStringLiteral("Mobile")}}, {"证件号", {QStringLiteral("CarNo")}}}},
        {"  团队  ", "GridGroup",
         {{"编号", {QStringLiteral("C_ID")}}, {"团队名称", {QStringLiteral("C_Name")}}, {"简称", {QStringLiteral("aName")}},
          {"联系人", {QStringLiteral("LinkMan")}}, {"电话", {QStringLiteral("Tel"), QStringLiteral("Mobile")}}}},
    };
    for (int p = 0; p < 3; ++p) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("TabSheet%1").arg(p + 1));
        auto *pl = new QVBoxLayout(page);
        auto *box = new QGroupBox(QStringLiteral("内容过滤"), page);
        auto *bl = new QHBoxLayout(box);
        int n = 0;
        for (const auto &[caption, cols] : pages[p].boxes) {
            bl->addWidget(new QLabel(QString::fromUtf8(caption), box));
            auto *e = new QLineEdit(box);
            e->setObjectName(QStringLiteral("edtFilter%1_%2").arg(p).arg(n++));
            bl->addWidget(e);
            // filters and m_boxes grow together, so box b of a page has its columns at
            // m_boxes[p].at(b); applyFilter relies on this shared index.
            filters[p] << e;
            m_boxes[p] << FilterBox{cols};
            connect(e, &QLineEdit::textChanged, this, [this, p] { applyFilter(p); });
        }
        pl->addWidget(box);
        models[p] = new zq::widgets::ItemTableModel(this);
        grids[p] = makeGrid(page, pages[p].grid, models[p]);
        grids[p]->installEventFilter(this);
        connect(grids[p], &QAbstractItemView::doubleClicked, this, [this, p] { confirmFrom(p); });
        // The group page has a second list beside the first. Its number for confirmFrom is 3, one
        // past the page numbers.
        if (p == 2) {
            auto *h = new QHBoxLayout;
            h->addWidget(grids[p], 3);
            auto *mg = new QGroupBox(QStringLiteral("团队成员"), page);
            auto *ml = new QVBoxLayout(mg);
            MemberModel = new zq::widgets::ItemTableModel(0, 5, this);
            GridGroupMember = makeGrid(mg, "GridGroupMember", MemberModel);
            const char *titles[] = {"姓名", "性别", "证件号", "电话", "职务"};
            const char *fields[] = {"MName", "Sex", "CarNo", "Tel", "ZW"};
            for (int c = 0; c < 5; ++c) {
                GridGroupMember->setFieldName(c, QLatin1String(fields[c]));
                GridGroupMember->setColumnTitle(c, QString::fromUtf8(titles[c]));
            }
            GridGroupMember->installEventFilter(this);
            connect(GridGroupMember, &QAbstractItemView::doubleClicked, this, [this] { confirmFrom(3); });
            ml->addWidget(GridGroupMember);
            h->addWidget(mg, 2);
            pl->addLayout(h, 1);
            // Clicks and arrow keys both change the current row, so the member list follows
            // either.
            connect(grids[2]->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this] { loadMembers(); });
        } else {
            pl->addWidget(grids[p], 1);
        }
        PageControl1->addTab(page, QString::fromUtf8(pages[p].caption));
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    zq::dinein::addPickerButtons(this, buttons, btnOk, btnClose, btnHelp, [this] { confirmFrom(-1); });
    root->addLayout(buttons);
    // Connected after the tabs are in place: adding the first tab makes it current and emits
    // currentChanged, which would query the database before the caller has set StartPage.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFrmBaseSelClient::pageChanged);
}

TFrmBaseSelClient::~TFrmBaseSelClient() = default;

void TFrmBaseSelClient::FormShow()
{
    TFrmBase::FormShow();
    Confirmed = false;
    // A StartPage outside 0..2 falls back to the first page. setCurrentIndex emits nothing when
    // the index stays the same, so that case calls pageChanged itself; without it a fresh dialog
    // would show page 0 empty.
    const int page = StartPage >= 0 && StartPage < 3 ? StartPage : 0;
    if (PageControl1->currentIndex() == page)
        pageChanged(page);
    else
        PageControl1->setCurrentIndex(page);
}

void TFrmBaseSelClient::pageChanged(int page)
{
    // QTabWidget reports -1 when there is no current tab, and the page arrays hold indexes 0..2
    // only.
    if (page < 0 || page > 2)
        return;
    if (!m_opened[page])
        openPage(page);
    if (!filters[page].isEmpty())
        filters[page].first()->setFocus();
}

void TFrmBaseSelClient::openPage(int page)
{
    // Set before the query, so a page is asked for once per dialog, whether or not the query
    // succeeds. done() uses the same flag to choose the layouts it saves.
    m_opened[page] = true;
    QString error;
    auto list = zq::dinein::ClientPicks::clients(m_db, kTypes[page], &error);
    if (!list) {
        m_rows[page].clear();
        zq::core::Messenger::current().error(error);
        return;
    }
    m_rows[page] = list->rows;
    // The query decides the columns. Their field names must be set before applyFilter runs,
    // because it looks up each cell by the field name of its grid column.
    const QStringList &cols = list->columns;
    models[page]->setColumnCount(int(cols.size()));
    for (int c = 0; c < cols.size(); ++c)
        grids[page]->setFieldName(c, cols[c]);
    m_columns = cols;
    applyFilter(page);
    // The layout is applied once the columns exist. Its key is the object name plus the page
    // number, FrmBaseSelClient2 for the groups, and must stay the same as in done().
    if (m_local && m_local->isOpen())
        zq::core::GridLayouts::ApplyGridLayout(*m_local, *grids[page], objectName() + QString::number(page));
}

// Rebuilds the grid of a page from m_rows. A row stays when each filled box matches, and a box
// matches when one of its columns contains the text, ignoring case. With 55 in the phone box, a
// client with an empty Tel and 0755 in Mobile stays; a name box that does not match still drops
// it.
void TFrmBaseSelClient::applyFilter(int page)
{
    zq::widgets::ItemTableModel *m = models[page];
    const int ncols = m->columnCount();
    QList<QList<QStandardItem *>> rows;
    for (int i = 0; i < m_rows[page].size(); ++i) {
        const QVariantMap &r = m_rows[page].at(i);
        bool keep = true;
        for (int b = 0; b < filters[page].size() && keep; ++b) {
            const QString text = filters[page].at(b)->text();
            if (text.isEmpty())
                continue;
            bool any = false;
            for (const QString &col : m_boxes[page].at(b).columns)
                any = any || r.value(col).toString().contains(text, Qt::CaseInsensitive);
            keep = any;
        }
        if (!keep)
            continue;
        QList<QStandardItem *> items;
        for (int c = 0; c < ncols; ++c) {
            auto *it = new QStandardItem(r.value(grids[page]->fieldName(c)).toString());
            it->setData(i, RowRole);
            items << it;
        }
        rows.append(items);
    }
    m->resetRows(rows);
    if (m->rowCount() > 0)
        grids[page]->setCurrentIndex(m->index(0, 0));
    // Called directly because an empty result sets no current row, and the members of the group
    // shown before must not remain.
    if (page == 2)
        loadMembers();
}

// Returns the index into m_rows, not the grid row, or -1 when the grid is empty or has no current
// row.
int TFrmBaseSelClient::currentRow(int page) const
{
    const QModelIndex i = grids[page]->currentIndex();
    if (!i.isValid() || models[page]->rowCount() == 0)
        return -1;
    return models[page]->item(i.row(), 0)->data(RowRole).toInt();
}

void TFrmBaseSelClient::loadMembers()
{
    // Emptied first, so that without a current group both the grid and m_members are blank. The
    // member list has no filter: grid row i is m_members[i], and confirmFrom depends on that.
    MemberModel->removeRows(0, MemberModel->rowCount());
    m_members.clear();
    const int row = currentRow(2);
    if (row < 0)
        return;
    m_members = zq::dinein::ClientPicks::groupMembers(m_db, m_rows[2].at(row).value(QStringLiteral("Aut_ID")));
    QList<QList<QStandardItem *>> rows;
    for (const zq::dinein::GroupMember &m : std::as_const(m_members)) {
        QList<QStandardItem *> items;
        for (const QString &text : {m.name, m.sex, m.idNo, m.tel, m.title})
            items << new QStandardItem(text);
        rows.append(items);
    }
    MemberModel->resetRows(rows);
    if (MemberModel->rowCount() > 0)
        GridGroupMember->setCurrentIndex(MemberModel->index(0, 0));
}

// Pages 0 and 1 have one list each, so the argument matters only on the group page. When the list
// in question has no current row, the dialog stays open and Confirmed is unchanged.
void TFrmBaseSelClient::confirmFrom(int list)
{
    const int page = PageControl1->currentIndex();
    if (page == 0 || page == 1) {
        const int row = currentRow(page);
        if (row < 0)
            return;
        const QVariantMap &r = m_rows[page].at(row);
        ChosenCode = r.value(QStringLiteral("C_ID")).toString();
        ChosenName = r.value(QStringLiteral("C_Name")).toString();
        ChosenId = r.value(QStringLiteral("Aut_ID")).toInt();
    } else if (list == 2) {
        const int row = currentRow(2);
        if (row < 0)
            return;
        const QVariantMap &r = m_rows[2].at(row);
        ChosenCode = r.value(QStringLiteral("C_ID")).toString();
        ChosenName = r.value(QStringLiteral("C_Name")).toString();
        ChosenId = r.value(QStringLiteral("Aut_ID")).toInt();
    } else if (list == 3) {
        const QModelIndex i = GridGroupMember->currentIndex();
        if (!i.isValid() || i.row() >= m_members.size())
            return;
        const zq::dinein::GroupMember &m = m_members.at(i.row());
        // A member's code is its id as text: id 57 gives the code "57", while clients and groups
        // give their C_ID.
        ChosenId = m.autId;
        ChosenCode = QString::number(ChosenId);
        ChosenName = m.name;
    }
    // "确定(F4)" on the group page takes nothing from the lists.
    Confirmed = true;
    accept();
}

void TFrmBaseSelClient::done(int r)
{
    // Runs for accept and reject alike, so column changes are kept after a cancel too. Pages that
    // were not opened are skipped, as their grids have no columns to record yet.
    if (m_local && m_local->isOpen())
        for (int p = 0; p < 3; ++p)
            if (m_opened[p])
                zq::core::GridLayouts::SaveGridLayout(*m_local, *grids[p], objectName() + QString::number(p));
    TFrmBase::done(r);
}

bool TFrmBaseSelClient::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Enter in a list confirms from that list. Returning true keeps the key from travelling on
        // to the dialog, where it could also press a default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            for (int p = 0; p < 3; ++p)
                if (o == grids[p]) {
                    confirmFrom(p);
                    return true;
                }
            if (o == GridGroupMember) {
                confirmFrom(3);
                return true;
            }
        }
    }
    return TFrmBase::eventFilter(o, e);
}

// On cancel the out texts are left untouched; either pointer may be null. The OK button on the
// group page yields 0 with empty texts, so a caller must test for -1, not 0, to detect a cancel.
int TFrmBaseSelClient::SelectClient(Db &db, Db *local, int page, QString *code, QString *name, QWidget *parent)
{
    TFrmBaseSelClient dlg(db, local, parent);
    dlg.StartPage = page;
    dlg.exec();
    if (!dlg.Confirmed)
        return -1;
    if (code)
        *code = dlg.ChosenCode;
    if (name)
        *name = dlg.ChosenName;
    return dlg.ChosenId;
}

#include "moc_FrmClientPicker.cpp"
