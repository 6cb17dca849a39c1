/*
 * Implements two picker dialogs that build a remark from phrases kept in the database. In
 * TFrmBaseMMemo, FormShow loads the groups, fillWays reads the ways into m_all, and showWays
 * filters them into m_shown, whose positions match the grid rows so that currentWay can find the
 * record. Picks are joined with semicolons in Edit1 while Surcharge adds up their prices; in
 * pick-one mode the first pick closes the dialog. DishAutId, Kind and the mode have to be set
 * before showing. TFrmSelBillRemark does the same joining without groups or prices and reads its
 * phrases straight from the grid.
 */
#include "FrmBaseMMemo.h"

#include "ListGrid.h"
#include "Messenger.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using zq::dinein::OrderRemarks;

namespace {

void reportError(const QString &error)
{
    zq::core::Messenger::current().error(error);
}

// The bottom bar of both pickers: help at the left, then cancel, OK and close.
// Help and close are wired here; cancel and OK are the caller's.
QHBoxLayout *makeButtonBar(TFrmBase *form, const QString &cancelText, const QString &okText, QPushButton *&help,
                           QPushButton *&cancel, QPushButton *&ok, QPushButton *&close)
{
    // The button arguments refer to the caller's members, which are assigned only here, so the
    // caller must connect cancel and OK after this returns.
    help = TFrmBase::makeButton(form, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    cancel = TFrmBase::makeButton(form, QStringLiteral("btnCancel"), cancelText);
    ok = TFrmBase::makeButton(form, QStringLiteral("btnOk"), okText);
    close = TFrmBase::makeButton(form, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    QObject::connect(help, &QPushButton::clicked, form, &TFrmBase::F1Execute);
    QObject::connect(close, &QPushButton::clicked, form, &QDialog::reject);
    auto *bar = new QHBoxLayout;
    bar->addWidget(help);
    bar->addStretch();
    bar->addWidget(cancel);
    bar->addWidget(ok);
    bar->addWidget(close);
    return bar;
}

} // namespace

// ------------------------------------------------------------- TFrmBaseMMemo

TFrmBaseMMemo::TFrmBaseMMemo(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseMMemo"));
    setWindowTitle(QStringLiteral("品注"));
    resize(520, 420);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto *page = new QWidget(PageControl);
    page->setObjectName(QStringLiteral("TabSheet1"));
    PageControl->addTab(page, QStringLiteral("品注列表"));

    TabGroups = new QTabBar(page);
    TabGroups->setObjectName(QStringLiteral("TabGroups"));
    TabGroups->setExpanding(false);
    // tabBarClicked fires only for clicks. currentChanged would also fire while fillWays removes
    // and adds tabs, and would filter on a half-built bar.
    connect(TabGroups, &QTabBar::tabBarClicked, this, &TFrmBaseMMemo::groupClicked);

    DBGrid1 = zq::dinein::makeListGrid(page, QStringLiteral("DBGrid1"),
                       {QStringLiteral("编号"), QStringLiteral("出品备注"), QStringLiteral("价格")});
    // Qt sends activated for a double click or Enter on a row, depending on the platform.
    connect(DBGrid1, &QTableWidget::activated, this, [this] { pickCurrent(); });

    GroupBox1 = new QGroupBox(QStringLiteral("选择品注"), page);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto *gl = new QHBoxLayout(GroupBox1);
    gl->addWidget(Edit1);

    chkDefault = new QCheckBox(QStringLiteral("出品默认"), page);
    chkDefault->setObjectName(QStringLiteral("chkDefault"));
    chkDefault->setVisible(false);
    // clicked is not emitted by setChecked, so fillWays can tick the box itself without calling
    // itself again.
    connect(chkDefault, &QCheckBox::clicked, this, [this] { fillWays(); });

    btnOrdered = makeButton(page, QStringLiteral("btnOrdered"), QStringLiteral("点单"));
    btnGift = makeButton(page, QStringLiteral("btnGift"), QStringLiteral("赠单"));
    btnOrdered->setCheckable(true);
    btnGift->setCheckable(true);
    // Auto-exclusive buttons with the same parent release each other, so exactly one of the two
    // stays checked and confirm needs to look at btnGift alone.
    btnOrdered->setAutoExclusive(true);
    btnGift->setAutoExclusive(true);
    btnOrdered->setChecked(true);

    auto *pl = new QVBoxLayout(page);
    pl->addWidget(TabGroups);
    pl->addWidget(DBGrid1, 1);
    pl->addWidget(GroupBox1);
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(chkDefault);
    kinds->addStretch();
    kinds->addWidget(btnOrdered);
    kinds->addWidget(btnGift);
    pl->addLayout(kinds);

    auto *bar = makeButtonBar(this, QStringLiteral("取消(F5)"), QStringLiteral("确定(F4)"), btnHelp, btnCancel, btnOk,
                              btnClose);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmBaseMMemo::clearPicks);
    connect(btnOk, &QPushButton::clicked, this, &TFrmBaseMMemo::confirm);
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this, &TFrmBaseMMemo::confirm);
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this, &TFrmBaseMMemo::clearPicks);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(PageControl, 1);
    lay->addLayout(bar);
}

// Hiding GroupBox1 is also what switches the mode: pickCurrent tests it to decide between
// collecting picks and closing at once.
void TFrmBaseMMemo::setPickOneMode(bool on)
{
    GroupBox1->setVisible(!on);
    btnOrdered->setVisible(!on);
    btnGift->setVisible(!on);
}

void TFrmBaseMMemo::FormShow()
{
    PageControl->setTabText(0, windowTitle());
    // Has to be false again before each use, because confirm takes a true value to mean that the
    // dialog has just closed and returns without doing anything.
    Accepted = false;
    Surcharge = zq::Money();
    QString error;
    const auto groups = OrderRemarks::wayGroups(m_db, &error);
    if (!groups)
        reportError(error);
    // A failed read is reported and leaves no groups, so the bar offers only the tab for all ways.
    // This must be set before fillWays, which builds the tabs from it.
    m_groups = groups.value_or(QList<zq::dinein::WayGroup>());
    fillWays();
}

void TFrmBaseMMemo::fillWays()
{
    // The dish is asked about its own ways only while the box is still hidden. Once it is shown,
    // later calls leave the tick to the user; without this test, unticking it would be undone at
    // once by setChecked(true).
    if (!DishAutId.isEmpty() && chkDefault->isHidden()) {
        if (OrderRemarks::dishHasOwnWays(m_db, DishAutId.toLongLong())) {
            chkDefault->setVisible(true);
            chkDefault->setChecked(true);
        }
    }
    while (TabGroups->count())
        TabGroups->removeTab(0);
    // The tabs start again at the first one, so the filter goes back to showing every way.
    m_groupFilter = 0;
    std::optional<QList<Way>> ways;
    QString error;
    if (chkDefault->isVisible() && chkDefault->isChecked()) {
        ways = OrderRemarks::dishWays(m_db, DishAutId.toLongLong(), &error);
        TabGroups->setVisible(false);
    } else {
        TabGroups->addTab(QStringLiteral("全部"));
        for (const auto &g : m_groups)
            TabGroups->addTab(g.name);
        TabGroups->setVisible(true);
        ways = OrderRemarks::allWays(m_db, &error);
    }
    if (!ways)
        reportError(error);
    m_all = ways.value_or(QList<Way>());
    showWays();
    (Kind == QStringLiteral("赠单") ? btnGift : btnOrdered)->setChecked(true);
}

void TFrmBaseMMemo::groupClicked(int index)
{
    // Qt reports a click beside the tabs as -1.
    if (index < 0)
        return;
    const QString text = TabGroups->tabText(index).trimmed();
    m_groupFilter = 0;
    if (text != QStringLiteral("全部")) {
        m_groupFilter = -1;   // a tab without its row shows nothing
        for (const auto &g : m_groups)
            if (g.name == text) {
                m_groupFilter = g.autId;
                break;
            }
    }
    TabGroups->setCurrentIndex(index);
    showWays();
}

// Rebuilds m_shown and the grid together, in the same order, so row r always stands for
// m_shown[r]. With filter 7 only ways whose B_JGAut_ID is 7 remain; 0 keeps them all.
void TFrmBaseMMemo::showWays()
{
    m_shown.clear();
    for (const Way &w : m_all)
        if (m_groupFilter == 0 || w.B_JGAut_ID == m_groupFilter)
            m_shown << w;
    DBGrid1->setRowCount(int(m_shown.size()));
    for (int r = 0; r < m_shown.size(); ++r) {
        const Way &w = m_shown.at(r);
        DBGrid1->setItem(r, 0, new QTableWidgetItem(w.J_ID));
        DBGrid1->setItem(r, 1, new QTableWidgetItem(w.JGWay));
        auto *price = new QTableWidgetItem(w.JPrice.toString(2));
        price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        DBGrid1->setItem(r, 2, price);
    }
    // Makes the first way current, so pressing OK with nothing picked takes that one.
    if (!m_shown.isEmpty())
        DBGrid1->setCurrentCell(0, 1);
}

// The pointer leads into m_shown and is good only until showWays fills the list again. With an
// empty grid currentRow is -1 and the result is null.
const TFrmBaseMMemo::Way *TFrmBaseMMemo::currentWay() const
{
    const int r = DBGrid1->currentRow();
    return r >= 0 && r < m_shown.size() ? &m_shown.at(r) : nullptr;
}

void TFrmBaseMMemo::pickCurrent()
{
    const Way *w = currentWay();
    if (!w)
        return;
    // isHidden reflects the explicit hide of setPickOneMode, whereas isVisible would also be false
    // whenever a parent is not on screen.
    if (!GroupBox1->isHidden()) {
        // Several ways may be picked, the same one twice too.
        Edit1->setText(Edit1->text().isEmpty() ? w->JGWay : Edit1->text() + QLatin1Char(';') + w->JGWay);
        // Picking a way priced 2 and then one priced 3 leaves both names in Edit1 and a surcharge
        // of 5. Text typed by hand adds nothing to it.
        Surcharge += w->JPrice;
        return;
    }
    // Pick-one mode leaves Edit1 and Surcharge alone; the choice is the current row of the grid.
    Accepted = true;
    accept();
}

void TFrmBaseMMemo::confirm()
{
    // With nothing collected, the current row counts as the pick. In pick-one mode Edit1 stays
    // empty, so this call accepts the dialog itself, and the test after it prevents a second
    // accept.
    if (Edit1->text().isEmpty())
        pickCurrent();
    if (Accepted)   // pick-one mode has closed already
        return;
    Kind = btnGift->isChecked() ? QStringLiteral("赠单") : QStringLiteral("点单");
    Accepted = true;
    accept();
}

// Text and surcharge are reset together, since a sum left behind would charge for remarks no
// longer in the text.
void TFrmBaseMMemo::clearPicks()
{
    Edit1->clear();
    Surcharge = zq::Money();
}

// --------------------------------------------------------- TFrmSelBillRemark

TFrmSelBillRemark::TFrmSelBillRemark(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmSelBillRemark"));
    setWindowTitle(QStringLiteral("单注"));
    resize(460, 380);

    DBGrid1 = zq::dinein::makeListGrid(this, QStringLiteral("DBGrid1"), {QStringLiteral("编号"), QStringLiteral("单注内容")});
    connect(DBGrid1, &QTableWidget::activated, this, [this] { pickCurrent(); });
    auto *box = new QGroupBox(QStringLiteral("选择单注"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    Edit1 = new QLineEdit(box);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto *bl = new QHBoxLayout(box);
    bl->addWidget(Edit1);

    auto *bar = makeButtonBar(this, QStringLiteral("取消"), QStringLiteral("确定"), btnHelp, btnCancel, btnOk, btnClose);
    // There is no surcharge here, so clearing the text is all that cancel has to do; the dialog
    // stays open.
    connect(btnCancel, &QPushButton::clicked, Edit1, &QLineEdit::clear);
    connect(btnOk, &QPushButton::clicked, this, &TFrmSelBillRemark::confirm);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(DBGrid1, 1);
    lay->addWidget(box);
    lay->addLayout(bar);
}

void TFrmSelBillRemark::FormShow()
{
    Accepted = false;
    QString error;
    const auto phrases = OrderRemarks::billRemarks(m_db, &error);
    if (!phrases)
        reportError(error);
    // Emptied first, because the rows are appended one by one and a second show would otherwise
    // list every phrase twice. After a failed read the grid stays empty.
    DBGrid1->setRowCount(0);
    for (const zq::dinein::BillRemarkPhrase &p : phrases.value_or(QList<zq::dinein::BillRemarkPhrase>())) {
        const int r = DBGrid1->rowCount();
        DBGrid1->insertRow(r);
        DBGrid1->setItem(r, 0, new QTableWidgetItem(p.id));
        DBGrid1->setItem(r, 1, new QTableWidgetItem(p.text));
    }
    if (DBGrid1->rowCount())
        DBGrid1->setCurrentCell(0, 1);
}

// Adds the phrase behind what is already in Edit1: "A" followed by a pick of "B" gives "A;B". The
// same phrase can be added more than once.
void TFrmSelBillRemark::pickCurrent()
{
    const int r = DBGrid1->currentRow();
    // There may be no current row, as with an empty list, and item() returns null for a cell that
    // was never filled.
    if (r < 0 || !DBGrid1->item(r, 1))
        return;
    const QString phrase = DBGrid1->item(r, 1)->text();
    Edit1->setText(Edit1->text().isEmpty() ? phrase : Edit1->text() + QLatin1Char(';') + phrase);
}

void TFrmSelBillRemark::confirm()
{
    // An empty text takes the current phrase, which is the first one unless the user moved. If the
    // list is empty as well, the dialog is still accepted, with an empty text.
    if (Edit1->text().isEmpty())
        pickCurrent();
    Accepted = true;
    accept();
}

#include "moc_FrmBaseMMemo.cpp"
