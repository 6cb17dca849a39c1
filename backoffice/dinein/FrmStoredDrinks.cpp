/*
 * Keeps the drinks that customers leave in deposit: accounts on the left, the current account's
 * items on the right, and a small dialog that records taking an item out. Both grids are filled
 * from lists in memory; typing changes a list row and its cells and marks it dirty, deletions
 * collect ids, and the matching save sends both. A change of the current account reloads its items
 * and drops unsaved item edits, while account edits last until the accounts are reloaded.
 * m_filling mutes the row-change handlers during a refill, so each caller then selects a row and
 * refreshes the fields itself.
 */
#include "FrmStoredDrinks.h"

#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "DataGrid.h"
#include "GridLayouts.h"
#include "Messages.h"
#include "Messenger.h"
#include "Modules.h"
#include "Rights.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using zq::core::Messenger;
using zq::core::Rights;
using zq::dinein::DrinkAccount;
using zq::dinein::DrinkItem;
using zq::dinein::DrinkResult;
using zq::dinein::StoredDrinks;

namespace {

// An invalid time becomes empty text, so an item without a take-out time shows a blank cell.
QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QLineEdit *makeEdit(QWidget *parent, const char *name, bool readOnly = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    return e;
}

// The text of a database error goes to the log only; the user sees the numbered message in every
// case.
void showResult(const DrinkResult &r, QWidget *parent)
{
    if (r.status == DrinkResult::Status::DbError && !r.error.isEmpty())
        qWarning("stored drinks: %s", qPrintable(r.error));
    Messenger::current().numbered(r.messageId, false, parent);
}

void setColumns(zq::widgets::DataGrid *grid, QStandardItemModel *model, const QList<QPair<QString, QString>> &cols)
{
    // The column count comes first because a standard model refuses header data for a column it
    // does not have yet.
    model->setColumnCount(int(cols.size()));
    for (int c = 0; c < cols.size(); ++c) {
        // Field names head the model, so print templates reach the columns by them.
        model->setHeaderData(c, Qt::Horizontal, cols[c].first);
        grid->setFieldName(c, cols[c].first);
        grid->setColumnTitle(c, cols[c].second);
    }
    // The grids are read-only: changes go through the line edits below them, which keep the lists
    // and the cells in step.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
}

} // namespace

// ---------------------------------------------------------------- take-out

TFrmBaseFSCFGet::TFrmBaseFSCFGet(zq::Db &db, const zq::Clock &clock, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock)
{
    setObjectName(QStringLiteral("FrmBaseFSCFGet"));
    setWindowTitle(QStringLiteral("酒水取存"));
    setModal(true);
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtCFDate = makeEdit(this, "edtCFDate", true);
    edtCOperator = makeEdit(this, "edtCOperator", true);
    edtJSContent = makeEdit(this, "edtJSContent", true);
    edtKDateNum = makeEdit(this, "edtKDateNum", true);
    edtQZDate = makeEdit(this, "edtQZDate", true);
    edtQOperator = makeEdit(this, "edtQOperator");
    edtRemark = makeEdit(this, "edtRemark");
    form->addRow(QStringLiteral("存放时间"), edtCFDate);
    form->addRow(QStringLiteral("存放登记人"), edtCOperator);
    form->addRow(QStringLiteral("存放内容"), edtJSContent);
    form->addRow(QStringLiteral("有效天数"), edtKDateNum);
    form->addRow(QStringLiteral("存取时间"), edtQZDate);
    form->addRow(QStringLiteral("存取登记人"), edtQOperator);
    form->addRow(QStringLiteral("备注"), edtRemark);
    root->addLayout(form);
    auto *buttons = new QHBoxLayout;
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("保存"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    buttons->addStretch();
    for (QPushButton *b : {btnSave, btnClose, btnHelp})
        buttons->addWidget(b);
    root->addLayout(buttons);
    resize(380, 300);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBaseFSCFGet::SaveTakeOut);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
}

// DetailId must be set before the dialog is shown; text that is not a number turns into id 0.
// Saved and Stale start false on each showing, since TFrmBaseFSCF::TakeOut reads them afterwards
// to decide on a reload.
void TFrmBaseFSCFGet::FormShow()
{
    Saved = false;
    Stale = false;
    QString error;
    const auto item = StoredDrinks(m_db, m_clock).item(DetailId.toLongLong(), &error);
    // No item and no error text leaves the fields blank without a message.
    if (!item) {
        if (!error.isEmpty())
            Messenger::current().error(error, windowTitle());
        return;
    }
    edtCFDate->setText(timeText(item->CFDate));
    edtCOperator->setText(item->COperator);
    edtJSContent->setText(item->JSContent);
    edtKDateNum->setText(QString::number(item->KDateNum));
    // The moment of taking out as it will be written: a time already there stays.
    edtQZDate->setText(timeText(item->QZDate.isValid() ? item->QZDate : m_clock.now()));
    edtQOperator->setText(item->QOperator);
    edtRemark->setText(item->Remark);
    edtQOperator->setFocus();
}

// Only the operator and the remark are handed to takeOut; the time in edtQZDate is for display. A
// result that is neither a database error nor a refusal counts as saved.
void TFrmBaseFSCFGet::SaveTakeOut()
{
    const DrinkResult r =
        StoredDrinks(m_db, m_clock).takeOut(DetailId.toLongLong(), edtQOperator->text().trimmed(), edtRemark->text().trimmed());
    if (r.status == DrinkResult::Status::DbError) {
        // Stays open for another try.
        Messenger::current().error(r.error, windowTitle());
        return;
    }
    if (r.status == DrinkResult::Status::Refused) {
        // Stale tells the caller that its list no longer matches the database, so it reloads
        // although nothing was saved here.
        Stale = true;
        Messenger::current().numbered(r.messageId, false, this);
        reject();
        return;
    }
    Saved = true;
    accept();
}

// ---------------------------------------------------------------- accounts and items

std::function<void(QWidget *, int, int)> TFrmBaseFSCF::openPrintDesigner = [](QWidget *parent, int tag, int mask) {
    if (zq::core::golPub)
        zq::core::golPub->OpenPrintDesigner(tag, mask, parent);
};
// Without golPub the answer is false and nothing is printed. Like the other two functions here it
// is static, so replacing it affects all windows of this class.
std::function<bool(QWidget *, int)> TFrmBaseFSCF::printWithDefaultTemplate = [](QWidget *parent, int tag) {
    return zq::core::golPub && zq::core::golPub->PrintWithDefaultTemplate(tag, parent);
};
// The dialog's return code is dropped, because TakeOut looks at Saved and Stale instead.
std::function<void(TFrmBaseFSCFGet &)> TFrmBaseFSCF::runTakeOut = [](TFrmBaseFSCFGet &dlg) { dlg.exec(); };

TFrmBaseFSCF::TFrmBaseFSCF(zq::Db &db, const zq::Clock &clock, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock), m_drinks(db, clock)
{
    setObjectName(QStringLiteral("FrmBaseFSCF"));
    setWindowTitle(QStringLiteral("酒水寄放"));
    auto *root = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto *page = new QWidget(pages);
    pages->addTab(page, QStringLiteral("酒水寄放"));
    root->addWidget(pages, 1);
    auto *body = new QHBoxLayout(page);

    // Left: search, accounts, the current account.
    auto *left = new QVBoxLayout;
    grpFind = new QGroupBox(QStringLiteral("查找"), page);
    grpFind->setObjectName(QStringLiteral("grpFind"));
    auto *find = new QHBoxLayout(grpFind);
    edtFindName = makeEdit(grpFind, "edtFindName");
    edtFindNo = makeEdit(grpFind, "edtFindNo");
    // Wide enough to read what was typed in the narrow search strip.
    edtFindName->setMinimumWidth(90);
    edtFindNo->setMinimumWidth(70);
    btnQuery = makeButton(grpFind, QStringLiteral("btnQuery"), QStringLiteral("查询"));
    find->addWidget(new QLabel(QStringLiteral("客户名称"), grpFind));
    find->addWidget(edtFindName);
    find->addWidget(new QLabel(QStringLiteral("编号"), grpFind));
    find->addWidget(edtFindNo);
    find->addWidget(btnQuery);
    // The filter lets eventFilter see double-clicks on the search box, which open the column
    // dialog of the account grid.
    grpFind->installEventFilter(this);
    left->addWidget(grpFind);

    gridMaster = new zq::widgets::DataGrid(page);
    gridMaster->setObjectName(QStringLiteral("gridMaster"));
    Master = new zq::widgets::ItemTableModel(this);
    Master->setObjectName(QStringLiteral("Master"));
    gridMaster->setModel(Master);
    setColumns(gridMaster, Master,
               {{QStringLiteral("JID"), QStringLiteral("编号")},
                {QStringLiteral("JMan"), QStringLiteral("客户名称")},
                {QStringLiteral("Tel"), QStringLiteral("电话")},
                {QStringLiteral("JMemo"), QStringLiteral("备注")},
                {QStringLiteral("JDate"), QStringLiteral("开户日期")},
                {QStringLiteral("operator"), QStringLiteral("开户人")}});
    left->addWidget(gridMaster, 1);
    auto *accountForm = new QFormLayout;
    edtJID = makeEdit(page, "edtJID");
    edtJMan = makeEdit(page, "edtJMan");
    edtTel = makeEdit(page, "edtTel");
    edtJMemo = makeEdit(page, "edtJMemo");
    edtJDate = makeEdit(page, "edtJDate", true);
    accountForm->addRow(QStringLiteral("编号"), edtJID);
    accountForm->addRow(QStringLiteral("客户名称"), edtJMan);
    accountForm->addRow(QStringLiteral("电话"), edtTel);
    accountForm->addRow(QStringLiteral("备注"), edtJMemo);
    accountForm->addRow(QStringLiteral("开户日期"), edtJDate);
    left->addLayout(accountForm);
    body->addLayout(left, 1);

    // Right: the items of the current account.
    PageDetail = new QTabWidget(page);
    PageDetail->setObjectName(QStringLiteral("PageDetail"));
    auto *itemsPage = new QWidget(PageDetail);
    PageDetail->addTab(itemsPage, QStringLiteral("寄放酒水明细"));
    auto *right = new QVBoxLayout(itemsPage);
    gridDetail = new zq::widgets::DataGrid(itemsPage);
    gridDetail->setObjectName(QStringLiteral("gridDetail"));
    Detail = new zq::widgets::ItemTableModel(this);
    Detail->setObjectName(QStringLiteral("Detail"));
    gridDetail->setModel(Detail);
    setColumns(gridDetail, Detail,
               {{QStringLiteral("CFDate"), QStringLiteral("存放时间")},
                {QStringLiteral("JSContent"), QStringLiteral("存放内容")},
                {QStringLiteral("KDateNum"), QStringLiteral("有效天数")},
                {QStringLiteral("COperator"), QStringLiteral("存放登记人")},
                {QStringLiteral("Status"), QStringLiteral("状态")},
                {QStringLiteral("QZDate"), QStringLiteral("存取时间")},
                {QStringLiteral("QOperator"), QStringLiteral("存取登记人")},
                {QStringLiteral("Remark"), QStringLiteral("备注")}});
    gridDetail->setFooterKind(0, zq::widgets::FooterKind::Label);
    gridDetail->setFooterKind(1, zq::widgets::FooterKind::Count);
    right->addWidget(gridDetail, 1);
    auto *itemForm = new QFormLayout;
    edtCFDate = makeEdit(itemsPage, "edtCFDate", true);
    edtJSContent = makeEdit(itemsPage, "edtJSContent");
    edtKDateNum = makeEdit(itemsPage, "edtKDateNum");
    edtCOperator = makeEdit(itemsPage, "edtCOperator");
    itemForm->addRow(QStringLiteral("存放时间"), edtCFDate);
    itemForm->addRow(QStringLiteral("存放内容"), edtJSContent);
    itemForm->addRow(QStringLiteral("有效天数"), edtKDateNum);
    itemForm->addRow(QStringLiteral("存放登记人"), edtCOperator);
    right->addLayout(itemForm);
    body->addWidget(PageDetail, 2);

    // Commands
    auto *commands = new QHBoxLayout;
    btnAddMaster = makeButton(this, QStringLiteral("btnAddMaster"), QStringLiteral("新增"));
    btnSaveMaster = makeButton(this, QStringLiteral("btnSaveMaster"), QStringLiteral("保存"));
    btnDeleteMaster = makeButton(this, QStringLiteral("btnDeleteMaster"), QStringLiteral("删除"));
    btnCancelMaster = makeButton(this, QStringLiteral("btnCancelMaster"), QStringLiteral("取消"));
    btnAddDetail = makeButton(this, QStringLiteral("btnAddDetail"), QStringLiteral("新增"));
    btnSaveDetail = makeButton(this, QStringLiteral("btnSaveDetail"), QStringLiteral("保存"));
    btnDeleteDetail = makeButton(this, QStringLiteral("btnDeleteDetail"), QStringLiteral("删除"));
    btnCancelDetail = makeButton(this, QStringLiteral("btnCancelDetail"), QStringLiteral("取消"));
    btnTakeOut = makeButton(this, QStringLiteral("btnTakeOut"), QStringLiteral("取存酒水"));
    btnPrint = makeButton(this, QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    mnuPrint = new QMenu(btnPrint);
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    connect(mnuPrint->addAction(QStringLiteral("预览")), &QAction::triggered, this, &TFrmBaseFSCF::PrintDesign);
    connect(mnuPrint->addAction(QStringLiteral("打印")), &QAction::triggered, this, &TFrmBaseFSCF::PrintNow);
    commands->addWidget(new QLabel(QStringLiteral("客户"), this));
    for (QPushButton *b : {btnAddMaster, btnSaveMaster, btnDeleteMaster, btnCancelMaster})
        commands->addWidget(b);
    commands->addSpacing(16);
    commands->addWidget(new QLabel(QStringLiteral("酒水"), this));
    for (QPushButton *b : {btnAddDetail, btnSaveDetail, btnDeleteDetail, btnCancelDetail, btnTakeOut})
        commands->addWidget(b);
    commands->addStretch();
    for (QPushButton *b : {btnPrint, btnHelp, btnClose})
        commands->addWidget(b);
    root->addLayout(commands);
    resize(1000, 600);

    connect(btnQuery, &QPushButton::clicked, this, &TFrmBaseFSCF::Query);
    connect(btnAddMaster, &QPushButton::clicked, this, &TFrmBaseFSCF::AddAccount);
    connect(btnSaveMaster, &QPushButton::clicked, this, &TFrmBaseFSCF::SaveAccounts);
    connect(btnDeleteMaster, &QPushButton::clicked, this, &TFrmBaseFSCF::DeleteAccount);
    connect(btnCancelMaster, &QPushButton::clicked, this, &TFrmBaseFSCF::CancelAccounts);
    connect(btnAddDetail, &QPushButton::clicked, this, &TFrmBaseFSCF::AddItem);
    connect(btnSaveDetail, &QPushButton::clicked, this, &TFrmBaseFSCF::SaveItems);
    connect(btnDeleteDetail, &QPushButton::clicked, this, &TFrmBaseFSCF::DeleteItem);
    connect(btnCancelDetail, &QPushButton::clicked, this, &TFrmBaseFSCF::CancelItems);
    connect(btnTakeOut, &QPushButton::clicked, this, &TFrmBaseFSCF::TakeOut);
    // A plain click does the same as the first entry of the context menu; printing with the
    // default template is the second entry there.
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBaseFSCF::PrintDesign);
    btnPrint->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btnPrint, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { mnuPrint->popup(btnPrint->mapToGlobal(p)); });
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // The selection model came with setModel above, so this connection has to follow it; a later
    // setModel would bring a new selection model without these handlers. During a refill m_filling
    // keeps the handler from loading items for rows that are just being replaced.
    connect(gridMaster->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (m_filling)
            return;
        showAccount();
        loadItems();
    });
    connect(gridDetail->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_filling)
            showItem();
    });
    // textEdited fires for typing only, not for setText. With textChanged, merely showing an
    // account would mark it dirty.
    for (QLineEdit *e : {edtJID, edtJMan, edtTel, edtJMemo})
        connect(e, &QLineEdit::textEdited, this, &TFrmBaseFSCF::accountEdited);
    for (QLineEdit *e : {edtJSContent, edtKDateNum, edtCOperator})
        connect(e, &QLineEdit::textEdited, this, &TFrmBaseFSCF::itemEdited);
}

void TFrmBaseFSCF::FormShow()
{
    LoadAccounts();
    // Only the account grid is laid out here, because loadItems, reached through LoadAccounts, has
    // already done it for the item grid.
    if (LayoutDb) {
        zq::core::GridLayouts::ApplyGridLayout(*LayoutDb, *gridMaster, objectName() + QStringLiteral("Master"));
        m_layoutApplied = true;
    }
}

// Accepting, rejecting and closing a visible dialog all end here, so this is the one place that
// stores the layouts. They are stored only if FormShow applied one before; otherwise the default
// widths would overwrite the stored ones. Clearing the flag keeps a second call from storing
// again.
void TFrmBaseFSCF::done(int r)
{
    if (LayoutDb && m_layoutApplied) {
        zq::core::GridLayouts::SaveGridLayout(*LayoutDb, *gridMaster, objectName() + QStringLiteral("Master"));
        zq::core::GridLayouts::SaveGridLayout(*LayoutDb, *gridDetail, objectName() + QStringLiteral("Detail"));
    }
    m_layoutApplied = false;
    TFrmBase::done(r);
}

bool TFrmBaseFSCF::event(QEvent *e)
{
    // Kept maximised in the main window's work area whenever it comes to the front.
    if (e->type() == QEvent::WindowActivate) {
        // Outside a main window's work area the cast gives null and nothing happens. With sub as
        // the timer's context, the call is dropped if that subwindow is destroyed first.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && !sub->isMaximized())
            QTimer::singleShot(0, sub, &QMdiSubWindow::showMaximized);
    }
    return TFrmBase::event(e);
}

bool TFrmBaseFSCF::eventFilter(QObject *watched, QEvent *e)
{
    // The double-click is consumed even when the dialog reports no change; the layout is applied
    // again only when it returns true.
    if (watched == grpFind && e->type() == QEvent::MouseButtonDblClick && CaptionCapture && LayoutDb) {
        const QString key = objectName() + QStringLiteral("Master");
        if (zq::core::GridLayouts::ShowGridColumnDialog(*LayoutDb, key, IsAdmin, this))
            zq::core::GridLayouts::ApplyGridLayout(*LayoutDb, *gridMaster, key);
        return true;
    }
    return TFrmBase::eventFilter(watched, e);
}

// Every bit of the wanted right must be set: a mask of 5 grants 4, since 5 & 4 is 4, while a mask
// of 1 gives 0 and is refused. The refusal is reported here, so callers simply return.
bool TFrmBaseFSCF::may(int right)
{
    if ((RightsMask & right) == right)
        return true;
    Messenger::current().numbered(QStringLiteral("1064"), false, this);
    return false;
}

// Replaces all accounts, and with them pending edits, pending deletions and the search result. If
// reading fails, everything stays as it was. A keepId of 0, or one that is not found, selects the
// first row.
void TFrmBaseFSCF::LoadAccounts(qint64 keepId)
{
    QString error;
    const auto rows = m_drinks.accounts(&error);
    if (!rows) {
        Messenger::current().error(error, windowTitle());
        return;
    }
    m_accounts.clear();
    for (const DrinkAccount &a : *rows)
        m_accounts << Account{a, false};
    m_deletedAccounts.clear();
    m_shown.clear();
    for (int i = 0; i < m_accounts.size(); ++i)
        m_shown << i;
    // Until loadItems sets the owner again, -1 says that the items in memory belong to no account.
    m_itemsOf = -1;
    fillMaster();
    if (!(keepId && selectAccount(keepId)) && !m_shown.isEmpty())
        gridMaster->setCurrentIndex(Master->index(0, 0));
    // These calls also cover an empty list, where no row is selected and no row change would clear
    // the fields and the items.
    showAccount();
    loadItems();
}

// Grid row r stands for account m_shown[r], an index into m_accounts. If a search leaves accounts
// 0, 3 and 7, row 1 is account 3. Whoever changes m_shown must refill the grid, or edits would
// reach the wrong account.
void TFrmBaseFSCF::fillMaster()
{
    m_filling = true;
    QList<QList<QStandardItem *>> rows;
    rows.reserve(m_shown.size());
    for (int i : std::as_const(m_shown)) {
        const DrinkAccount &a = m_accounts[i].row;
        QList<QStandardItem *> row;
        // The order must match the columns set in the constructor; accountEdited writes columns 0
        // to 3 by the same order.
        for (const QString &t : {a.JID, a.JMan, a.Tel, a.JMemo, timeText(a.JDate), a.operatorName})
            row << new QStandardItem(t);
        rows.append(row);
    }
    Master->resetRows(rows);
    m_filling = false;
}

// Gives an index into m_accounts, not a grid row, or -1 when no row is current.
int TFrmBaseFSCF::currentAccount() const
{
    const int row = gridMaster->currentIndex().row();
    return row >= 0 && row < m_shown.size() ? m_shown[row] : -1;
}

// Looks through the shown rows only, so an account hidden by a search is not found and the
// selection stays.
bool TFrmBaseFSCF::selectAccount(qint64 id)
{
    for (int r = 0; r < m_shown.size(); ++r) {
        if (m_accounts[m_shown[r]].row.id == id) {
            gridMaster->setCurrentIndex(Master->index(r, 0));
            return true;
        }
    }
    return false;
}

void TFrmBaseFSCF::showAccount()
{
    const int i = currentAccount();
    // Without a current account an empty record blanks the fields, and they are disabled below so
    // that nothing can be typed that has no row to go to.
    const DrinkAccount a = i >= 0 ? m_accounts[i].row : DrinkAccount();
    edtJID->setText(a.JID);
    edtJMan->setText(a.JMan);
    edtTel->setText(a.Tel);
    edtJMemo->setText(a.JMemo);
    edtJDate->setText(timeText(a.JDate));
    for (QLineEdit *e : {edtJID, edtJMan, edtTel, edtJMemo})
        e->setEnabled(i >= 0);
}

// Copies all four fields on each keystroke. The trimmed text goes into the list and the grid but
// not back into the field, where rewriting it would swallow a space typed between two words.
void TFrmBaseFSCF::accountEdited()
{
    const int i = currentAccount();
    if (i < 0)
        return;
    DrinkAccount &a = m_accounts[i].row;
    a.JID = edtJID->text().trimmed();
    a.JMan = edtJMan->text().trimmed();
    a.Tel = edtTel->text().trimmed();
    a.JMemo = edtJMemo->text().trimmed();
    m_accounts[i].dirty = true;
    const int row = gridMaster->currentIndex().row();
    const QStringList texts{a.JID, a.JMan, a.Tel, a.JMemo};
    // The cells are changed in place, because fillMaster would reset the rows and with them the
    // current one in the middle of typing.
    for (int c = 0; c < texts.size(); ++c)
        Master->item(row, c)->setText(texts[c]);
}

// Searches the accounts in memory, unsaved edits included, without going to the database. Hidden
// accounts keep their edits, and SaveAccounts still sends them.
void TFrmBaseFSCF::Query()
{
    const QString name = edtFindName->text().trimmed();
    const QString number = edtFindNo->text().trimmed();
    m_shown.clear();
    for (int i = 0; i < m_accounts.size(); ++i)
        if (!StoredDrinks::search({m_accounts[i].row}, name, number).isEmpty())
            m_shown << i;
    fillMaster();
    if (!m_shown.isEmpty())
        gridMaster->setCurrentIndex(Master->index(0, 0));
    showAccount();
    loadItems();
}

void TFrmBaseFSCF::AddAccount()
{
    if (!may(Rights::Add))
        return;
    QString error;
    const auto a = m_drinks.newAccount(OperatorId, OperatorName, &error);
    if (!a) {
        Messenger::current().error(error, windowTitle());
        return;
    }
    // The row is dirty from the start, so the next save sends it even if nothing is typed.
    // Appending leaves the indexes already in m_shown valid, and the new account is shown whether
    // or not it fits the last search.
    m_accounts << Account{*a, true};
    m_shown << int(m_accounts.size()) - 1;
    fillMaster();
    gridMaster->setCurrentIndex(Master->index(int(m_shown.size()) - 1, 0));
    showAccount();
    loadItems();
    edtJID->setFocus();
}

void TFrmBaseFSCF::SaveAccounts()
{
    if (!may(Rights::Save))
        return;
    QList<DrinkAccount> rows;
    for (const Account &a : std::as_const(m_accounts))
        if (a.dirty)
            rows << a.row;
    // The current account is noted as an index, since a new one may not have its final id before
    // the save.
    const int cur = currentAccount();
    const DrinkResult r = m_drinks.saveAccounts(rows, m_deletedAccounts);
    if (!r.ok()) {
        // The pending rows stay for another try.
        showResult(r, this);
        return;
    }
    // The current account stays current; a new one by the id it was given.
    qint64 keep = 0;
    // k counts the accounts sent so far and so points into r.ids, which is read in the order of
    // rows. With accounts 1 and 3 dirty and 3 current, k is 1 on reaching it and the second id is
    // kept. A missing id reads as 0, and LoadAccounts then selects the first row.
    for (int i = 0, k = 0; i < m_accounts.size(); ++i) {
        const bool sent = m_accounts[i].dirty;
        if (i == cur)
            keep = sent ? r.ids.value(k) : m_accounts[i].row.id;
        k += sent ? 1 : 0;
    }
    Messenger::current().numbered(QStringLiteral("1029"), false, this);
    LoadAccounts(keep);
}

// Removes the account from memory only; SaveAccounts passes the collected ids on to the database.
void TFrmBaseFSCF::DeleteAccount()
{
    if (!may(Rights::Delete))
        return;
    const int i = currentAccount();
    if (i < 0)
        return;
    // An account without an id has nothing stored to delete, so it just disappears from the list.
    if (m_accounts[i].row.id)
        m_deletedAccounts << m_accounts[i].row.id;
    m_accounts.removeAt(i);
    const int row = gridMaster->currentIndex().row();
    m_shown.removeAt(row);
    // Removing an account moves the later ones down by one, and m_shown must follow. With m_shown
    // {0, 2, 3} and account 2 deleted, {0, 3} is left and becomes {0, 2}.
    for (int &s : m_shown)
        if (s > i)
            --s;
    fillMaster();
    // The next account takes the deleted one's place; after deleting the last row, the new last
    // row is selected.
    if (!m_shown.isEmpty())
        gridMaster->setCurrentIndex(Master->index(qMin(row, int(m_shown.size()) - 1), 0));
    showAccount();
    loadItems();
}

// Reloading discards edits and pending deletions of all accounts, not just the current one. A new
// account has id 0 here, so the first row is selected instead.
void TFrmBaseFSCF::CancelAccounts()
{
    const int i = currentAccount();
    LoadAccounts(i >= 0 ? m_accounts[i].row.id : 0);
}

// Replaces the item list with the stored items of the current account, which drops item edits and
// pending deletions. Without an account, or for one that has no id yet, the list is empty and no
// query is made.
void TFrmBaseFSCF::loadItems()
{
    const int i = currentAccount();
    const qint64 id = i >= 0 ? m_accounts[i].row.id : 0;
    m_items.clear();
    m_deletedItems.clear();
    // SaveItems writes to this account and refuses 0, so the id must change together with the
    // list.
    m_itemsOf = id;
    if (id) {
        QString error;
        const auto rows = m_drinks.items(id, &error);
        if (!rows) {
            Messenger::current().error(error, windowTitle());
        } else {
            for (const DrinkItem &it : *rows)
                m_items << Item{it, QString::number(it.KDateNum), false};
        }
    }
    fillDetail();
    if (!m_items.isEmpty())
        gridDetail->setCurrentIndex(Detail->index(0, 0));
    showItem();
    if (LayoutDb)
        zq::core::GridLayouts::ApplyGridLayout(*LayoutDb, *gridDetail, objectName() + QStringLiteral("Detail"));
}

// Items are not filtered, so a grid row is the index into m_items, unlike the accounts. itemEdited
// relies on columns 1 to 3 being content, days and operator.
void TFrmBaseFSCF::fillDetail()
{
    m_filling = true;
    QList<QList<QStandardItem *>> rows;
    rows.reserve(m_items.size());
    for (const Item &it : std::as_const(m_items)) {
        const DrinkItem &d = it.row;
        QList<QStandardItem *> row;
        for (const QString &t : {timeText(d.CFDate), d.JSContent, it.daysText, d.COperator, d.Status,
                                 timeText(d.QZDate), d.QOperator, d.Remark})
            row << new QStandardItem(t);
        rows.append(row);
    }
    Detail->resetRows(rows);
    m_filling = false;
}

int TFrmBaseFSCF::currentItem() const
{
    const int row = gridDetail->currentIndex().row();
    return row >= 0 && row < m_items.size() ? row : -1;
}

// An index out of range, -1 included, changes nothing, so callers can pass currentItem() or a
// computed row without checking it.
bool TFrmBaseFSCF::selectItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return false;
    gridDetail->setCurrentIndex(Detail->index(index, 0));
    return true;
}

void TFrmBaseFSCF::showItem()
{
    const int i = currentItem();
    const Item it = i >= 0 ? m_items[i] : Item();
    edtCFDate->setText(timeText(it.row.CFDate));
    edtJSContent->setText(it.row.JSContent);
    edtKDateNum->setText(i >= 0 ? it.daysText : QString());
    edtCOperator->setText(it.row.COperator);
    for (QLineEdit *e : {edtJSContent, edtKDateNum, edtCOperator})
        e->setEnabled(i >= 0);
}

void TFrmBaseFSCF::itemEdited()
{
    const int i = currentItem();
    if (i < 0)
        return;
    Item &it = m_items[i];
    it.row.JSContent = edtJSContent->text().trimmed();
    it.daysText = edtKDateNum->text().trimmed();
    it.row.COperator = edtCOperator->text().trimmed();
    // Stays set even if the old text is typed again; only a reload clears it.
    it.dirty = true;
    Detail->item(i, 1)->setText(it.row.JSContent);
    Detail->item(i, 2)->setText(it.daysText);
    Detail->item(i, 3)->setText(it.row.COperator);
}

void TFrmBaseFSCF::AddItem()
{
    if (!may(Rights::Add))
        return;
    const int a = currentAccount();
    if (a < 0)
        return;
    DrinkItem item;
    // newItem can refuse, and then the list stays untouched. A new item is dirty from the start,
    // so the next save sends it even if nothing is typed.
    const DrinkResult r = m_drinks.newItem(m_accounts[a].row, &item);
    if (!r.ok()) {
        showResult(r, this);
        return;
    }
    m_items << Item{item, QString::number(item.KDateNum), true};
    fillDetail();
    selectItem(int(m_items.size()) - 1);
    showItem();
    edtJSContent->setFocus();
}

// All dirty items are checked before the first one is sent: one bad number of days stops the whole
// save and keeps the edits for correction.
void TFrmBaseFSCF::SaveItems()
{
    if (!may(Rights::Save))
        return;
    if (m_itemsOf <= 0)
        return;
    QList<DrinkItem> rows;
    for (const Item &it : std::as_const(m_items)) {
        if (!it.dirty)
            continue;
        const auto days = StoredDrinks::parseKeepDays(it.daysText);
        if (!days) {
            Messenger::current().numbered(QStringLiteral("1513"), false, this);
            return;
        }
        // The number goes into a copy, so m_items stays as typed if a later row fails the check or
        // the save itself fails.
        DrinkItem row = it.row;
        row.KDateNum = *days;
        rows << row;
    }
    const int cur = currentItem();
    const DrinkResult r = m_drinks.saveItems(m_itemsOf, rows, m_deletedItems);
    if (!r.ok()) {
        showResult(r, this);
        return;
    }
    Messenger::current().numbered(QStringLiteral("1029"), false, this);
    loadItems();
    // The selection returns by row number, not by id. If fewer rows come back, selectItem does
    // nothing and the first row chosen by loadItems stays current.
    selectItem(cur);
    showItem();
}

void TFrmBaseFSCF::DeleteItem()
{
    if (!may(Rights::Delete))
        return;
    const int i = currentItem();
    if (i < 0)
        return;
    // Only an item with an id has something stored to delete; SaveItems passes these ids on.
    if (m_items[i].row.id)
        m_deletedItems << m_items[i].row.id;
    m_items.removeAt(i);
    fillDetail();
    // After the last row is deleted the one before it is selected. If the list is now empty,
    // qMin(0, -1) gives -1 and selectItem ignores it.
    selectItem(qMin(i, int(m_items.size()) - 1));
    showItem();
}

void TFrmBaseFSCF::CancelItems()
{
    // The row is read before loadItems moves the selection to the first one.
    const int cur = currentItem();
    loadItems();
    selectItem(cur);
    showItem();
}

void TFrmBaseFSCF::TakeOut()
{
    if (!may(Rights::Save))
        return;
    const int i = currentItem();
    // The dialog reads the item from the database by its id, so an unsaved item cannot be taken
    // out, nor one for which stored() is false.
    if (i < 0 || m_items[i].row.id == 0 || !m_items[i].row.stored())
        return;
    TFrmBaseFSCFGet dlg(m_db, m_clock, this);
    dlg.DetailId = QString::number(m_items[i].row.id);
    runTakeOut(dlg);
    // If the dialog was simply left, neither flag is set and pending item edits survive.
    if (dlg.Saved || dlg.Stale) {
        // Pending item edits are dropped with the reload.
        loadItems();
        selectItem(i);
        showItem();
    }
}

void TFrmBaseFSCF::PrintDesign()
{
    if (!may(Rights::Print))
        return;
    if (openPrintDesigner)
        openPrintDesigner(this, ModuleTag, RightsMask);
}

void TFrmBaseFSCF::PrintNow()
{
    if (!may(Rights::Print))
        return;
    if (printWithDefaultTemplate)
        printWithDefaultTemplate(this, ModuleTag);
}

namespace zq::dinein {

void registerStoredDrinks()
{
    using zq::core::DM;
    using zq::core::golPub;
    using zq::core::ModuleContext;
    using zq::core::ModuleDispatcher;
    // Without the data module or golPub no window is created and the caller gets null. The
    // constructor needs both.
    ModuleDispatcher::registerModule(TFrmBaseFSCF::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        if (!DM || !golPub)
            return nullptr;
        auto *w = new TFrmBaseFSCF(DM->DBCon, golPub->clock(), ctx.owner);
        // The window deletes itself on closing, so a pointer to it must not be used after that.
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        // These fields are filled after construction, so the constructor cannot use them. may()
        // tests RightsMask on each command, and FormShow needs LayoutDb to apply the layouts.
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        w->OperatorId = golPub->OperatorId;
        w->OperatorName = golPub->OperatorName;
        // Only a pointer is kept, so DM must outlive the window: done() still writes the layouts
        // through it.
        w->LayoutDb = &DM->ConDit;
        w->IsAdmin = golPub->IsAdmin;
        w->CaptionCapture = golPub->CaptionCapture;
        return w;
    }, [](QWidget *w) {
        // Maximised in the main window's work area.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            sub->showMaximized();
        else
            w->showMaximized();
    });
}

} // namespace zq::dinein

#include "moc_FrmStoredDrinks.cpp"
