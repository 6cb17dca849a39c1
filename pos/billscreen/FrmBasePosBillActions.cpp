// The bill screen's handlers: each gathers the touch or the dialog's answer,
// calls the bill model, the menu or the screen's core, and shows the result.
#include "FrmBasePosBill.h"

#include "ButtonCaption.h"

#include "BillLineDelegate.h"
#include "BillModel.h"
#include "BillScreenCore.h"
#include "CallerId.h"
#include "CanYinPublic.h"
#include "PictureFolders.h"
#include "DeliveryForms.h"
#include "DeliveryOrders.h"
#include "Clock.h"
#include "FrmBaseMemo.h"
#include "FrmBasePosBillKW.h"
#include "FrmBaseSelVIP.h"
#include "FrmBaseTaoCanBOM.h"
#include "FrmBaseVIPInf.h"
#include "Messages.h"
#include "PosDialogs.h"
#include "PosMenu.h"
#include "PosSettings.h"
#include "PosSwipe.h"
#include "ReportDesigner.h"
#include "ServiceCodes.h"
#include "TillDialogEnv.h"
#include "TillScreens.h"
#include "TillServices.h"

#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>

namespace zq::pos {

namespace {

QString amountText(const Money &m)
{
    return m.toPlainString();
}

QString languageText(const QString &id)
{
    return zq::core::Messages::getLanguageText(QStringLiteral("china"), id);
}

} // namespace

// A refusal, or a done action with a word for the cashier (a card short of money).
static void showResult(BillScreenCore &core, const BillResult &r, QWidget *parent)
{
    // The message number wins over the free text, and a result with neither stays silent. The ok
    // flag is not looked at, so callers that must stop on a refusal test r.ok themselves.
    if (!r.messageId.isEmpty())
        core.tell(languageText(r.messageId), parent);
    else if (!r.message.isEmpty())
        core.tell(r.message, parent);
}

// ---------------------------------------------------------------- menu

void TFrmBasePosBill::ShowCategoryButtons()
{
    qDeleteAll(m_typeButtons);
    m_typeButtons.clear();
    QString error;
    // A failed read comes back as an empty list with the error text filled in, so the strip is
    // left empty instead of showing categories that may no longer hold.
    const QList<PosCategory> cats = m_core->menu().categories(&error).value_or(QList<PosCategory>());
    if (!error.isEmpty())
        m_core->tell(error, this);
    int x = 0;
    for (const PosCategory &c : cats) {
        auto *b = new QPushButton(splitCaption(c.TName), m_typeInner);
        b->setObjectName(QStringLiteral("type_") + c.ID);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(c.ID);
        b->setProperty("hint", c.ID);
        b->setGeometry(x, 0, 92, 46);
        x += 92;
        paint(b, 5, 6);
        b->setText(fitCaption(b->text(), b));
        // The code is copied into the handler because c refers into cats, which is gone once this
        // method returns. Picking a category also ends set-meal mode, so the toggle button's
        // caption has to go back to 套餐.
        connect(b, &QPushButton::clicked, this, [this, id = c.ID] {
            m_setMealMode = false;
            bsSkinSpeedButton23->setText(QStringLiteral("套餐"));
            ShowDishButtons(id);
        });
        b->show();
        m_typeButtons << b;
    }
    // x has moved on by one button width per category, so three categories give buttons at 0, 92
    // and 184 and an inner width of 276. With no category the width is held at 1.
    m_typeInner->resize(qMax(1, x), 46);
    // Refilling the strip drops any category choice, so the grid goes back to all dishes.
    ShowDishButtons(QString());
}

// The prefix is the head of a dish code, as the category buttons pass it. Both "%" and an empty
// prefix are turned into the empty head, which stands for the whole menu. A failed read is told to
// the cashier and leaves an empty grid.
void TFrmBasePosBill::ShowDishButtons(const QString &prefix)
{
    QString error;
    const bool onlyTillbay = PosSettings::check(QStringLiteral("bsSkinCheckRadioBox8"));
    // Every dish: an empty head of the code, never a null one (it would bind as NULL).
    const QString code = prefix == QLatin1String("%") || prefix.isEmpty() ? QStringLiteral("") : prefix;
    const QList<PosDish> dishes = m_core->menu().dishesUnder(code, onlyTillbay, &error).value_or(QList<PosDish>());
    if (!error.isEmpty())
        m_core->tell(error, this);
    QList<MenuButtonItem> items;
    items.reserve(dishes.size());
    const QString folder = zq::core::dishPictureFolder(m_pub.AppPath, m_pub.imgFile) + QLatin1Char('/');
    for (const PosDish &d : dishes) {
        MenuButtonItem s;
        // The name is split before the price is appended, so the price keeps its own line below
        // the name whatever splitCaption does to it.
        s.caption = splitCaption(d.C_Name);
        if (m_pricesOnButtons)
            s.caption += QStringLiteral("\n\n￥") + d.UPrice1.toPlainString();
        s.hint = d.C_ID;
        s.tag = d.Aut_ID;
        s.soldOut = d.isGQ;
        // Pictures are named after the dish's number, not its code: Aut_ID 57 gives 57.bmp in the
        // dish folder. Without an imgFile setting the path stays empty.
        if (!m_pub.imgFile.isEmpty())
            s.picture = folder + QString::number(d.Aut_ID) + QStringLiteral(".bmp");
        items << s;
    }
    fillMenuGrid(items, m_dishSize, false, 3, 4);
}

// Set meals share the dish grid but carry T_ID as the hint and -1 as the tag, and that tag is what
// makes DishButtonClick open the set-meal dialog. A new kind of button needs a tag that cannot be
// mistaken for a dish number.
void TFrmBasePosBill::ShowSetMealButtons()
{
    QString error;
    const QList<zq::dinein::SetMeal> meals = m_core->menu().setMeals(&error).value_or(QList<zq::dinein::SetMeal>());
    if (!error.isEmpty())
        m_core->tell(error, this);
    QList<MenuButtonItem> items;
    const QString folder = zq::core::setMealPictureFolder(m_pub.AppPath, m_pub.imgFile) + QLatin1Char('/');
    for (const auto &m : meals) {
        MenuButtonItem s;
        s.caption = m.TName;
        if (m_pricesOnButtons)
            s.caption += QStringLiteral("\n\n￥") + m.TPrice.toPlainString();
        s.hint = m.T_ID;
        s.tag = -1;
        // The tag is -1 for each set meal and cannot name a file, so the picture is found by the
        // meal's own Aut_ID in a folder separate from the dishes.
        if (!m_pub.imgFile.isEmpty())
            s.picture = folder + QString::number(m.Aut_ID) + QStringLiteral(".bmp");
        items << s;
    }
    fillMenuGrid(items, QSize(184, 93), false, 7, 8);
}

void TFrmBasePosBill::ShowDailySpecials()
{
    QString error;
    // The time comes from the till's clock object and not from the system directly, so the
    // specials follow the same clock as the dialogs that are given m_pub.clock().
    const QList<PosSpecial> specials =
        m_core->menu().dailySpecials(m_pub.clock().now(), &error).value_or(QList<PosSpecial>());
    if (!error.isEmpty())
        m_core->tell(error, this);
    QList<MenuButtonItem> items;
    const QString folder = zq::core::dishPictureFolder(m_pub.AppPath, m_pub.imgFile) + QLatin1Char('/');
    for (const PosSpecial &sp : specials) {
        MenuButtonItem s;
        s.caption = splitCaption(sp.C_Name);
        s.hint = sp.C_ID;
        s.tag = sp.B_ChuPinAut_ID;
        if (!m_pub.imgFile.isEmpty())
            s.picture = folder + QString::number(sp.B_ChuPinAut_ID) + QStringLiteral(".bmp");
        items << s;
    }
    fillMenuGrid(items, m_dishSize, true, 0, 0);
}

// The tag chooses the route: -9 is refused as sold out, -1 goes through the set-meal dialog, and
// other values are treated as a dish. For a dish the model gets the code in the hint; the tag
// itself is not passed on.
void TFrmBasePosBill::DishButtonClick(QPushButton *button)
{
    const qint64 tag = button->property("tag").toLongLong();
    const QString hint = button->property("hint").toString();
    if (tag == -9) {
        m_core->tell(QStringLiteral("【") + button->text() + QStringLiteral("】 已经沽清"), this);
        return;
    }
    if (tag == -1) {
        if (!m_core->model().hasHead())
            showResult(*m_core, m_core->model().startBill(), this);
        TFrmBaseTaoCanBOM dlg(m_pub.db(), tillDialogEnv(m_pub), this);
        dlg.T_ID = hint;
        dlg.exec();
        if (!dlg.Accepted)
            return;
        showResult(*m_core, m_core->model().addSetMeal(hint, dlg.Chosen), this);
        refreshLines();
        return;
    }
    // A refused dish returns early, so the search text and the cooking-way panel stay as they
    // were. Both are touched after a dish has really been added.
    const BillResult r = m_core->model().addDish(hint);
    showResult(*m_core, r, this);
    if (!r.ok)
        return;
    edtKw->clear();
    // With m_ownWaysOnly off, the panel is refreshed after each dish. With it on, a hidden panel
    // stays hidden and an open one is brought up to date for the new dish.
    if (!m_ownWaysOnly || SPJGWay->isVisible())
        ShowCookingWayButtons();
    // With this setting on, the note dialog opens straight after the dish. sbtKWClick works on the
    // model's current line, so this has to come after addDish.
    if (PosSettings::check(QStringLiteral("bsSkinCheckRadioBox5")))
        sbtKWClick();
}

void TFrmBasePosBill::bsSkinSpeedButton23Click()
{
    // The caption names what the next touch will show, so it reads 出品 while set meals are on the
    // grid and 套餐 while dishes are. Flag and caption must change together, as they also do in the
    // category handler and in afterSale.
    if (!m_setMealMode) {
        gotoPage(0);
        edtKw->clear();
        ShowSetMealButtons();
        m_setMealMode = true;
        bsSkinSpeedButton23->setText(QStringLiteral("出品"));
    } else {
        ShowDishButtons(QString());
        m_setMealMode = false;
        bsSkinSpeedButton23->setText(QStringLiteral("套餐"));
    }
}

void TFrmBasePosBill::dotMenuClick()
{
    gotoPage(0);
    edtKw->clear();
    ShowDailySpecials();
}

void TFrmBasePosBill::ShowCookingWayButtons()
{
    QString error;
    const auto ways = m_core->menu().cookingWays(m_core->model().wayPanelDish(), m_ownWaysOnly, &error);
    if (!error.isEmpty())
        m_core->tell(error, this);
    // A failed read and a dish that offers no panel end the same way. The remembered list is
    // cleared with the buttons, so the next dish with ways is compared against an empty panel and
    // gets its buttons built.
    if (!ways || !ways->visible) {
        qDeleteAll(m_wayButtons);
        m_wayButtons.clear();
        m_shownWays.clear();
        SPJGWay->setVisible(false);
        return;
    }
    SPJGWay->setVisible(true);
    // Most dishes offer the same ways: the panel is rebuilt only when they differ.
    QStringList shown;
    // The price is part of the comparison key: a way "A" at 2 gives "A", a tab and "2", and at 3
    // it differs. Each button holds its price in its click handler, so comparing names alone would
    // keep buttons that add the old surcharge.
    for (const auto &way : ways->ways)
        shown << way.JGWay + QLatin1Char('\t') + way.JPrice.toPlainString();
    if (shown == m_shownWays && m_wayButtons.size() == shown.size())
        return;
    m_shownWays = shown;
    qDeleteAll(m_wayButtons);
    m_wayButtons.clear();
    const int w = m_dishSize.width();
    const int h = qMax(30, SPJGWay->height() / 2);
    // The 10 added pixels let a last column fit that is slightly too wide: with a 450 pixel
    // viewport and buttons of 92, 460 / 92 gives 5 columns where 450 / 92 would give 4. qMax keeps
    // the divisor used below from becoming zero on a narrow panel.
    const int columns = qMax(1, (SPJGWay->viewport()->width() + 10) / w);
    int i = 0;
    for (const auto &way : ways->ways) {
        auto *b = new QPushButton(way.JGWay, m_wayInner);
        b->setObjectName(QStringLiteral("way_") + way.JGWay);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(way.JPrice.toPlainString());
        // Buttons fill row by row: with 5 columns the eighth way, i = 7, lands in column 2 of row
        // 1.
        b->setGeometry((i % columns) * w, (i / columns) * h, w, h);
        paint(b, 11, 12);
        b->setText(fitCaption(way.JGWay, b));
        // Name and price are copied into the handler, because way refers into the local result of
        // cookingWays.
        connect(b, &QPushButton::clicked, this, [this, caption = way.JGWay, price = way.JPrice] {
            showResult(*m_core, m_core->model().addCookingWay(caption, price), this);
        });
        b->show();
        m_wayButtons << b;
        ++i;
    }
    // This rounds up to whole rows: with 5 columns, 5 ways need 1 row and 6 need 2. An empty list
    // still counts as one row, so the inner widget keeps a height.
    const int rows = i == 0 ? 1 : (i - 1) / columns + 1;
    m_wayInner->resize(columns * w, rows * h);
}

// ---------------------------------------------------------------- code mode

void TFrmBasePosBill::showCodeRows()
{
    static QList<PosDish> none;
    QString error;
    // The list is read once per opening of the page text; filtering is in memory.
    if (!property("codeListRead").toBool()) {
        const auto list = m_core->menu().codeList(&error);
        // The mark is set when the read succeeded, even if the list was empty. After a failed read
        // it stays false, so the next call reads again.
        setProperty("codeListRead", bool(list));
        m_codeList = list.value_or(QList<PosDish>());
    }
    const QList<PosDish> rows = PosMenu::filterCodeList(m_codeList, edtKw->text());
    // m_codeRows holds the dishes in the same order as the grid rows. bsSkinSpeedButton25Click
    // looks the dish up by row number, so the two must be changed together and the grid must not
    // be sorted on its own.
    m_codeRows = rows;
    Grid->setUpdatesEnabled(false);
    Grid->setRowCount(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const PosDish &d = rows.at(i);
        const QStringList cells = {d.C_ID, d.C_Name, d.CodeBar, d.JianPin};
        for (int c = 0; c < cells.size(); ++c) {
            // Existing cells are reused while the cashier types, and a cell is made where a new
            // row has none. setItem hands it to the table, which deletes it when setRowCount
            // shrinks the grid.
            auto *item = Grid->item(i, c);
            if (!item) {
                item = new QTableWidgetItem;
                Grid->setItem(i, c, item);
            }
            item->setText(cells.at(c));
        }
    }
    Grid->setUpdatesEnabled(true);
    // Preselecting the first match lets 确定 add it without a touch on the grid.
    if (!rows.isEmpty())
        Grid->selectRow(0);
}

void TFrmBasePosBill::bsSkinSpeedButton25Click()
{
    // The current row is -1 when no row is chosen, and it is also checked against m_codeRows,
    // because that list and not the grid supplies the dish.
    const int row = Grid->currentRow();
    if (row < 0 || row >= m_codeRows.size())
        return;
    const PosDish &d = m_codeRows.at(row);
    if (d.isGQ) {
        m_core->tell(QStringLiteral("【") + d.C_Name + QStringLiteral("】 已经沽清"), this);
        return;
    }
    // The code is copied out because d refers into m_codeRows, and showCodeRows replaces that list
    // whenever the rows are filtered again.
    const QString code = d.C_ID;
    const BillResult r = m_core->model().addDish(code);
    showResult(*m_core, r, this);
    if (r.ok) {
        edtKw->clear();
        if (SPJGWay->isVisible() || !m_ownWaysOnly)
            ShowCookingWayButtons();
    }
}

// ---------------------------------------------------------------- lines

void TFrmBasePosBill::refreshLines()
{
    const PosBill &bill = m_core->model().bill();
    // Signals are held back so that no handler of the list runs while its rows only partly match
    // the bill. The current line is therefore refreshed by hand at the end.
    QSignalBlocker block(DBCtrlGrid1);
    // Surplus rows go from the end and the others are reused in place, which spares rebuilding the
    // list on each change. takeItem gives the item up to the caller, hence the delete.
    while (DBCtrlGrid1->count() > bill.lines.size())
        delete DBCtrlGrid1->takeItem(DBCtrlGrid1->count() - 1);
    for (int i = 0; i < bill.lines.size(); ++i) {
        const PosBillLine &l = bill.lines.at(i);
        QListWidgetItem *item = DBCtrlGrid1->item(i);
        if (!item) {
            item = new QListWidgetItem;
            DBCtrlGrid1->addItem(item);
        }
        item->setData(BillLineDelegate::NoRole, l.isHead() ? QString() : QString::number(l.No));
        item->setData(BillLineDelegate::NameRole, l.C_Name);
        // The delegate gets 1 for the head of a set meal, 2 for one of its members and 0 for an
        // ordinary dish. The head also has no line number, as set just above.
        item->setData(BillLineDelegate::KindRole, l.isHead() ? 1 : l.isMember() ? 2 : 0);
        item->setData(BillLineDelegate::StoredRole, l.stored());
        item->setData(BillLineDelegate::UnitRole, l.Unit);
        item->setData(BillLineDelegate::AmountRole, l.Amount.toPlainString());
        item->setData(BillLineDelegate::PriceRole, l.SPrice.toPlainString());
        item->setData(BillLineDelegate::WaysRole, l.JGWay);
        item->setData(BillLineDelegate::DisCountRole, l.disCount.toPlainString());
        item->setData(BillLineDelegate::TCENameRole, l.TCEName);
        item->setData(BillLineDelegate::JPriceRole, l.JPrice.toPlainString());
        item->setData(BillLineDelegate::DYPriceRole, l.DYPrice.toPlainString());
        // The shown total includes the cooking-way surcharge, which the bill keeps apart from
        // Total: a line of 20 with a surcharge of 2 shows 22.
        item->setData(BillLineDelegate::TotalRole, (l.Total + l.JPrice).toPlainString());
    }
    // The model decides which line is current and the list follows. An index outside the list, as
    // on an empty bill, selects nothing.
    const int current = m_core->model().current();
    if (current >= 0 && current < DBCtrlGrid1->count()) {
        DBCtrlGrid1->setCurrentRow(current);
        DBCtrlGrid1->scrollToItem(DBCtrlGrid1->item(current));
    }
    refreshCurrentLine();
}

void TFrmBasePosBill::refreshCurrentLine()
{
    // Here the direction is reversed: a row chosen in the list is written to the model. After
    // refreshLines has selected the model's line both agree, so setCurrent is skipped; a list
    // without a current row leaves the model alone.
    const int row = DBCtrlGrid1->currentRow();
    if (row >= 0 && row != m_core->model().current())
        m_core->model().setCurrent(row);
    const QList<UnitButton> units = m_core->model().unitButtons();
    const QList<QPushButton *> buttons = {sbtUnit1, sbtUnit2, sbtUnit3};
    for (int k = 0; k < buttons.size(); ++k) {
        // Buttons beyond the line's units get a default UnitButton: a line with two units gives
        // sbtUnit3 that default, which wipes the caption of the line shown before. A button
        // without a caption is disabled in any case.
        const UnitButton u = k < units.size() ? units.at(k) : UnitButton();
        buttons.at(k)->setText(u.caption);
        buttons.at(k)->setToolTip(u.caption.isEmpty() ? QString() : u.price.toPlainString());
        buttons.at(k)->setEnabled(u.enabled && !u.caption.isEmpty());
    }
    sbtPrice->setEnabled(m_core->model().priceEnabled());
}

void TFrmBasePosBill::refreshHead()
{
    const BillModel &m = m_core->model();
    const PosBillHead &h = m.bill().head;
    const bool head = m.hasHead();
    lblBNo->setText(head ? h.BNo : QString());
    lblXDate->setText(head ? h.X_Date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString());
    lblVIP->setText(head ? h.C_Name : QString());
    lblRemark->setText(head ? h.Remark : QString());
    lblDisCount->setText(head ? h.disCount.toPlainString() : QString());
    const QString receivable = amountText(m.receivable());
    // The box turns to 找赎 once the payment covers the bill. With 38 due, 50 paid shows the change,
    // while 20 paid still shows 应收款 and 38. The zero test keeps a bill with nothing due and
    // nothing paid from being shown as change.
    const bool changeShown = m.paymentOpen() && !m.paid().isZero() && m.paid() >= m.receivable();
    gbReceivable->setTitle(changeShown ? QStringLiteral("找赎") : QStringLiteral("应收款"));
    lblTotal1->setText(changeShown ? amountText(m.change()) : receivable);
    lblTotal->setText(receivable);
    // An empty last bill number means there is no previous sale to show, so the labels stay blank
    // instead of showing a zero amount.
    lblLastGath->setText(m_core->lastBillNumber().isEmpty() ? QString() : amountText(m_core->lastPaid()));
    lblLastTotal->setText(m_core->lastBillNumber().isEmpty() ? QString() : amountText(m_core->lastReceivable()));
}

void TFrmBasePosBill::sbtAddClick()
{
    showResult(*m_core, m_core->model().plusOne(), this);
}

void TFrmBasePosBill::sbtRedureClick()
{
    showResult(*m_core, m_core->model().minusOne(), this);
}

void TFrmBasePosBill::bsSkinSpeedButton45Click()
{
    // The line is checked before the keypad opens, so the cashier is not asked for a number that
    // has no line to go to. The typed text goes to the model as it is, which judges it.
    if (!m_core->model().currentLine())
        return;
    const QString typed = TCanYinPublic::SoftKeypadInput(this);
    showResult(*m_core, m_core->model().setQuantity(typed), this);
}

void TFrmBasePosBill::sbtdeleteClick()
{
    bool headCleared = false;
    // The model reports through headCleared whether the removal also took the bill's head away.
    // The caller's number belongs to that bill, so the box is emptied with it and not carried over
    // to the next customer.
    showResult(*m_core, m_core->model().remove(&headCleared), this);
    if (headCleared)
        bsSkinEdit1->clear();
    refreshLines();
    refreshHead();
}

void TFrmBasePosBill::bsSkinSpeedButton27Click()
{
    const PosBillLine *line = m_core->model().currentLine();
    if (!line || line->stored())
        return;
    // The dialog asks for the reason and is given the till's card and password settings before
    // exec, since it runs with what it holds at that moment. Closing it unaccepted or with an
    // empty reason leaves the line as it was.
    TFrmBaseMemo memo(m_pub.db(), m_pub.clock(), tillDialogEnv(m_pub), this);
    memo.ReasonKind = 0;
    memo.TCReadCard = m_pub.TCReadCard;
    memo.TCMangerMIRemark = m_pub.TCMangerMIRemark;
    memo.MangerMIMA = m_pub.MangerMIMA;
    memo.empCardPWD = m_pub.empCardPWD;
    memo.exec();
    if (!memo.Accepted || memo.ReasonText.isEmpty())
        return;
    showResult(*m_core, m_core->model().gift(memo.ReasonText), this);
}

void TFrmBasePosBill::sbtChupinTypeClick()
{
    BillModel &m = m_core->model();
    // One button serves two purposes: with a member on the bill it shows that member's details,
    // otherwise it lets the cashier pick one.
    if (m.hasMember()) {
        TFrmBaseVIPInf inf(m_pub.db(), tillDialogEnv(m_pub), this);
        inf.AutId = int(m.bill().head.CAut_ID);
        inf.exec();
        return;
    }
    TFrmBaseSelVIP sel(m_pub.db(), tillDialogEnv(m_pub), this);
    sel.exec();
    if (!sel.Accepted)
        return;
    // A client without a discount plan passes an empty optional, which keeps "no plan" distinct
    // from a plan with any particular number.
    std::optional<qint64> plan;
    if (sel.Client.discountPlan)
        plan = *sel.Client.discountPlan;
    showResult(*m_core, m.setMember(sel.Client.autId, sel.Client.code, sel.Client.name, plan), this);
}

void TFrmBasePosBill::sbtPriceClick()
{
    if (!m_core->model().priceEnabled())
        return;
    const QString typed = TCanYinPublic::SoftKeypadInput(this);
    // An empty answer, as when the keypad is closed without typing, keeps the present price.
    if (typed.isEmpty())
        return;
    showResult(*m_core, m_core->model().setPrice(typed), this);
}

void TFrmBasePosBill::sbtUnitClick(int k)
{
    showResult(*m_core, m_core->model().setUnit(k), this);
}

void TFrmBasePosBill::sbtKWClick()
{
    const PosBillLine *line = m_core->model().currentLine();
    // Notes are for ordinary lines not yet stored. The head and the members of a set meal are
    // turned away, and so is a bill without a current line.
    if (!line || line->stored() || line->isHead() || line->isMember())
        return;
    TFrmBasePosBillKW kw(m_pub.db(), tillDialogEnv(m_pub), this);
    kw.DishAutId = line->B_ChuPinAut_ID;
    // The dialog starts from the line's present ways, so the cashier edits them; the note that
    // comes back is handed to setCookingWays together with its surcharge.
    kw.edtKw->setText(line->JGWay);
    kw.exec();
    if (!kw.Accepted)
        return;
    showResult(*m_core, m_core->model().setCookingWays(kw.Note, kw.Surcharge), this);
}

void TFrmBasePosBill::bsSkinSpeedButton14Click()
{
    showResult(*m_core, m_core->model().takeDineIn(), this);
    refreshHead();
}

void TFrmBasePosBill::sbtTaoCanClick()
{
    showResult(*m_core, m_core->model().takeTakeaway(), this);
    refreshHead();
}

void TFrmBasePosBill::sbtZuoFeiClick()
{
    openTillForm(TillScreens::voidForm());
}

void TFrmBasePosBill::openTillForm(const TillScreens::Maker &make)
{
    if (!make) {
        m_core->tell(languageText(QStringLiteral("1760")), this);
        return;
    }
    // The guarded pointer turns null if the dialog is destroyed while it runs, for instance when
    // it deletes itself on closing. The delete after exec is then harmless instead of a second
    // one.
    QPointer<QDialog> dlg = make(m_pub, this);
    if (dlg) {
        dlg->exec();
        delete dlg;
    }
}

void TFrmBasePosBill::sbtSongCanClick()
{
    // The shift and the payment right are checked here because a delivery is saved without passing
    // EnterPayment, which hands the same two facts to the model.
    if (!m_pub.IsShiftOnThisMachine()) {
        m_core->tell(QStringLiteral("此机不是你当班或者还没有当班，不可以收银！"), this);
        gotoPage(0);
        return;
    }
    if ((m_pub.PosRight & PaymentBit) == 0) {
        m_core->tell(QStringLiteral("你没有操作此功能的权限！"), this);
        gotoPage(0);
        return;
    }
    const PosDialogEnv env = tillDialogEnv(m_pub);
    // With no lines there is nothing to send out, so the button opens the separate delivery desk,
    // which is given the operator and the shift. With lines, the bill on the screen becomes the
    // delivery.
    if (m_core->model().bill().lines.isEmpty()) {
        TFrmBaseSongCanJS desk(m_pub.db(), m_pub.clock(), {m_pub.OperatorId, m_pub.OperatorName, m_pub.ShiftId}, env,
                               this);
        desk.exec();
        return;
    }
    TFrmBaseSongCan form(m_pub.db(), env, this);
    form.Phone = bsSkinEdit1->text();
    form.exec();
    if (!form.Accepted)
        return;
    const BillScreenCore::Confirmed c =
        m_core->saveDelivery(form.Edit3->text(), form.Edit2->text(), form.Edit1->text(), Edit2->text());
    // The messages are told whether or not the bill was stored, because a stored delivery can
    // still come back with something for the cashier to read.
    for (const QString &text : c.messages)
        m_core->tell(text, this);
    // After a failed save the lines and the caller's number stay on the screen, so the cashier can
    // try again without ringing up the bill anew.
    if (!c.stored) {
        refreshHead();
        return;
    }
    bsSkinEdit1->clear();
    afterSale(true);
}

void TFrmBasePosBill::PhoneBoxEvent(const zq::CallerEvent &event)
{
    bsSkinStatusPanel3->setText(QStringLiteral("eventID->%1").arg(event.id));
    bsSkinStatusPanel3->setText(DeliveryOrders::phoneEventText(event.id, event.p[0]));
    if (event.id == 21) {
        bsSkinStatusPanel4->clear();
        bsSkinStatusPanel3->setText(event.text[0] + QStringLiteral("===") + event.text[1] + QStringLiteral("===")
                                    + event.text[2]);
        // Setting the box runs the look-up; the same number again looks up anew.
        if (bsSkinEdit1->text() == event.text[0])
            bsSkinEdit1Change(event.text[0]);
        else
            bsSkinEdit1->setText(event.text[0]);
    }
    bsSkinStatusPanel3->setText(DeliveryOrders::phoneDiagnostic(event));
}

void TFrmBasePosBill::bsSkinEdit1Change(const QString &text)
{
    bsSkinStatusPanel4->setText(m_core->callerName(text));
}

// ---------------------------------------------------------------- pages

void TFrmBasePosBill::sbtSaveClick()
{
    // This merely turns the page. The checks and the opening of the payment sit in
    // bsSkinPageControl2Change and EnterPayment.
    gotoPage(2);
}

void TFrmBasePosBill::lockForPayment(bool locked)
{
    // Disabling the two containers disables the buttons in them too, so the lines cannot be
    // altered while the amount due is being paid.
    PLeft->setEnabled(!locked);
    ptoolse->setEnabled(!locked);
}

void TFrmBasePosBill::bsSkinPageControl2Change(int index)
{
    const bool pay = index == 2;
    for (QPushButton *b : {sbtSave, bsSkinSpeedButton16, bsSkinSpeedButton17, bsSkinSpeedButton79, bsSkinSpeedButton41})
        b->setVisible(!pay);
    if (pay) {
        EnterPayment();
        return;
    }
    // The payment may not be open here: when EnterPayment is refused it turns back to page 0
    // without having opened one.
    if (m_core->model().paymentOpen())
        m_core->model().leavePayment();
    lockForPayment(false);
    refreshHead();
    refreshPayment();
}

void TFrmBasePosBill::EnterPayment()
{
    BillModel &m = m_core->model();
    // The model decides whether payment may start; the screen supplies the shift and the right. A
    // refusal must come before the lock, or the cashier would be sent back to a screen with its
    // left column and toolbar disabled.
    const BillResult r = m.enterPayment(m_pub.IsShiftOnThisMachine(), (m_pub.PosRight & PaymentBit) != 0);
    if (!r.ok) {
        showResult(*m_core, r, this);
        gotoPage(0);
        return;
    }
    lockForPayment(true);
    ShowPaymentWayButtons();
    ShowDiscountPlanButtons();
    refreshLines();
    refreshHead();
    refreshPayment();
    Edit1->setFocus();
    // The whole amount is selected so that the first key typed replaces it instead of being
    // appended to it.
    Edit1->selectAll();
}

void TFrmBasePosBill::ShowPaymentWayButtons()
{
    qDeleteAll(m_payButtons);
    m_payButtons.clear();
    const PosBill &bill = m_core->model().bill();
    const int w = qMax(60, PayWays->viewport()->width() / 3);
    const int h = qMax(44, PayWays->height() / 3);
    for (int i = 0; i < bill.payments.size(); ++i) {
        const PosPayRow &row = bill.payments.at(i);
        auto *b = new QPushButton(row.PName, m_payInner);
        b->setObjectName(QStringLiteral("payWay_") + row.P_ID);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry((i % 3) * w, (i / 3) * h, w, h);
        paint(b, 9, 10);
        b->setText(fitCaption(row.PName, b));
        // The handler keeps the position in bill.payments, not the way itself. The buttons must
        // therefore be rebuilt whenever that list changes its order or length.
        connect(b, &QPushButton::clicked, this, [this, i] { PaymentWayButtonClick(i); });
        b->show();
        m_payButtons << b;
    }
    // Adding 2 before dividing rounds up to full rows of three: 7 ways give 9 / 3 = 3 rows, and
    // none still gives one.
    m_payInner->resize(3 * w, qMax(1, (int(bill.payments.size()) + 2) / 3) * h);
}

void TFrmBasePosBill::ShowDiscountPlanButtons()
{
    qDeleteAll(m_planButtons);
    m_planButtons.clear();
    QString error;
    const QList<PosDiscountPlan> plans = m_core->menu().discountPlans(&error).value_or(QList<PosDiscountPlan>());
    if (!error.isEmpty())
        m_core->tell(error, this);
    const int w = qMax(60, DisPlans->viewport()->width() / 3);
    const int h = qMax(40, DisPlans->height() / 2);
    for (int i = 0; i < plans.size(); ++i) {
        // The plan is copied, and copied again into the handler, since the list ends with this
        // method while the buttons live on.
        const PosDiscountPlan plan = plans.at(i);
        auto *b = new QPushButton(plan.disName, m_planInner);
        b->setObjectName(QStringLiteral("plan_%1").arg(plan.Aut_ID));
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(plan.discount.toPlainString());
        b->setGeometry((i % 3) * w, (i / 3) * h, w, h);
        paint(b, 11, 12);
        b->setText(fitCaption(plan.disName, b));
        connect(b, &QPushButton::clicked, this, [this, plan] {
            // An amount typed into the paid box stays; an untouched one follows
            // the discounted receivable.
            syncPayBoxes();
            TFrmBaseMemo memo(m_pub.db(), m_pub.clock(), tillDialogEnv(m_pub), this);
            memo.ReasonKind = 3;
            memo.TCReadCard = m_pub.TCReadCard;
            memo.TCMangerMIRemark = m_pub.TCMangerMIRemark;
            memo.MangerMIMA = m_pub.MangerMIMA;
            memo.empCardPWD = m_pub.empCardPWD;
            memo.exec();
            // A discount needs a stated reason: without one the plan is not applied, though the
            // typed amounts have already been handed to the model by syncPayBoxes.
            if (!memo.Accepted || memo.ReasonText.isEmpty())
                return;
            showResult(*m_core, m_core->model().chooseDiscountPlan(plan, memo.ReasonText), this);
            refreshPayment();
        });
        b->show();
        m_planButtons << b;
    }
    m_planInner->resize(3 * w, qMax(1, (int(plans.size()) + 2) / 3) * h);
}

// ---------------------------------------------------------------- payment page

void TFrmBasePosBill::refreshPayment()
{
    BillModel &m = m_core->model();
    const PosBill &bill = m.bill();
    DBGridPay->setRowCount(bill.payments.size());
    Money sumY, sumP;
    for (int i = 0; i < bill.payments.size(); ++i) {
        const PosPayRow &row = bill.payments.at(i);
        // A way not taken shows blank amounts, not zeros, and is left out of the two sums below.
        const QStringList cells = {row.PName, row.Rate.toPlainString(), row.taken ? row.YTotal.toPlainString() : QString(),
                                   row.taken ? row.PTotal.toPlainString() : QString()};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = DBGridPay->item(i, c);
            if (!item) {
                item = new QTableWidgetItem;
                DBGridPay->setItem(i, c, item);
            }
            item->setText(cells.at(c));
        }
        if (row.taken) {
            sumY += row.YTotal;
            sumP += row.PTotal;
        }
    }
    if (m.payRow() >= 0 && m.payRow() < DBGridPay->rowCount())
        DBGridPay->selectRow(m.payRow());
    lblPaySum->setText(QStringLiteral("合计  原币额 %1   金额 %2").arg(sumY.toPlainString(), sumP.toPlainString()));
    lblTotal->setText(amountText(m.receivable()));
    lblGath->setText(m.paymentOpen() ? amountText(m.paid()) : QStringLiteral("0"));
    lblReturn->setText(m.paymentOpen() ? amountText(m.change()) : QStringLiteral("0"));
    lblML->setText(QStringLiteral("0"));
    {
        // The model's texts are written back without signals, so showing them does not count as
        // typing. Each box is set only when its text differs, because setText would move the
        // cursor and drop a selection in a box the cashier is using.
        QSignalBlocker b1(Edit1), b2(Edit2);
        if (Edit1->text() != m.paidText())
            Edit1->setText(m.paidText());
        if (Edit2->text() != m.plateText())
            Edit2->setText(m.plateText());
        // Setting the text loses the selection, so the model's "all selected" state is put back
        // for the paid box.
        if (m.allSelected(PayBox::Paid))
            Edit1->selectAll();
    }
    // This method also runs while another page is shown, for instance after a sale, and must not
    // draw the focus to a payment box then.
    if (bsSkinPageControl2->currentIndex() == 2)
        (m.focus() == PayBox::Plate ? Edit2 : Edit1)->setFocus();
}

QLineEdit *TFrmBasePosBill::focusedPayBox() const
{
    return m_core->model().focus() == PayBox::Plate ? Edit2 : Edit1;
}

// This is the counterpart of refreshPayment: it carries what stands in the boxes into the model.
// Handlers call it before a payment action, because the model would otherwise work on an older
// text and the next refresh would overwrite what was typed.
void TFrmBasePosBill::syncPayBoxes()
{
    BillModel &m = m_core->model();
    // The flag is true when the whole of a non-empty text is selected: "50" fully marked counts, a
    // marked "5" in it does not, and neither does an empty box.
    m.setPaidText(Edit1->text(), Edit1->hasSelectedText() && Edit1->selectedText() == Edit1->text() && !Edit1->text().isEmpty());
    m.setPlateText(Edit2->text(), Edit2->hasSelectedText() && Edit2->selectedText() == Edit2->text() && !Edit2->text().isEmpty());
    // If neither box has the focus, the model keeps the one it had, so the touch keys go on
    // writing to the same place.
    if (Edit2->hasFocus())
        m.setFocus(PayBox::Plate);
    else if (Edit1->hasFocus())
        m.setFocus(PayBox::Paid);
}

void TFrmBasePosBill::bsSkinSpeedButton38Click(const QString &hint)
{
    syncPayBoxes();
    BillModel &m = m_core->model();
    m.payKey(hint);
    // Codes are typed on the same keys as amounts ("..8"): the paid box is
    // looked at after every key, as when it is typed on a keyboard.
    const QString typed = m.paidText();
    // Codes are looked for in the paid box alone, so a plate number that looks like one is left in
    // peace.
    if (m.focus() == PayBox::Paid && serviceCode(typed).action != ServiceAction::None) {
        // The code is taken out of the box and the page redrawn before the action runs. Actions
        // can open modal windows, and the code would otherwise stand there as an amount and still
        // be there afterwards.
        m.setPaidText(QString());
        refreshPayment();
        runServiceCode(typed);
        return;
    }
    refreshPayment();
}

void TFrmBasePosBill::bsSkinSpeedButton41Click(const QString &hint)
{
    syncPayBoxes();
    m_core->model().payQuickAmount(hint);
    refreshPayment();
}

void TFrmBasePosBill::bsSkinSpeedButton47Click()
{
    syncPayBoxes();
    showResult(*m_core, m_core->model().payBackspace(), this);
    // The way buttons hold positions in bill.payments, so they are built again along with the rest
    // of the page after the model's step back.
    ShowPaymentWayButtons();
    refreshLines();
    refreshHead();
    refreshPayment();
}

void TFrmBasePosBill::PaymentWayButtonClick(int index)
{
    syncPayBoxes();
    BillModel &m = m_core->model();
    m.setPayRow(index);
    if (index < 0 || index >= m.bill().payments.size())
        return;
    if (!BillModel::isCardWay(m.bill().payments.at(index))) {
        showResult(*m_core, m.applyPaidAmount(), this);
        refreshHead();
        refreshPayment();
        return;
    }
    TakeStoredValueCard(index);
    // The card's client is handed over with a discount plan, so the lines are redrawn here as
    // well, which the plain ways above do without.
    refreshLines();
    refreshHead();
    refreshPayment();
}

void TFrmBasePosBill::TakeStoredValueCard(int row)
{
    BillModel &m = m_core->model();
    const QString card = SwipeMemberCard(this, m_pub.db(), m_pub.CardServerClient.get(), m_pub.CardServerMode, true,
                                         false, true);
    // An empty text means no card was read, and the bill is left as it was.
    if (card.isEmpty())
        return;
    QList<PosCardClient> clients;
    // The card server is asked when the mode is on and a client object exists; in other cases the
    // card is looked up through the menu's own query. Both branches fill the same list, so the
    // rest need not know the source.
    if (m_pub.CardServerMode && m_pub.CardServerClient) {
        if (!m_pub.CardServerClient->ConnectCardServer()) {
            m_core->tell(languageText(QStringLiteral("1184")), this);
            return;
        }
        const CardLookup found = m_pub.CardServerClient->FindMember(card);
        if (found.outcome == CardServerOutcome::NotReachable) {
            m_core->tell(languageText(QStringLiteral("1184")), this);
            return;
        }
        if (found.outcome == CardServerOutcome::Ok) {
            PosCardClient c;
            c.Aut_ID = found.member.autId;
            c.C_ID = found.member.code;
            c.C_Name = found.member.name;
            c.B_EmployeeAut_ID = found.member.employeeAutId.value_or(0);
            if (found.member.discountPlan)
                c.disFAAut_ID = *found.member.discountPlan;
            c.YMoney = found.member.balance;
            clients << c;
        }
    } else {
        QString error;
        clients = m_core->menu().cardClients(card, &error).value_or(QList<PosCardClient>());
        if (!error.isEmpty()) {
            m_core->tell(error, this);
            return;
        }
    }
    // Exactly one client must match. With none there is no account to charge, and with two or more
    // the choice would be a guess.
    if (clients.size() != 1)
        return;
    m.setPayRow(row);
    const BillResult r = m.takeStoredValueCard(clients.first());
    // The card server takes the payment by the text read from the card.
    if (row < m.bill().payments.size() && m.bill().payments.at(row).taken)
        m.bill().payments[row].cardText = card;
    showResult(*m_core, r, this);
}

void TFrmBasePosBill::bsSkinSpeedButton30Click()
{
    // The amount may have been typed without touching a payment way, so the boxes are read before
    // the bill is confirmed.
    syncPayBoxes();
    if (m_core->model().bill().lines.isEmpty())
        return;
    const BillScreenCore::Confirmed c = m_core->confirm(Edit2->text());
    for (const QString &text : c.messages)
        m_core->tell(text, this);
    // An unstored bill keeps the payment page open with its amounts, and the cursor returns to the
    // paid box for another try.
    if (!c.stored) {
        refreshHead();
        refreshPayment();
        Edit1->setFocus();
        return;
    }
    afterSale(true);
}

void TFrmBasePosBill::afterSale(bool)
{
    {
        // The signals are blocked so that turning the page does not run bsSkinPageControl2Change,
        // which would treat the finished sale as a payment being left. For that reason the
        // buttons, the lock and the labels are put right by hand below; anything added to that
        // handler may be needed here too.
        QSignalBlocker b(bsSkinPageControl2);
        bsSkinPageControl2->setCurrentIndex(0);
    }
    for (QPushButton *b : {sbtSave, bsSkinSpeedButton16, bsSkinSpeedButton17, bsSkinSpeedButton79, bsSkinSpeedButton41})
        b->setVisible(true);
    lockForPayment(false);
    m_setMealMode = false;
    bsSkinSpeedButton23->setText(QStringLiteral("套餐"));
    ShowDishButtons(QString());
    refreshLines();
    refreshHead();
    refreshPayment();
    // The second tab shows the receipts of the bill just closed, so the cashier can still read the
    // amounts while the next one begins.
    bsSkinPageControl1->setCurrentIndex(1);
}

void TFrmBasePosBill::bsSkinSpeedButton28Click()
{
    const QString problem = m_core->openDrawer();
    if (!problem.isEmpty())
        m_core->tell(problem, this);
}

void TFrmBasePosBill::bsSkinSpeedButton29Click()
{
    // Turning back to the first page is the whole cancel: the page change leaves the payment and
    // lifts the lock.
    gotoPage(0);
}

void TFrmBasePosBill::runServiceCode(const QString &text)
{
    const ServiceCode code = serviceCode(text);
    switch (code.action) {
    case ServiceAction::None:
        return;
    case ServiceAction::DesignKitchenTicket:
    case ServiceAction::DesignReceipt: {
        // Changing a printed template is behind adminGate, and a refusal there ends the code
        // without a further word from here.
        if (!adminGate())
            return;
        // The first two characters are the lead-in of the code, so "..8" hands "8" to the template
        // look-up.
        const int number = PosReceipts::templateForServiceCode(text.mid(2));
        QString message;
        auto *designer = PosReceipts::openDesigner(m_pub.db(), m_pub.AppPath, number, m_pub, 0, this, &message);
        if (!designer && !message.isEmpty())
            m_core->tell(message, this);
        return;
    }
    case ServiceAction::VoidBill:
        // The void form authorises its own manager.
        openTillForm(TillScreens::voidForm());
        return;
    case ServiceAction::BusinessSummary:
        openTillForm(TillScreens::summaryForm());
        return;
    case ServiceAction::ReprintLast: {
        // Without a last bill number there is nothing to print again, so the code does nothing.
        if (m_core->lastBillNumber().isEmpty())
            return;
        const ReceiptResult r = m_core->reprintLast();
        if (!r.ok && !r.message.isEmpty())
            m_core->tell(r.message, this);
        return;
    }
    }
}

void TFrmBasePosBill::bsSkinStatusPanel2DblClick()
{
    bool ok = false;
    const QString number =
        QInputDialog::getText(this, QStringLiteral("输入内容"), QStringLiteral("输入内容"), QLineEdit::Normal, QString(), &ok)
            .trimmed();
    if (!ok || number.isEmpty())
        return;
    QString plate;
    const ErrorBill::ReadResult r = m_core->restore(number, &plate);
    if (!r.ok()) {
        // The reader's own message is preferred; message 1761 stands in when it gives none. The
        // bill on the screen is not redrawn in this case.
        m_core->tell(r.message.isEmpty() ? languageText(QStringLiteral("1761")) : r.message, this);
        return;
    }
    {
        QSignalBlocker b(Edit2);
        Edit2->setText(plate);
    }
    // With Edit2's signals blocked above, the model has not heard of the plate. It must be told
    // before refreshPayment, which would otherwise write the model's older plate back into the
    // box.
    m_core->model().setPlateText(plate);
    refreshLines();
    refreshHead();
    refreshPayment();
}

} // namespace zq::pos
