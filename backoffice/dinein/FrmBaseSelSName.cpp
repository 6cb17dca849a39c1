/*
 * Shows surnames as a grid of tiles, narrowed by the text typed, and hands back the tile picked
 * together with a form of address. FormShow() loads the full list into m_all, each change of the
 * text derives m_shown from it, and fillTiles() lays m_shown out row by row. A tile's cell
 * position is the link back to its entry, so the grid and m_shown have to change together. The
 * result is Confirmed, Title and chosenSurname().
 */
#include "FrmBaseSelSName.h"

#include "DM.h"
#include "Messenger.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace zq::dinein;

TFrmBaseSelSName::TFrmBaseSelSName(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseSelSName"));
    setWindowTitle(QStringLiteral("选择姓氏"));

    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    lblPY = new QLabel(QStringLiteral(" 简拼"), this);
    lblPY->setObjectName(QStringLiteral("lblPY"));
    edtPY = new QLineEdit(this);
    edtPY->setObjectName(QStringLiteral("edtPY"));
    row->addWidget(lblPY);
    row->addWidget(edtPY, 1);
    top->addLayout(row);

    grdNames = new QTableWidget(VisibleRows, Columns, this);
    grdNames->setObjectName(QStringLiteral("grdNames"));
    grdNames->horizontalHeader()->hide();
    grdNames->verticalHeader()->hide();
    grdNames->horizontalHeader()->setDefaultSectionSize(56);
    grdNames->verticalHeader()->setDefaultSectionSize(44);
    grdNames->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdNames->setSelectionMode(QAbstractItemView::SingleSelection);
    // Nine columns of 56 and six rows of 44, plus 4, give 508 by 268, so the 54 starting tiles fit
    // without scrolling.
    grdNames->setMinimumSize(56 * Columns + 4, 44 * VisibleRows + 4);
    QFont f = grdNames->font();
    f.setPointSize(f.pointSize() + 6);
    grdNames->setFont(f);
    top->addWidget(grdNames, 1);

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bar = new QHBoxLayout(pnlBottom);
    btnClose = new QPushButton(QStringLiteral("关闭"), pnlBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnMr = new QPushButton(QStringLiteral("确定（先生）"), pnlBottom);
    btnMr->setObjectName(QStringLiteral("btnMr"));
    btnMs = new QPushButton(QStringLiteral("确定（女士）"), pnlBottom);
    btnMs->setObjectName(QStringLiteral("btnMs"));
    btnHelp = new QPushButton(QStringLiteral("帮助(&F1)"), pnlBottom);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    bar->addStretch(1);
    // A QDialog would otherwise let Return press one of these buttons; confirming by keyboard is
    // left to eventFilter().
    for (QPushButton *b : {btnClose, btnMr, btnMs, btnHelp}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    top->addWidget(pnlBottom);
    pnlBottom->installEventFilter(this);
    edtPY->installEventFilter(this);
    grdNames->installEventFilter(this);

    connect(edtPY, &QLineEdit::textChanged, this, &TFrmBaseSelSName::filterChanged);
    // The first click has already made the tile current, so choose() reads the tile that was hit.
    connect(grdNames, &QTableWidget::cellDoubleClicked, this, [this] { choose(QStringLiteral("先生")); });
    connect(btnMr, &QPushButton::clicked, this, [this] { choose(QStringLiteral("先生")); });
    connect(btnMs, &QPushButton::clicked, this, [this] { choose(QStringLiteral("女士")); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QDialog::reject);
}

// Text left in edtPY from an earlier showing still applies. A failed load leaves an empty grid, on
// which choose() does nothing.
void TFrmBaseSelSName::FormShow()
{
    Confirmed = false;
    QString error;
    // The test of DM comes first because the load reaches through it. Without DM the error text
    // stays empty and no message appears.
    if (!zq::core::DM || !Surnames::load(zq::core::DM->DBCon, m_all, &error)) {
        m_all.clear();
        if (!error.isEmpty())
            zq::core::Messenger::current().error(error, windowTitle());
    }
    // Called directly because textChanged fires only when the text differs, and the list may be
    // new under the same text.
    filterChanged(edtPY->text());
    edtPY->setFocus();
}

void TFrmBaseSelSName::fillTiles()
{
    grdNames->clearContents();
    // Rounds up to whole rows but keeps at least six: 60 surnames give (60 + 8) / 9 = 7 rows,
    // while 10 give 2, raised to 6.
    const int rows = qMax(VisibleRows, int((m_shown.size() + Columns - 1) / Columns));
    grdNames->setRowCount(rows);
    for (int i = 0; i < m_shown.size(); ++i) {
        auto *item = new QTableWidgetItem(m_shown.at(i).X);
        item->setTextAlignment(Qt::AlignCenter);
        grdNames->setItem(i / Columns, i % Columns, item);
    }
    // With the first match current, Return in the edit box and Return again in the grid picks it.
    // No match means no current cell.
    if (m_shown.isEmpty())
        grdNames->setCurrentCell(-1, -1);
    else
        grdNames->setCurrentCell(0, 0);
}

void TFrmBaseSelSName::filterChanged(const QString &text)
{
    m_shown = Surnames::filter(m_all, text);
    fillTiles();
}

QString TFrmBaseSelSName::chosenSurname() const
{
    const int r = grdNames->currentRow();
    const int c = grdNames->currentColumn();
    if (r < 0 || c < 0)
        return {};
    // Reverses the layout of fillTiles(): row 2, column 3 is entry 21. With 20 surnames shown that
    // tile is blank and the result empty.
    const int i = r * Columns + c;
    return i < m_shown.size() ? m_shown.at(i).X : QString();
}

QStringList TFrmBaseSelSName::shownSurnames() const
{
    QStringList out;
    for (const auto &s : m_shown)
        out << s.X;
    return out;
}

void TFrmBaseSelSName::choose(const QString &title)
{
    // An empty tile, or no tile at all after a filter, is no choice.
    if (chosenSurname().isEmpty())
        return;
    Title = title;
    Confirmed = true;
    accept();
}

void TFrmBaseSelSName::rebuildInitials()
{
    if (!zq::core::DM)
        return;
    QString error;
    // The callback lets the window repaint during the run, while keys and clicks wait, so a second
    // double click cannot start another rebuild inside this one.
    const int n = Surnames::rebuildInitials(
        zq::core::DM->DBCon, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }, &error);
    if (n < 0)
        zq::core::Messenger::current().error(error, windowTitle());
    Surnames::load(zq::core::DM->DBCon, m_all);
    filterChanged(edtPY->text());
}

bool TFrmBaseSelSName::eventFilter(QObject *o, QEvent *e)
{
    if (o == pnlBottom && e->type() == QEvent::MouseButtonDblClick) {
        rebuildInitials();
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Return only moves to the tiles here; it takes a second one, in the grid, to choose.
        if (o == edtPY && (enter || key == Qt::Key_Up || key == Qt::Key_Down)) {
            grdNames->setFocus();
            return true;
        }
        if (o == grdNames && enter) {
            choose(QStringLiteral("先生"));
            return true;
        }
    }
    return TFrmBase::eventFilter(o, e);
}

#include "moc_FrmBaseSelSName.cpp"
