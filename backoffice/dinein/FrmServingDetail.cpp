// The serving detail of one bill (TFrmBaseDLChuanCaiMX).
#include "FrmServing.h"

#include "InputDialogs.h"
#include "Messages.h"
#include "Messenger.h"

#include <QBrush>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using zq::Money;
using zq::core::Messenger;
using zq::dinein::ServeItem;
using zq::dinein::ServeResult;
using zq::dinein::Serving;
using zq::dinein::ServingLine;
using zq::dinein::showServingMessage;

namespace {

// The number of captions fixes the number of columns, so the texts given to setRow must come in
// caption order. With single row selection and no editing, currentRow is the picked line.
QTableWidget *makeGrid(QWidget *parent, const QString &name, const QStringList &captions)
{
    auto *g = new QTableWidget(0, int(captions.size()), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(captions);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    return g;
}

// The row must already exist, so setRowCount comes first. The table owns the items and deletes the
// old one when setItem replaces it. The default redColumn of -1 matches no column.
void setRow(QTableWidget *g, int row, const QStringList &texts, int redColumn = -1)
{
    for (int c = 0; c < texts.size(); ++c) {
        auto *item = new QTableWidgetItem(texts.at(c));
        if (c == redColumn)
            item->setForeground(QBrush(Qt::red));
        g->setItem(row, c, item);
    }
}

} // namespace

TFrmBaseDLChuanCaiMX::TFrmBaseDLChuanCaiMX(zq::Db &db, const zq::Clock &clock, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock)
{
    setObjectName(QStringLiteral("FrmBaseDLChuanCaiMX"));
    setWindowTitle(QStringLiteral("地哩传菜"));
    resize(1000, 600);

    auto *top = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("台号:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    top->addWidget(Label1);

    auto *lists = new QHBoxLayout;
    auto *leftBox = new QVBoxLayout;
    leftBox->addWidget(new QLabel(QStringLiteral("未上菜列表"), this));
    DBGrid1 = makeGrid(this, QStringLiteral("DBGrid1"),
                       {QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("单位"),
                        QStringLiteral("下单"), QStringLiteral("出品"), QStringLiteral("未出品")});
    leftBox->addWidget(DBGrid1, 1);
    lists->addLayout(leftBox, 1);

    auto *middle = new QVBoxLayout;
    btnAdd = makeButton(this, QStringLiteral("btnAdd"), QStringLiteral("增加"));
    btnDelete = makeButton(this, QStringLiteral("btnDelete"), QStringLiteral("删除"));
    btnUp = makeButton(this, QStringLiteral("btnUp"), QStringLiteral("↑"));
    btnDown = makeButton(this, QStringLiteral("btnDown"), QStringLiteral("↓"));
    middle->addStretch(1);
    for (QPushButton *b : {btnAdd, btnDelete, btnUp, btnDown}) {
        // The lists keep the focus, so the arrows know which one they move in.
        b->setFocusPolicy(Qt::NoFocus);
        middle->addWidget(b);
    }
    middle->addStretch(1);
    lists->addLayout(middle);

    auto *rightBox = new QVBoxLayout;
    rightBox->addWidget(new QLabel(QStringLiteral("本次上菜列表"), this));
    DBGrid2 = makeGrid(this, QStringLiteral("DBGrid2"),
                       {QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("单位"),
                        QStringLiteral("下单"), QStringLiteral("已出品"), QStringLiteral("本次出品"), QStringLiteral("未出品")});
    rightBox->addWidget(DBGrid2, 1);
    lists->addLayout(rightBox, 1);
    top->addLayout(lists, 1);

    auto *bar = new QHBoxLayout;
    btnQuantity = makeButton(this, QStringLiteral("btnQuantity"), QStringLiteral("数量"));
    btnConfirm = makeButton(this, QStringLiteral("btnConfirm"), QStringLiteral("确定上菜"));
    btnDirect = makeButton(this, QStringLiteral("btnDirect"), QStringLiteral("直接上菜"));
    btnExit = makeButton(this, QStringLiteral("btnExit"), QStringLiteral("退出"));
    bar->addStretch(1);
    for (QPushButton *b : {btnQuantity, btnConfirm, btnDirect, btnExit})
        bar->addWidget(b);
    top->addLayout(bar);

    // Filtering the grids lets this window see focus changes and Enter before the grid handles
    // them.
    DBGrid1->installEventFilter(this);
    DBGrid2->installEventFilter(this);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { PickLine(); });
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] { RemoveLine(); });
    connect(btnAdd, &QPushButton::clicked, this, &TFrmBaseDLChuanCaiMX::PickLine);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseDLChuanCaiMX::RemoveLine);
    connect(btnUp, &QPushButton::clicked, this, [this] { moveRow(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { moveRow(1); });
    connect(btnQuantity, &QPushButton::clicked, this, &TFrmBaseDLChuanCaiMX::EnterQuantity);
    connect(btnConfirm, &QPushButton::clicked, this, &TFrmBaseDLChuanCaiMX::ConfirmServing);
    connect(btnDirect, &QPushButton::clicked, this, &TFrmBaseDLChuanCaiMX::ServeDirectly);
    // Leaving this way drops the right list; it exists only in memory until ConfirmServing passes
    // it on.
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmBaseDLChuanCaiMX::FormShow()
{
    TFrmBase::FormShow();
    Served = false;
    // The right list must be empty before reloadLeft, which leaves out whatever is on the right.
    // Tag has to be set by then, as it selects the bill.
    m_right.clear();
    fillRight();
    reloadLeft();
    m_lastGrid = DBGrid1;
    DBGrid1->setFocus();
}

bool TFrmBaseDLChuanCaiMX::eventFilter(QObject *o, QEvent *e)
{
    if (o == DBGrid1 || o == DBGrid2) {
        // Notes the grid that last had the focus; moveRow moves in that one.
        if (e->type() == QEvent::FocusIn)
            m_lastGrid = static_cast<QTableWidget *>(o);
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                o == DBGrid1 ? PickLine() : RemoveLine();
                // Enter is used up here. Passed on, it could reach the dialog and press a default
                // button.
                return true;
            }
        }
    }
    return TFrmBase::eventFilter(o, e);
}

// The bill's lines still to serve, less those already on the right.
void TFrmBaseDLChuanCaiMX::reloadLeft()
{
    QString error;
    const auto lines = Serving::linesToServe(m_db, Tag, &error);
    // On a failed query m_left and its grid stay as they were.
    if (!lines) {
        Messenger::current().error(error, windowTitle());
        return;
    }
    m_left.clear();
    for (const ServingLine &l : *lines) {
        bool carried = false;
        for (const Carried &c : std::as_const(m_right))
            carried = carried || c.line.autId == l.autId;
        if (!carried)
            m_left << l;
    }
    fillLeft();
}

void TFrmBaseDLChuanCaiMX::fillLeft()
{
    // Read before the row count changes, because shrinking the table can move the current row.
    // After a pick the next dish moves up into the same row, so repeated Enter works down the
    // list. If the last of 4 rows was picked, qMin(3, 2) selects the new last row.
    const int keep = qMax(0, DBGrid1->currentRow());
    DBGrid1->setRowCount(int(m_left.size()));
    for (int r = 0; r < m_left.size(); ++r) {
        const ServingLine &l = m_left.at(r);
        setRow(DBGrid1, r,
               {QString::number(l.no), l.code, l.name, l.unit, l.amount.toPlainString(), l.served.toPlainString(),
                l.left().toPlainString()});
    }
    if (!m_left.isEmpty())
        DBGrid1->setCurrentCell(qMin(keep, int(m_left.size()) - 1), 0);
}

void TFrmBaseDLChuanCaiMX::fillRight()
{
    const int keep = DBGrid2->currentRow();
    DBGrid2->setRowCount(int(m_right.size()));
    for (int r = 0; r < m_right.size(); ++r) {
        const Carried &c = m_right.at(r);
        // Column 6, counted from 0, is the quantity carried out now and is shown in red.
        setRow(DBGrid2, r,
               {QString::number(c.line.no), c.line.code, c.line.name, c.line.unit, c.line.amount.toPlainString(),
                c.line.served.toPlainString(), c.song.toPlainString(), c.notServed().toPlainString()},
               6);
    }
    // qBound turns -1, no row selected yet, into the first row, and a row past the end into the
    // last one.
    if (!m_right.isEmpty())
        DBGrid2->setCurrentCell(qBound(0, keep, int(m_right.size()) - 1), 0);
}

void TFrmBaseDLChuanCaiMX::PickLine()
{
    const int row = DBGrid1->currentRow();
    if (row < 0 || row >= m_left.size()) {
        Messenger::current().info(QStringLiteral("请先在未上菜列表中选择要上的出品！"), windowTitle());
        return;
    }
    // All that is left, returns and voids taken off.
    const ServingLine l = m_left.at(row);
    // Joins the right list before reloadLeft runs, which is what takes the dish off the left. The
    // line was copied above because reloadLeft clears m_left.
    m_right << Carried{l, l.left()};
    fillRight();
    // fillRight has kept the earlier row; selecting the new one lets EnterQuantity act on the dish
    // just picked.
    DBGrid2->setCurrentCell(int(m_right.size()) - 1, 0);
    reloadLeft();
}

void TFrmBaseDLChuanCaiMX::RemoveLine()
{
    const int row = DBGrid2->currentRow();
    if (row < 0 || row >= m_right.size()) {
        Messenger::current().info(QStringLiteral("请先在本次上菜列表中选择要删除的出品！"), windowTitle());
        return;
    }
    m_right.removeAt(row);
    fillRight();
    // Queries the bill again instead of moving the line back, so the dish returns at its place in
    // the bill with its current served quantity.
    reloadLeft();
}

void TFrmBaseDLChuanCaiMX::moveRow(int step)
{
    QTableWidget *g = m_lastGrid ? m_lastGrid : DBGrid1;
    // With no row selected, currentRow is -1: a step down gives 0 and selects the first row, a
    // step up gives -2 and is ignored.
    const int row = g->currentRow() + step;
    if (row >= 0 && row < g->rowCount())
        g->setCurrentCell(row, 0);
}

void TFrmBaseDLChuanCaiMX::EnterQuantity()
{
    const int row = DBGrid2->currentRow();
    if (row < 0 || row >= m_right.size()) {
        Messenger::current().info(QStringLiteral("请先在本次上菜列表中选择出品！"), windowTitle());
        return;
    }
    // The keypad is an optional hook. If it is not set, or the input is cancelled or blank, the
    // quantity stays as it is.
    const auto text = zq::dinein::InputDialogs::softKeypad ? zq::dinein::InputDialogs::softKeypad(this, QString())
                                                           : std::nullopt;
    if (!text || text->trimmed().isEmpty())
        return;
    Carried &c = m_right[row];
    // Accepts 0 < quantity <= left. With 3 left, 2 and 3 pass, 0 is refused with 1411 and 4 with
    // 1410; text that is no quantity gets 1412. The limit comes from the line as last loaded, so
    // Serve may still refuse the quantity later.
    const auto quantity = Serving::parseQuantity(*text);
    if (!quantity) {
        showServingMessage(QStringLiteral("1412"), c.line.name, windowTitle());
        return;
    }
    if (quantity->sign() <= 0) {
        showServingMessage(QStringLiteral("1411"), c.line.name, windowTitle());
        return;
    }
    if (*quantity > c.line.left()) {
        showServingMessage(QStringLiteral("1410"), c.line.name, windowTitle());
        return;
    }
    c.song = *quantity;
    fillRight();
}

void TFrmBaseDLChuanCaiMX::ConfirmServing()
{
    // With nothing collected the window just closes, and Served stays false.
    if (m_right.isEmpty()) {
        accept();
        return;
    }
    QList<ServeItem> items;
    for (const Carried &c : std::as_const(m_right))
        items << ServeItem{c.line.autId, c.song};
    // Only line ids and quantities are handed over, in one call for the whole list. After a
    // refusal the window stays open with refreshed lists, so the user can correct and confirm
    // again.
    const ServeResult r = Serving::Serve(m_db, m_clock, qint64(Tag), items);
    if (!r.ok()) {
        refused(r);
        return;
    }
    Served = true;
    accept();
}

void TFrmBaseDLChuanCaiMX::ServeDirectly()
{
    if (m_left.isEmpty()) {
        accept();
        return;
    }
    const int row = DBGrid1->currentRow();
    if (row < 0 || row >= m_left.size()) {
        Messenger::current().info(QStringLiteral("请先在未上菜列表中选择要上的出品！"), windowTitle());
        return;
    }
    // Serves the selected left line without a detour through the right list. Dishes collected on
    // the right are not part of this call, and success closes the window.
    const ServeResult r = Serving::ServeRest(m_db, m_clock, qint64(Tag), m_left.at(row).autId);
    if (!r.ok()) {
        refused(r);
        return;
    }
    Served = true;
    accept();
}

// The refusal, then the lists as they stand now: rows another station served in
// full leave the right list, the others show the fresh served quantity.
void TFrmBaseDLChuanCaiMX::refused(const ServeResult &r)
{
    // A database error shows the message text followed by the driver's error; other refusals name
    // the dish concerned.
    if (r.status == ServeResult::Status::DbError)
        Messenger::current().error(
            zq::core::Messages::getLanguageText(QStringLiteral("china"), r.messageId) + QLatin1Char('\n') + r.error,
            windowTitle());
    else
        showServingMessage(r.messageId, r.lineName, windowTitle());
    QString error;
    const auto fresh = Serving::linesToServe(m_db, Tag, &error);
    // The refusal has already been shown, so a failed reload adds no second message and leaves
    // both lists unchanged.
    if (!fresh)
        return;
    QList<Carried> kept;
    for (const Carried &c : std::as_const(m_right)) {
        for (const ServingLine &l : *fresh) {
            if (l.autId == c.line.autId) {
                // Takes the fresh line and cuts the quantity to what is left: if 3 were to go out
                // and another station left only 1, the row now says 1. Going through m_right in
                // the outer loop keeps the order in which the dishes were picked.
                kept << Carried{l, qMin(c.song, l.left())};
                break;
            }
        }
    }
    m_right = kept;
    fillRight();
    // Must follow the new m_right: a dish dropped from the right and still to be served would
    // otherwise be missing from both lists.
    reloadLeft();
}
