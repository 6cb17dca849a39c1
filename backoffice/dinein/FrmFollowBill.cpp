/*
 * Shows one open bill with its lines and turns each button or menu entry into a single change. The
 * handlers funnel into change, takeOff or afterMove, which ask for input, call a service or hook
 * and then LoadBill, so header and grid are redrawn from a fresh read and not patched in place.
 * Grid rows and m_data.lines share one index, and currentLine relies on that. TableCode and BillNo
 * must be set before the window is shown, because FormShow loads by them. registerFollowBill hands
 * the openers to the table map.
 */
#include "FrmFollowBill.h"

#include "BillGuard.h"
#include "CanYinPublic.h"
#include "DM.h"
#include "FrmBaseSelChuPin.h"
#include "FrmBaseSelTSMemo.h"
#include "FrmKitchenNotice.h"
#include "InputDialogs.h"
#include "ListGrid.h"
#include "Messenger.h"
#include "Modules.h"
#include "TableMap.h"

#include <QAction>
#include <QBrush>
#include <QColor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;

std::function<bool(QWidget *, const QString &, const QString &)> TFrmBaseMGenDan::moveWholeBill;
std::function<bool(QWidget *, const QString &, const QString &)> TFrmBaseMGenDan::moveLines;

namespace {

// The order must match both the captions given to makeListGrid and the cells list in fillLines, 21
// entries each. A column added in one place has to be added at the same position in the other two.
enum Column {
    ColNo, ColCode, ColName, ColUnit, ColSPrice, ColJPrice, ColAddPrice, ColAmount, ColSong, ColTui, ColFei,
    ColChuPin, ColNoCP, ColType, ColXDate, ColJGWay, ColRemark, ColOperator, ColPrint, ColTaoCan, ColRemark1
};

QString amountText(Money m)
{
    return m.toPlainString();
}

QString flagText(bool on)
{
    return on ? QStringLiteral("√") : QString();
}

} // namespace

// Only builds the widgets; the bill is read later, in FormShow, once the caller has set TableCode
// and BillNo. The database, clock and options are kept as references, so they must outlive the
// window.
TFrmBaseMGenDan::TFrmBaseMGenDan(Db &db, const Clock &clock, const Options &options, const QString &operatorName,
                                 QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock), m_options(options), m_operator(operatorName),
      m_svc(db, clock, operatorName)
{
    buildUi();
}

bool TFrmBaseMGenDan::openFollowBill(QWidget *parent, const QString &tableCode, const QString &billNo)
{
    // Without the program's globals there is no connection or operator to work with, so the call
    // ends without a message.
    if (!golPub || !DM)
        return false;
    const int mask = golPub->GetRightsMask(RightsTag);
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Add, mask, true))
        return false;
    // This first read only decides whether to open: a bill that cannot be loaded gives its message
    // and no window is created. The data is dropped afterwards, as LoadBill reads the bill again
    // on show.
    const FollowBillData d = FollowBill::load(DM->DBCon, billNo, tableCode);
    if (!d.ok()) {
        message(d.messageId());
        return false;
    }
    // The parent also owns the window and could destroy it while exec runs its event loop. The
    // QPointer then turns null and the delete below does nothing instead of freeing it twice.
    QPointer<TFrmBaseMGenDan> w =
        new TFrmBaseMGenDan(DM->DBCon, golPub->clock(), *golPub, golPub->OperatorName, parent);
    w->RightsMask = mask;
    // These fields have to be filled before exec, since showing the window loads the bill by them.
    w->Tag = RightsTag;
    w->TableCode = tableCode;
    w->BillNo = billNo;
    w->exec();
    delete w;
    return true;
}

void TFrmBaseMGenDan::buildUi()
{
    setObjectName(QStringLiteral("FrmBaseMGenDan"));
    setWindowTitle(QStringLiteral("跟单"));
    resize(1000, 640);

    gbHeader = new QGroupBox(QStringLiteral("开台信息"), this);
    gbHeader->setObjectName(QStringLiteral("gbHeader"));
    auto *grid = new QGridLayout(gbHeader);
    int cell = 0;
    // Adds a caption and value pair, five pairs to a row, and returns the value label. For cell 7
    // the row is 7 / 5 = 1, the caption goes to column 4 and the value to column 5. The order of
    // the calls below therefore fixes the layout.
    auto field = [&](const QString &name, const QString &caption) {
        auto *value = new QLabel(gbHeader);
        value->setObjectName(name);
        value->setMinimumWidth(90);
        grid->addWidget(new QLabel(caption, gbHeader), cell / 5, (cell % 5) * 2);
        grid->addWidget(value, cell / 5, (cell % 5) * 2 + 1);
        ++cell;
        return value;
    };
    lblRID = field(QStringLiteral("lblRID"), QStringLiteral("房台号"));
    lblXDate = field(QStringLiteral("lblXDate"), QStringLiteral("开台时间"));
    lblBNo = field(QStringLiteral("lblBNo"), QStringLiteral("单号"));
    lblMode = field(QStringLiteral("lblMode"), QStringLiteral("消费方式"));
    lblXID = field(QStringLiteral("lblXID"), QStringLiteral("台卡号"));
    lblXFTotal = field(QStringLiteral("lblXFTotal"), QStringLiteral("消费金额"));
    lblZDXFMoney = field(QStringLiteral("lblZDXFMoney"), QStringLiteral("最低消费"));
    lblRoomTotal = field(QStringLiteral("lblRoomTotal"), QStringLiteral("房    费"));
    lblPay = field(QStringLiteral("lblPay"), QStringLiteral("订    金"));
    lblMNum = field(QStringLiteral("lblMNum"), QStringLiteral("人数"));
    lblServerMoney = field(QStringLiteral("lblServerMoney"), QStringLiteral("服 务 费"));
    lblTeaMoney = field(QStringLiteral("lblTeaMoney"), QStringLiteral("茶 位 费"));
    lblJGMoney = field(QStringLiteral("lblJGMoney"), QStringLiteral("加 工 费"));
    lblTotal = field(QStringLiteral("lblTotal"), QStringLiteral("应收金额"));

    gbLines = new QGroupBox(QStringLiteral("点单内容"), this);
    gbLines->setObjectName(QStringLiteral("gbLines"));
    DBGrid1 = makeListGrid(gbLines, QStringLiteral("DBGrid1"),
                           {QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("出品名称"),
                            QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("加工费"),
                            QStringLiteral("另加"), QStringLiteral("下单"), QStringLiteral("送"), QStringLiteral("退"),
                            QStringLiteral("废"), QStringLiteral("出品"), QStringLiteral("未出"),
                            QStringLiteral("类别"), QStringLiteral("下单时间"), QStringLiteral("原品注"),
                            QStringLiteral("新品注"), QStringLiteral("下单人"), QStringLiteral("厨打"),
                            QStringLiteral("套餐"), QStringLiteral("备注")});
    (new QVBoxLayout(gbLines))->addWidget(DBGrid1);

    sbtPotMenu = makeButton(this, QStringLiteral("sbtPotMenu"), QStringLiteral("加单"));
    sbtOpenRoom = makeButton(this, QStringLiteral("sbtOpenRoom"), QStringLiteral("改卡号"));
    sbtSelRoom = makeButton(this, QStringLiteral("sbtSelRoom"), QStringLiteral("人数"));
    sbtPay = makeButton(this, QStringLiteral("sbtPay"), QStringLiteral("改数量"));
    bsSkinSpeedButton1 = makeButton(this, QStringLiteral("bsSkinSpeedButton1"), QStringLiteral("赠菜"));
    bsSkinSpeedButton2 = makeButton(this, QStringLiteral("bsSkinSpeedButton2"), QStringLiteral("退菜"));
    bsSkinSpeedButton3 = makeButton(this, QStringLiteral("bsSkinSpeedButton3"), QStringLiteral("作废"));
    bsSkinSpeedButton4 = makeButton(this, QStringLiteral("bsSkinSpeedButton4"), QStringLiteral("知会厨部"));
    sbtCFPrint = makeButton(this, QStringLiteral("sbtCFPrint"), QStringLiteral("安排厨打"));
    bsSkinMenuSpeedButton1 = makeButton(this, QStringLiteral("bsSkinMenuSpeedButton1"), QStringLiteral("改价"));
    bsSkinMenuSpeedButton2 = makeButton(this, QStringLiteral("bsSkinMenuSpeedButton2"), QStringLiteral("转台"));
    bsSkinSpeedButton5 = makeButton(this, QStringLiteral("bsSkinSpeedButton5"), QStringLiteral("关闭"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("改单价"));
    N1->setObjectName(QStringLiteral("N1"));
    N3 = PopupMenu1->addAction(QStringLiteral("另加价"));
    N3->setObjectName(QStringLiteral("N3"));
    // The button opens its menu, so the work is connected to the menu's actions and not to the
    // button's click.
    bsSkinMenuSpeedButton1->setMenu(PopupMenu1);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    MenuItem1 = PopupMenu2->addAction(QStringLiteral("整台移"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem3 = PopupMenu2->addAction(QStringLiteral("单品移"));
    MenuItem3->setObjectName(QStringLiteral("MenuItem3"));
    bsSkinMenuSpeedButton2->setMenu(PopupMenu2);

    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {sbtPotMenu, sbtOpenRoom, sbtSelRoom, sbtPay, bsSkinSpeedButton1, bsSkinSpeedButton2,
                           bsSkinSpeedButton3, bsSkinSpeedButton4, sbtCFPrint, bsSkinMenuSpeedButton1,
                           bsSkinMenuSpeedButton2, bsSkinSpeedButton5})
        bar->addWidget(b);
    bar->addStretch();
    auto *main = new QVBoxLayout(this);
    main->addLayout(bar);
    main->addWidget(gbHeader);
    main->addWidget(gbLines, 1);

    connect(sbtPotMenu, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtPotMenuClick);
    connect(sbtOpenRoom, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtOpenRoomClick);
    connect(sbtSelRoom, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtSelRoomClick);
    connect(sbtPay, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtPayClick);
    connect(bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmBaseMGenDan::giftClick);
    connect(bsSkinSpeedButton2, &QPushButton::clicked, this, &TFrmBaseMGenDan::returnClick);
    connect(bsSkinSpeedButton3, &QPushButton::clicked, this, &TFrmBaseMGenDan::voidClick);
    connect(bsSkinSpeedButton4, &QPushButton::clicked, this, &TFrmBaseMGenDan::bsSkinSpeedButton4Click);
    connect(sbtCFPrint, &QPushButton::clicked, this, &TFrmBaseMGenDan::sbtCFPrintClick);
    connect(bsSkinSpeedButton5, &QPushButton::clicked, this, &QDialog::reject);
    connect(N1, &QAction::triggered, this, &TFrmBaseMGenDan::N1Click);
    connect(N3, &QAction::triggered, this, &TFrmBaseMGenDan::N3Click);
    connect(MenuItem1, &QAction::triggered, this, &TFrmBaseMGenDan::MenuItem1Click);
    connect(MenuItem3, &QAction::triggered, this, &TFrmBaseMGenDan::MenuItem3Click);
    // The release button depends on the line under the cursor, so it is worked out again whenever
    // the current cell moves.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this] { updateReleaseButton(); });
}

void TFrmBaseMGenDan::FormShow()
{
    TFrmBase::FormShow();
    LoadBill();
}

// ---------------------------------------------------------------------------
// Loading

void TFrmBaseMGenDan::LoadBill()
{
    // Remembered before the refill so the cursor can stay near where the user was. It is a
    // position, not a line id: if lines were added or dropped above it, another dish may become
    // current.
    const int row = DBGrid1->currentRow();
    // Replaces the lines that currentLine points into, so a pointer obtained before this call must
    // not be used after it.
    m_data = FollowBill::load(m_db, BillNo, TableCode);
    if (!m_data.ok()) {
        // Missing, closed elsewhere or unreadable: nothing more can be done here.
        message(m_data.messageId());
        if (m_data.status == FollowBillData::Status::DbError && !m_data.error.isEmpty())
            Messenger::current().error(m_data.error);
        // Queued: the window may still be on its way up.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    fillHeader();
    fillLines();
    // Clamps the old row to the new list. Row 5 with 3 lines left becomes 2, and no current row
    // (-1) becomes 0. With no lines the result is -1, which selectLine ignores.
    selectLine(qMin(qMax(row, 0), int(m_data.lines.size()) - 1));
    updateReleaseButton();
}

void TFrmBaseMGenDan::fillHeader()
{
    const FollowHeader &h = m_data.bill;
    lblRID->setText(h.R_ID);
    lblXDate->setText(h.X_Date.toString(QStringLiteral("yy-MM HH:mm")));
    lblBNo->setText(h.BNo);
    lblMode->setText(m_data.modeName);
    lblXID->setText(h.X_ID);
    lblMNum->setText(QString::number(h.MNum));
    lblXFTotal->setText(h.XFTotal.toString());
    lblZDXFMoney->setText(h.ZDXFMoney.toString());
    lblRoomTotal->setText(h.RoomTotal.toString());
    lblPay->setText(h.Pay.toString());
    lblServerMoney->setText(h.ServerMoney.toString());
    lblTeaMoney->setText(h.TeaMoney.toString());
    lblJGMoney->setText(h.JGMoney.toString());
    lblTotal->setText(h.Total.toString());
}

void TFrmBaseMGenDan::fillLines()
{
    // Changing the row count can move the current cell while the grid is half filled. Blocking the
    // signal keeps the release button from being updated in between; LoadBill does it once at the
    // end.
    const QSignalBlocker block(DBGrid1);
    DBGrid1->setRowCount(int(m_data.lines.size()));
    const QColor grey(91, 91, 91);
    for (int r = 0; r < m_data.lines.size(); ++r) {
        const FollowLine &l = m_data.lines.at(r);
        const QStringList cells{
            QString::number(l.No), l.C_ID, l.C_Name, l.Unit, l.SPrice.toString(), l.JPrice.toString(),
            l.AddPrice.toString(), amountText(l.Amount), amountText(l.SongAmount), amountText(l.TuiAmount),
            amountText(l.FeiAmount), amountText(l.ChuPinAmount), amountText(l.NoCPAmount), l.TypeName,
            l.XDate.toString(QStringLiteral("HH:mm")), l.JGWay, l.Remark, l.Operator, flagText(l.isPrint),
            flagText(l.isTaoCan), l.Remark1};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            // The two greys are independent: the background follows B_TaoCanAut_ID and the text
            // colour follows isTaoCan, so a line can show either, both or neither.
            if (l.B_TaoCanAut_ID != 0)
                item->setBackground(QBrush(QColor(192, 192, 192)));
            item->setForeground(QBrush(l.isTaoCan ? grey : QColor(Qt::black)));
            // The table takes ownership of the item and deletes the one that was in the cell, so a
            // refill does not leak.
            DBGrid1->setItem(r, c, item);
        }
    }
}

// Maps the grid's current row straight to m_data.lines, so the grid must not be sorted or filtered
// on its own. The pointer is valid only until the next LoadBill.
const FollowLine *TFrmBaseMGenDan::currentLine() const
{
    const int row = DBGrid1->currentRow();
    if (row < 0 || row >= m_data.lines.size())
        return nullptr;
    return &m_data.lines.at(row);
}

void TFrmBaseMGenDan::selectLine(int row)
{
    if (row >= 0 && row < DBGrid1->rowCount())
        DBGrid1->setCurrentCell(row, ColName);
    // Called explicitly because no signal comes when the cell was already current, or when the row
    // is out of range and nothing is selected.
    updateReleaseButton();
}

void TFrmBaseMGenDan::updateReleaseButton()
{
    const FollowLine *l = currentLine();
    // Hidden when there is no current line or when the line already has isPrint set.
    sbtCFPrint->setVisible(l && !l->isPrint);
}

// ---------------------------------------------------------------------------
// Messages

bool TFrmBaseMGenDan::message(const QString &id)
{
    // An empty id means there is nothing to tell. The function is static because openFollowBill
    // needs it before a window exists.
    if (id.isEmpty())
        return false;
    // An installed message hook takes precedence and its answer is passed on; the plain messenger
    // is the fallback and counts as false.
    if (ModuleDispatcher::showMessage)
        return ModuleDispatcher::showMessage(id, false);
    Messenger::current().numbered(id, false);
    return false;
}

void TFrmBaseMGenDan::refusal(const QString &messageId, const QString &error, bool lostRace)
{
    message(messageId);
    // For this id the service's error text is shown as a second message, since the numbered one
    // does not include it.
    if (messageId == QLatin1String("1037") && !error.isEmpty())
        Messenger::current().error(error);
    // Comes after the messages, so the user reads why the change was refused before the lines on
    // screen are replaced.
    if (lostRace)
        LoadBill();
}

// ---------------------------------------------------------------------------
// Changes

void TFrmBaseMGenDan::change(FollowOp op, const QString &prompt, const QString &initial)
{
    // Guests and card number belong to the bill; every other operation needs a current line. The
    // checks below depend on this: UnitPrice counts as a line operation, so line is not null when
    // isPrice is read.
    const bool lineOp = op != FollowOp::Guests && op != FollowOp::CardNo;
    const FollowLine *line = currentLine();
    if (lineOp && !line) {
        message(QStringLiteral("1448"));
        return;
    }
    if (op == FollowOp::UnitPrice && !line->isPrice) {
        message(QStringLiteral("1440"));
        return;
    }
    // The id is copied out before the dialog opens, so nothing after it relies on the pointer into
    // m_data. Bill operations pass 0.
    const qint64 lineId = lineOp ? line->id : 0;
    QString entry;
    // Release has no value to ask for and goes to the service with an empty entry. For the others
    // an empty entry ends the change without a message. The "0" passed as the maximum means no
    // upper limit.
    if (op != FollowOp::Release) {
        entry = InputDialogs::InputText(prompt, initial, QStringLiteral("0"), this);
        if (entry.isEmpty())
            return;
    }
    // The text is passed on as typed, so judging it is left to the service. Done reloads,
    // Unchanged does nothing at all, and any other status is reported through refusal.
    const FollowResult r = m_svc.apply({op, m_data.bill.id, lineId, entry});
    if (r.status == FollowResult::Status::Done)
        LoadBill();
    else if (r.status != FollowResult::Status::Unchanged)
        refusal(r.messageId, r.error, r.lostRace());
}

void TFrmBaseMGenDan::sbtOpenRoomClick()
{
    change(FollowOp::CardNo, QStringLiteral("改卡号"), m_data.bill.X_ID);
}

void TFrmBaseMGenDan::sbtSelRoomClick()
{
    change(FollowOp::Guests, QStringLiteral("修改人数"), QString::number(m_data.bill.MNum));
}

void TFrmBaseMGenDan::sbtPayClick()
{
    // With no current line the initial text is left empty; change then gives the message, so the
    // handler does not check for itself. The two price handlers work the same way.
    const FollowLine *l = currentLine();
    change(FollowOp::Quantity, QStringLiteral("改数量"), l ? l->Amount.toPlainString() : QString());
}

void TFrmBaseMGenDan::N1Click()
{
    const FollowLine *l = currentLine();
    change(FollowOp::UnitPrice, QStringLiteral("改单价"), l ? l->SPrice.toPlainString() : QString());
}

void TFrmBaseMGenDan::N3Click()
{
    const FollowLine *l = currentLine();
    change(FollowOp::Surcharge, QStringLiteral("另加价"), l ? l->AddPrice.toPlainString() : QString());
}

void TFrmBaseMGenDan::sbtCFPrintClick()
{
    change(FollowOp::Release, QString(), QString());
}

void TFrmBaseMGenDan::giftClick()
{
    takeOff(TakeOffKind::Gift);
}

void TFrmBaseMGenDan::returnClick()
{
    takeOff(TakeOffKind::Return);
}

void TFrmBaseMGenDan::voidClick()
{
    takeOff(TakeOffKind::Void);
}

// Common path for gift, return and void: find what may still be taken off, get a reason, ask for
// the quantity, then apply. Leaving at any step before Apply writes nothing.
void TFrmBaseMGenDan::takeOff(TakeOffKind kind)
{
    const FollowLine *line = currentLine();
    if (!line) {
        message(QStringLiteral("1448"));
        return;
    }
    // The id, the maximum and the current quantity are all copied before the dialogs run, so line
    // is not touched after them.
    const qint64 lineId = line->id;
    const Money maximum = LineTakeOff::maximum(line->Amount, line->SongAmount, line->TuiAmount, line->FeiAmount, kind);
    // The input dialog reads a maximum of "0" as none: a line with nothing left
    // to take off is refused here instead.
    if (maximum.sign() <= 0) {
        message(QStringLiteral("1447"));
        return;
    }
    // The quantity already recorded for this kind, offered as the starting text of the input.
    const Money current = kind == TakeOffKind::Gift ? line->SongAmount
        : kind == TakeOffKind::Return               ? line->TuiAmount
                                                    : line->FeiAmount;
    // No value means the step was not granted and ends the operation. An empty string is still a
    // value and goes on as the reason.
    const std::optional<QString> reason = TFrmBaseSelTSMemo::Authorise(int(kind), this);
    if (!reason)
        return;
    // Indexed by the number of the kind, so the order must follow the TakeOffKind values: gift,
    // return, void.
    static const QString prompts[] = {QStringLiteral("赠送数量"), QStringLiteral("退菜数量"), QStringLiteral("作废数量")};
    const QString entry = InputDialogs::InputText(prompts[int(kind)], current.toPlainString(),
                                                  maximum.toPlainString(), this);
    if (entry.isEmpty())
        return;
    // Unlike change, the text is parsed here because the request carries a Money. Surrounding
    // spaces are dropped first, so " 2 " is read as "2".
    const std::optional<Money> quantity = Money::parse(entry.trimmed());
    if (!quantity) {
        message(QStringLiteral("1441"));
        return;
    }
    TakeOffRequest request;
    request.billId = m_data.bill.id;
    request.lineId = lineId;
    request.kind = kind;
    request.quantity = *quantity;
    request.reason = *reason;
    request.operatorName = m_operator;
    const TakeOffResult r = LineTakeOff::Apply(m_db, m_clock, m_options, request);
    if (r.status == TakeOffResult::Status::Done)
        LoadBill();
    else if (r.status != TakeOffResult::Status::Unchanged)
        refusal(r.messageId, r.error, GuardedBill::isLostRace(r.messageId));
}

// ---------------------------------------------------------------------------
// Other windows

void TFrmBaseMGenDan::sbtPotMenuClick()
{
    // Reloads only if order entry reports true, so backing out of it costs no query and leaves the
    // cursor alone.
    if (TFrmBaseSelChuPin::openOrderEntry(this, int(m_data.bill.id), TableCode, BillNo))
        LoadBill();
}

void TFrmBaseMGenDan::bsSkinSpeedButton4Click()
{
    TFrmBaseGHChuBu f(m_db, m_clock, m_options, m_operator, this);
    f.TableCode = TableCode;
    f.BillNo = BillNo;
    f.exec();
    // Sent is read after exec, while the dialog still exists on the stack; without a sent notice
    // the bill is left as loaded.
    if (f.Sent)
        LoadBill();
}

// Runs a move hook and then finds out where the bill ended up. The hook's own answer is not used:
// the bill is read again either way, and that read decides whether the window stays open.
void TFrmBaseMGenDan::afterMove(const std::function<bool(QWidget *, const QString &, const QString &)> &hook,
                                const QString &caption)
{
    // Calling an empty std::function would throw, so an unset hook is answered with the
    // not-available text.
    if (!hook) {
        Messenger::current().info(ModuleDispatcher::notAvailableText(caption));
        return;
    }
    hook(this, TableCode, BillNo);
    // The bill may now stand on another table, or have been merged away.
    const FollowBillData d = FollowBill::load(m_db, BillNo, TableCode);
    // A bill that can no longer be loaded, or that has no lines left, closes the window quietly,
    // without the message LoadBill would give.
    if (!d.ok() || d.lines.isEmpty()) {
        accept();
        return;
    }
    // Taken over before reloading, because LoadBill, order entry and the kitchen notice all pass
    // TableCode on. After a move from table A1 to B2 they would otherwise still name A1.
    TableCode = d.bill.R_ID;
    LoadBill();
}

void TFrmBaseMGenDan::MenuItem1Click()
{
    afterMove(moveWholeBill, QStringLiteral("整台移"));
}

void TFrmBaseMGenDan::MenuItem3Click()
{
    afterMove(moveLines, QStringLiteral("单品移"));
}

// ---------------------------------------------------------------------------

namespace zq::dinein {

// Fills the table map's hooks, so it must run before the map tries to open either window.
void registerFollowBill()
{
    // The window is modal, so the refresh runs after it has closed and the map shows the changes
    // made in it. It also runs when opening was refused.
    TFrmBaseRoomPos::openFollowBill = [](QWidget *parent, const QString &tableCode, const QString &billNo) {
        TFrmBaseMGenDan::openFollowBill(parent, tableCode, billNo);
        TFrmBaseRoomPos::refreshIfOpen();
    };
    TFrmBaseRoomPos::openKitchenNotice = [](QWidget *parent, const QString &tableCode, const QString &billNo) {
        TFrmBaseGHChuBu::openKitchenNotice(parent, tableCode, billNo);
    };
}

} // namespace zq::dinein

#include "moc_FrmFollowBill.cpp"
