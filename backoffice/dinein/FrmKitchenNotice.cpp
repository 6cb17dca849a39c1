/*
 * Lets a clerk pick lines of a bill, attach new remarks and send them off as one notice. The bill
 * is loaded into m_data when the window shows, and its lines are split between m_shown, the rows
 * still to pick, and m_listed, the rows picked with their pending remarks. Button handlers change
 * m_listed and then call RebuildNoticeLists, which redraws both grids; typing in a remark cell
 * goes straight into m_listed instead. Grid row numbers are used directly as indexes into these
 * two lists, so a change to either must be followed by a rebuild. sendClick turns m_listed and the
 * bill remark into a request for m_svc.
 */
#include "FrmKitchenNotice.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "FrmBaseMMemo.h"
#include "ListGrid.h"
#include "Messenger.h"
#include "Modules.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;

namespace {

// Must match the position of 新品注 in the DBGrid2 headers and in the cells built by
// RebuildNoticeLists; the edit flags, the double click and the write-back of typed text depend on
// it.
constexpr int kRemarkColumn = 4;   // 新品注 on the notice list

// Enter on a grid: the grid's own action instead of moving to the next field.
class EnterFilter : public QObject {
public:
    // Owned by parent, so a filter installed on a grid lives as long as the window that its action
    // captures.
    EnterFilter(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            // An open cell editor takes its own keys: only the grid's reach here.
            const int key = static_cast<QKeyEvent *>(e)->key();
            // Qt reports the main Enter key and the keypad one as different keys. Returning true
            // ends the handling of the key, so the grid does not see it after the action has run.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_action();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_action;
};

} // namespace

// Builds the widgets without reading a bill: BillNo is not known yet and is filled in by the
// caller before the window shows. The connection is kept as a reference and has to outlive the
// window.
TFrmBaseGHChuBu::TFrmBaseGHChuBu(Db &db, const Clock &clock, const Options &options, const QString &operatorName,
                                 QWidget *parent)
    : TFrmBase(parent), m_db(db), m_svc(db, clock, options, operatorName)
{
    buildUi();
}

void TFrmBaseGHChuBu::openKitchenNotice(QWidget *parent, const QString &tableCode, const QString &billNo)
{
    if (!golPub || !DM)
        return;
    // A first load just to test the bill, so that one which can't be noticed gives a message and
    // no window. The window loads it again for itself when shown.
    const NoticeData d = KitchenNotices::load(DM->DBCon, billNo);
    if (!d.ok()) {
        message(d.messageId());
        return;
    }
    // exec runs its own event loop, in which the parent may be destroyed and take the window with
    // it. QPointer then turns null and the delete below does nothing.
    QPointer<TFrmBaseGHChuBu> w =
        new TFrmBaseGHChuBu(DM->DBCon, golPub->clock(), *golPub, golPub->OperatorName, parent);
    w->TableCode = tableCode;
    w->BillNo = billNo;
    w->exec();
    delete w;
}

// The header order of both grids has to stay in step with the cell lists in RebuildNoticeLists,
// which fill the columns by position.
void TFrmBaseGHChuBu::buildUi()
{
    setObjectName(QStringLiteral("FrmBaseGHChuBu"));
    setWindowTitle(QStringLiteral("知会厨部"));
    resize(900, 600);

    auto *gbLines = new QGroupBox(QStringLiteral("本单出品"), this);
    DBGrid1 = makeListGrid(gbLines, QStringLiteral("DBGrid1"),
                           {QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("出品名称"),
                            QStringLiteral("单位"), QStringLiteral("品注"), QStringLiteral("数量"),
                            QStringLiteral("厨打"), QStringLiteral("完成")});
    (new QVBoxLayout(gbLines))->addWidget(DBGrid1);

    auto *gbList = new QGroupBox(QStringLiteral("知会出品"), this);
    DBGrid2 = makeListGrid(gbList, QStringLiteral("DBGrid2"),
                           {QStringLiteral("序号"), QStringLiteral("出品名称"), QStringLiteral("单位"),
                            QStringLiteral("原品注"), QStringLiteral("新品注")});
    // Editing starts by the edit key, by typing or by clicking a selected cell. Double click and
    // Enter are left out because they are wired to removal further down.
    DBGrid2->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                             | QAbstractItemView::SelectedClicked);
    (new QVBoxLayout(gbList))->addWidget(DBGrid2);

    gbBill = new QGroupBox(QStringLiteral("知会厨部（主单信息）"), this);
    gbBill->setObjectName(QStringLiteral("gbBill"));
    auto *form = new QFormLayout(gbBill);
    lblRID = new QLabel(gbBill);
    lblRID->setObjectName(QStringLiteral("lblRID"));
    lblXID = new QLabel(gbBill);
    lblXID->setObjectName(QStringLiteral("lblXID"));
    lblRemark = new QLabel(gbBill);
    lblRemark->setObjectName(QStringLiteral("lblRemark"));
    edtMRemark = new QLineEdit(gbBill);
    edtMRemark->setObjectName(QStringLiteral("edtMRemark"));
    form->addRow(QStringLiteral("房台号"), lblRID);
    form->addRow(QStringLiteral("台卡号"), lblXID);
    form->addRow(QStringLiteral("原单备注"), lblRemark);
    form->addRow(QStringLiteral("新备注"), edtMRemark);

    bsSkinSpeedButton3 = makeButton(this, QStringLiteral("bsSkinSpeedButton3"), QStringLiteral("增加"));
    bsSkinSpeedButton4 = makeButton(this, QStringLiteral("bsSkinSpeedButton4"), QStringLiteral("删除"));
    bsSkinSpeedButton7 = makeButton(this, QStringLiteral("bsSkinSpeedButton7"), QStringLiteral("新单注"));
    bsSkinSpeedButton1 = makeButton(this, QStringLiteral("bsSkinSpeedButton1"), QStringLiteral("取消单注"));
    bsSkinSpeedButton2 = makeButton(this, QStringLiteral("bsSkinSpeedButton2"), QStringLiteral("新品注"));
    bsSkinSpeedButton6 = makeButton(this, QStringLiteral("bsSkinSpeedButton6"), QStringLiteral("取消品注"));
    bsZH = makeButton(this, QStringLiteral("bsZH"), QStringLiteral("发出知会"));
    cbtClose = makeButton(this, QStringLiteral("cbtClose"), QStringLiteral("关闭"));

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(bsSkinSpeedButton3);
    middle->addWidget(bsSkinSpeedButton4);
    middle->addStretch();
    auto *lists = new QHBoxLayout;
    lists->addWidget(gbLines, 3);
    lists->addLayout(middle);
    lists->addWidget(gbList, 2);
    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {bsSkinSpeedButton7, bsSkinSpeedButton1, bsSkinSpeedButton2, bsSkinSpeedButton6})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(bsZH);
    bar->addWidget(cbtClose);
    auto *main = new QVBoxLayout(this);
    main->addWidget(gbBill);
    main->addLayout(lists, 1);
    main->addLayout(bar);

    connect(bsSkinSpeedButton3, &QPushButton::clicked, this, &TFrmBaseGHChuBu::addClick);
    connect(bsSkinSpeedButton4, &QPushButton::clicked, this, &TFrmBaseGHChuBu::removeClick);
    connect(bsSkinSpeedButton7, &QPushButton::clicked, this, &TFrmBaseGHChuBu::billRemarkClick);
    connect(bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmBaseGHChuBu::clearBillRemarkClick);
    connect(bsSkinSpeedButton2, &QPushButton::clicked, this, &TFrmBaseGHChuBu::dishRemarkClick);
    connect(bsSkinSpeedButton6, &QPushButton::clicked, this, &TFrmBaseGHChuBu::clearDishRemarkClick);
    connect(bsZH, &QPushButton::clicked, this, &TFrmBaseGHChuBu::sendClick);
    connect(cbtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { addClick(); });
    // A double click in the remark column is ignored, so trying to edit a remark does not drop the
    // line from the list.
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column != kRemarkColumn)
            removeClick();
    });
    // Keeps m_listed level with the text typed in the grid, so sending needs no pass over the
    // cells. The row test guards the index into m_listed.
    connect(DBGrid2, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == kRemarkColumn && item->row() < m_listed.size())
            m_listed[item->row()].remark = item->text();
    });
    DBGrid1->installEventFilter(new EnterFilter(this, [this] { addClick(); }));
    DBGrid2->installEventFilter(new EnterFilter(this, [this] { removeClick(); }));
}

// BillNo must be set by now, since the load reads it.
void TFrmBaseGHChuBu::FormShow()
{
    TFrmBase::FormShow();
    LoadBill();
}

void TFrmBaseGHChuBu::message(const QString &id)
{
    if (id.isEmpty())
        return;
    if (ModuleDispatcher::showMessage)
        ModuleDispatcher::showMessage(id, false);
    else
        Messenger::current().numbered(id, false);
}

// ---------------------------------------------------------------------------
// Lists

void TFrmBaseGHChuBu::LoadBill()
{
    // Starts over from the stored bill: the picked lines and their remarks are dropped, unlike the
    // reload in sendClick, which carries them across.
    m_data = KitchenNotices::load(m_db, BillNo);
    if (!m_data.ok()) {
        message(m_data.messageId());
        if (!m_data.error.isEmpty())
            Messenger::current().error(m_data.error);
        // Queued, because this can run while the window is still being shown; the rejection takes
        // effect once control is back in the event loop.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    lblRID->setText(m_data.bill.R_ID);
    lblXID->setText(m_data.bill.X_ID);
    lblRemark->setText(m_data.bill.Remark);
    edtMRemark->setText(m_data.bill.MRemark);
    m_listed.clear();
    RebuildNoticeLists();
}

void TFrmBaseGHChuBu::RebuildNoticeLists()
{
    // Lines are matched by id, not by dish, so two lines of the same dish are picked separately. A
    // picked line leaves m_shown and therefore can't be added twice.
    QList<qint64> listedIds;
    for (const Listed &l : std::as_const(m_listed))
        listedIds << l.line.id;
    m_shown.clear();
    for (const NoticeLine &l : std::as_const(m_data.lines))
        if (!listedIds.contains(l.id))
            m_shown << l;

    // Read before the row count changes, since shrinking the grid can move the current row. The
    // old position is then clamped: with 5 rows and row 4 picked, 4 remain and qBound(0, 4, 3)
    // selects row 3; with no current row, -1 becomes 0.
    const int billRow = DBGrid1->currentRow();
    DBGrid1->setRowCount(int(m_shown.size()));
    for (int r = 0; r < m_shown.size(); ++r) {
        const NoticeLine &l = m_shown.at(r);
        const QStringList cells{QString::number(l.No), l.C_ID, l.C_Name, l.Unit, l.JGWay, l.Amount.toPlainString(),
                                l.isPrint ? QStringLiteral("√") : QString(), l.isFinish ? QStringLiteral("√") : QString()};
        for (int c = 0; c < cells.size(); ++c)
            DBGrid1->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    if (!m_shown.isEmpty())
        DBGrid1->setCurrentCell(qBound(0, billRow, int(m_shown.size()) - 1), 2);

    // Setting items emits itemChanged, whose handler writes to m_listed, the very list being drawn
    // here. Blocking the signals keeps the redraw one-way.
    const QSignalBlocker block(DBGrid2);
    const int listRow = DBGrid2->currentRow();
    DBGrid2->setRowCount(int(m_listed.size()));
    for (int r = 0; r < m_listed.size(); ++r) {
        const Listed &l = m_listed.at(r);
        const QStringList cells{QString::number(l.line.No), l.line.C_Name, l.line.Unit, l.line.JGWay, l.remark};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            // Items are editable by default, so the flag is taken off everywhere except in the
            // remark column.
            if (c != kRemarkColumn)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            DBGrid2->setItem(r, c, item);
        }
    }
    if (!m_listed.isEmpty())
        DBGrid2->setCurrentCell(qBound(0, listRow, int(m_listed.size()) - 1), 1);
}

// Row of the current notice line, or -1 when there is none, as with an empty list. The handlers
// that act on a picked line call this before indexing m_listed.
int TFrmBaseGHChuBu::currentListed() const
{
    const int row = DBGrid2->currentRow();
    return row >= 0 && row < m_listed.size() ? row : -1;
}

void TFrmBaseGHChuBu::addClick()
{
    const int row = DBGrid1->currentRow();
    if (row < 0 || row >= m_shown.size()) {
        message(QStringLiteral("1448"));
        return;
    }
    const NoticeLine line = m_shown.at(row);
    // Remarks typed for lines already listed stay as they are.
    m_listed << Listed{line, line.Remark, line.TypeName};
    RebuildNoticeLists();
    // The new line is always last. Its remark cell is made current after the rebuild, which would
    // otherwise restore the earlier row, so the clerk can type the remark right away.
    DBGrid2->setCurrentCell(int(m_listed.size()) - 1, kRemarkColumn);
}

void TFrmBaseGHChuBu::removeClick()
{
    const int row = currentListed();
    if (row < 0) {
        message(QStringLiteral("1448"));
        return;
    }
    m_listed.removeAt(row);
    RebuildNoticeLists();
}

void TFrmBaseGHChuBu::billRemarkClick()
{
    TFrmSelBillRemark dlg(m_db, this);
    dlg.exec();
    if (dlg.Accepted)
        edtMRemark->setText(dlg.Edit1->text());
}

void TFrmBaseGHChuBu::clearBillRemarkClick()
{
    edtMRemark->clear();
}

void TFrmBaseGHChuBu::dishRemarkClick()
{
    const int row = currentListed();
    if (row < 0) {
        message(QStringLiteral("1448"));
        return;
    }
    TFrmBaseMMemo dlg(m_db, this);
    // A line without a positive dish id leaves DishAutId at the dialog's own default.
    if (m_listed.at(row).line.B_ChuPinAut_ID > 0)
        dlg.DishAutId = QString::number(m_listed.at(row).line.B_ChuPinAut_ID);
    dlg.Kind = m_listed.at(row).typeName;
    dlg.exec();
    if (!dlg.Accepted)
        return;
    // The remark is taken over even if the kind was changed in the dialog; the kind itself is not
    // stored, and message 1449 tells the clerk so.
    m_listed[row].remark = dlg.Edit1->text();
    // The kind is the line's as ordered: a gift goes through the follow bill.
    if (dlg.Kind != m_listed.at(row).typeName)
        message(QStringLiteral("1449"));
    RebuildNoticeLists();
}

void TFrmBaseGHChuBu::clearDishRemarkClick()
{
    const int row = currentListed();
    if (row < 0) {
        message(QStringLiteral("1448"));
        return;
    }
    m_listed[row].remark.clear();
    RebuildNoticeLists();
}

// On success the window closes with Sent set. On failure it stays open, and the list is touched
// only if the bill was changed elsewhere in the meantime.
void TFrmBaseGHChuBu::sendClick()
{
    NoticeRequest request;
    request.billId = m_data.bill.id;
    request.billRemark = edtMRemark->text();
    for (const Listed &l : std::as_const(m_listed))
        request.lines << NoticeEntry{l.line.id, l.remark, l.typeName};
    const NoticeResult r = m_svc.send(request);
    if (r.ok()) {
        Sent = true;
        accept();
        return;
    }
    message(r.messageId);
    if (r.status == NoticeResult::Status::DbError && !r.error.isEmpty())
        Messenger::current().error(r.error);
    if (!r.lostRace())
        return;   // the edits stay for another try
    // Another station changed the bill: reload it, keeping the edits of the
    // listed lines that are still on it.
    const QString remark = edtMRemark->text();
    const QList<Listed> listed = m_listed;
    m_data = KitchenNotices::load(m_db, BillNo);
    if (!m_data.ok()) {
        reject();
        return;
    }
    m_listed.clear();
    for (const Listed &l : listed) {
        for (const NoticeLine &line : std::as_const(m_data.lines))
            if (line.id == l.line.id)
                m_listed << Listed{line, l.remark, l.typeName};
    }
    edtMRemark->setText(remark);
    RebuildNoticeLists();
}

#include "moc_FrmKitchenNotice.cpp"
