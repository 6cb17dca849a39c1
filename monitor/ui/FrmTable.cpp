/*
 * Draws one bill window and turns its row commands into completed dishes. The board holds the bill
 * and its lines; this class keeps only a drawn copy, so a change goes to the database first, then
 * LoadBill has the board read again and FillBillList redraws. RunWindowCommand parses the text and
 * calls CompleteDish, which asks for a cook at a kitchen station or, where needed, a quantity at a
 * floor station. Selections, emptied windows and load errors leave as signals, while completion
 * results appear in message boxes.
 */
#include "FrmTable.h"

#include "FrmBaseSelCS.h"
#include "FrmInput.h"
#include "KitchenSlip.h"
#include "Messenger.h"
#include "MonitorBoard.h"
#include "MonitorCommand.h"
#include "MonitorCompletion.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

using zq::core::Messenger;
using namespace zq::monitor;

namespace zq::cookboard {

namespace {

// The order must match the header labels in the constructor and the cells built in FillBillList,
// which are placed by position.
enum Column { ColId, ColNo, ColName, ColQuantity, ColFifth };

// Row-click filter: the window becomes the target before the click selects a row,
// so the row's message reaches the message line.
class PressWatch : public QObject {
public:
    PressWatch(QObject *parent, std::function<void()> onPress) : QObject(parent), m_onPress(std::move(onPress)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            m_onPress();
        // False passes the press on; with true the list would never see the click and no row would
        // be selected.
        return false;
    }

private:
    std::function<void()> m_onPress;
};

} // namespace

// The board, database and clock are held by reference and must outlive the window.
TFrmTable::TFrmTable(int number, MonitorBoard &board, zq::Db &db, const zq::Clock &clock, const QString &appDir,
                     QWidget *parent)
    : QFrame(parent), Number(number), m_board(board), m_db(db), m_clock(clock), m_appDir(appDir)
{
    setObjectName(QStringLiteral("FrmTable%1").arg(number));
    setFrameShape(QFrame::Box);
    setLineWidth(3);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(2);
    auto *header = new QHBoxLayout;
    header->setSpacing(16);
    lblCaption = new QLabel(QString::number(number), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setAlignment(Qt::AlignCenter);
    lblCaption->setFixedWidth(28);
    lblTable = new QLabel(this);
    lblTable->setObjectName(QStringLiteral("lblTable"));
    lblBill = new QLabel(this);
    lblBill->setObjectName(QStringLiteral("lblBill"));
    lblRemark = new QLabel(this);
    lblRemark->setObjectName(QStringLiteral("lblRemark"));
    QFont big = lblTable->font();
    big.setPixelSize(16);
    big.setBold(true);
    for (QLabel *l : {lblCaption, lblTable, lblBill, lblRemark})
        l->setFont(big);
    header->addWidget(lblCaption);
    header->addWidget(lblTable);
    header->addWidget(lblBill);
    header->addWidget(lblRemark, 1);
    top->addLayout(header);

    ListView1 = new QTableWidget(0, 5, this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    // Read once for the heading of the fifth column; FillBillList asks the board's station for the
    // matching cell text.
    const bool kitchen = m_board.settings().isKitchen();
    ListView1->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("序"), QStringLiteral("出品名称"),
                                          QStringLiteral("数量"),
                                          kitchen ? QStringLiteral("品注,制法") : QStringLiteral("下单时间")});
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->verticalHeader()->hide();
    // Hidden but still filled. Completions take the line's ID from the board's view, not from this
    // cell.
    ListView1->setColumnHidden(ColId, true);
    // The fifth column takes what the first four (310) leave.
    ListView1->setColumnWidth(ColNo, 40);
    ListView1->setColumnWidth(ColName, 170);
    ListView1->setColumnWidth(ColQuantity, 100);
    ListView1->horizontalHeader()->setStretchLastSection(true);
    QFont listFont = ListView1->font();
    listFont.setPixelSize(18);
    ListView1->setFont(listFont);
    top->addWidget(ListView1, 1);

    // A scroll area gets its mouse presses on the viewport, so a filter on the table itself would
    // miss them. The filter is a child of this window and is deleted with it.
    ListView1->viewport()->installEventFilter(new PressWatch(this, [this] { emit activated(Number); }));
    connect(ListView1, &QTableWidget::itemSelectionChanged, this, &TFrmTable::onCurrentRowChanged);
    drawSkin();
}

// Asks the board, so it can already differ from m_drawn, the bill last drawn.
qint64 TFrmTable::billId() const
{
    return m_board.billOf(Number);
}

int TFrmTable::rowCount() const
{
    return ListView1->rowCount();
}

// Turns Qt's row index into the number staff see: index 1 is row 2, and 0 is free to mean no
// selection.
int TFrmTable::selectedRow() const
{
    const QList<QTableWidgetItem *> items = ListView1->selectedItems();
    return items.isEmpty() ? 0 : items.first()->row() + 1;
}

void TFrmTable::setHighlighted(bool on)
{
    m_highlighted = on;
    drawSkin();
}

// Compares bill numbers only. Changed lines within the same bill go unnoticed here and need
// LoadBill.
void TFrmTable::redrawIfChanged()
{
    if (billId() != m_drawn)
        FillBillList();
}

void TFrmTable::drawSkin()
{
    // Black lists; the target window stands out with a yellow frame and caption.
    // Only the window's own children: the dialogs it opens (the cook picker, the
    // quantity pad) keep their light look and would get white text on it.
    const QString frame = m_highlighted ? QStringLiteral("#f0c000") : QStringLiteral("#606060");
    // Style sheets write the "::" of a namespace as "--", so a renamed class or namespace needs
    // new selectors. The ">" limits the rules to direct children, and both %1 take the frame
    // colour.
    setStyleSheet(QStringLiteral("zq--cookboard--TFrmTable { border: 3px solid %1; background: #202020; }"
                                 "zq--cookboard--TFrmTable > QLabel { color: white; }"
                                 "zq--cookboard--TFrmTable > QLabel#lblCaption { background: %1; color: black; }"
                                 "zq--cookboard--TFrmTable > QTableWidget { background: black; color: white;"
                                 " gridline-color: #404040; selection-background-color: #2060c0; selection-color: white; }")
                      .arg(frame));
}

// A row outside 1 to rowCount() clears the selection as 0 does. The current item is dropped too,
// so no focus cell remains on the old row.
void TFrmTable::selectRow(int row)
{
    if (row <= 0 || row > rowCount()) {
        ListView1->clearSelection();
        ListView1->setCurrentItem(nullptr);
        return;
    }
    ListView1->selectRow(row - 1);
}

// Ignores the selection changes that a redraw causes, since the rows and the view do not match at
// that moment. A cleared selection gives row 0 and sends nothing.
void TFrmTable::onCurrentRowChanged()
{
    if (m_filling)
        return;
    const int row = selectedRow();
    if (row > 0)
        emit rowSelected(Number, row, m_board.window(Number).rowMessage(row, m_board.station()));
}

// Draws after a failed load as well, so the list agrees with whatever the board then holds.
void TFrmTable::LoadBill()
{
    const WindowLoad load = m_board.loadWindow(Number);
    if (!load.ok)
        emit failed(load.error);
    FillBillList();
}

void TFrmTable::FillBillList()
{
    // Held until the rows are complete; each way out of this method must reset it, or later
    // selections would send no message.
    m_filling = true;
    ListView1->clearSelection();
    ListView1->setRowCount(0);
    const BillView &view = m_board.window(Number);
    m_drawn = view.billId;
    if (view.isEmpty()) {
        lblTable->clear();
        lblBill->clear();
        lblRemark->clear();
        // Released before the signal, so that a slot which selects a row or redraws finds the
        // window in its normal state.
        m_filling = false;
        emit emptied(Number);
        return;
    }
    lblTable->setText(QStringLiteral("台号：") + view.tableCode);
    lblBill->setText(QStringLiteral("单号：") + view.billNo);
    lblRemark->setText(QStringLiteral("单注：") + view.remark);
    // The rows must exist before setItem can place cells in them. The table owns the items and
    // frees them at the next setRowCount(0).
    ListView1->setRowCount(view.lines.size());
    for (int i = 0; i < view.lines.size(); ++i) {
        const BillLine &line = view.lines.at(i);
        const QStringList cells{QString::number(line.lineId), QString::number(i + 1), line.dishName,
                                line.quantity.toPlainString(), line.fifthColumn(m_board.station())};
        for (int c = 0; c < cells.size(); ++c)
            ListView1->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
    m_filling = false;
}

void TFrmTable::RunWindowCommand(QLineEdit *box)
{
    const QString text = box->text();
    // Emptied after the text is copied and before any dialog opens, so the box is clear for every
    // command, even one that does nothing.
    box->clear();
    const WindowCommand command = parseWindowCommand(text, rowCount(), m_board.station());
    switch (command.kind) {
    case WindowCommand::Kind::Nothing:
        return;
    case WindowCommand::Kind::SelectRow:
        selectRow(command.row);
        return;
    case WindowCommand::Kind::ClearSelection:
        selectRow(0);
        return;
    case WindowCommand::Kind::CompleteRow: {
        selectRow(command.row);
        const BillView &view = m_board.window(Number);
        // Keeps at() within the view, whose line count may differ from the rows drawn.
        if (command.row > view.lines.size())
            return;
        // Reloads after NothingDone too, because another station may have served the dish
        // meanwhile. After a failure the list stays as it is.
        if (CompleteDish(view.lines.at(command.row - 1).lineId) != Done::Failed)
            LoadBill();
        return;
    }
    case WindowCommand::Kind::CompleteAll:
        // Takes the first line each time, as every reload drops what is finished. With 鱼 3 and 汤
        // 1, entering 2 on the pad leaves 鱼 1 in front; the next pass serves it without the pad
        // and then reaches 汤.
        while (rowCount() > 0 && billId() >= 0) {
            const Done done = CompleteDish(m_board.window(Number).lines.first().lineId);
            if (done != Done::Failed)
                LoadBill();   // also after a lost race: the window shows what is left
            // A closed dialog or a lost race ends the run; going on could ask for the same dish
            // again without end.
            if (done != Done::Completed)
                return;
        }
        return;
    }
}

// Checks the line, asks staff what the station kind needs, writes the completion and reports it.
// Nothing is written when the picker or pad is closed without a choice, and the caller is the one
// to reload the window.
TFrmTable::Done TFrmTable::CompleteDish(qint64 lineId)
{
    // The dialogs below can stay open for a while, so this result may be out of date by the time
    // of the write. The completion's own outcome decides what is returned.
    const DishCheck check = checkDish(m_db, lineId);
    if (!check.found()) {
        Messenger::current().error(check.message);
        return Done::Failed;
    }
    Completion done;
    if (m_board.settings().isKitchen()) {
        TFrmBaseSelCS picker(this);
        picker.setHeading(check.dishName);
        picker.exec();
        if (!picker.Chosen)
            return Done::NothingDone;
        done = confirmDish(m_db, lineId, picker.ChosenName);
    } else {
        // Starts as all that is left, so a dish that needs no pad goes out whole; the pad can only
        // replace it with a confirmed value.
        zq::Money quantity = check.left;
        if (check.needsPad()) {
            TFrmInput pad(this);
            // The pad refuses more than this: with 3 left, 4 is turned down and the pad stays
            // open.
            pad.Maximum = check.left;
            pad.exec();
            if (!pad.Confirmed)
                return Done::NothingDone;
            quantity = pad.Value;
        }
        done = serveDish(m_db, m_clock, check.billId, lineId, quantity);
    }
    // A message can come with any outcome. Only a failure is shown as an error; a dish already
    // served elsewhere is plain information.
    if (!done.message.isEmpty()) {
        if (done.outcome == Completion::Outcome::Failed)
            Messenger::current().error(done.message);
        else
            Messenger::current().info(done.message);
    }
    // Printed after the completion is written. A slip that fails shows its own message and does
    // not change the result, so the dish stays completed.
    if (done.printSlip)
        PrintKitchenSlip(lineId);
    switch (done.outcome) {
    case Completion::Outcome::Completed:
        return Done::Completed;
    case Completion::Outcome::NothingDone:
        return Done::NothingDone;
    case Completion::Outcome::Failed:
        break;
    }
    return Done::Failed;
}

void TFrmTable::PrintKitchenSlip(qint64 lineId)
{
    const SlipResult slip = printKitchenSlip(m_db, m_appDir, m_board.settings(), lineId);
    if (!slip.message.isEmpty())
        Messenger::current().error(slip.message);
}

} // namespace zq::cookboard

#include "moc_FrmTable.cpp"
