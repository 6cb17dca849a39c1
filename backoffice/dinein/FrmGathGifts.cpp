// Gifts handed out with the bill ("礼品"): chosen, counted, removed and saved.
#include "FrmGath.h"

#include "DataGrid.h"
#include "FrmGathParts.h"
#include "Messenger.h"
#include "Options.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>

using zq::core::Messenger;
using namespace zq::dinein;
using namespace zq::dinein::gathparts;

// Rebuilds the panel from scratch: the old buttons go first, so a failed query leaves it empty.
// They are deleted at once, not deferred, so this must not run from the click of one of them.
void TFrmGath::buildGiftButtons()
{
    qDeleteAll(giftButtons);
    giftButtons.clear();
    QString error;
    const auto gifts = Coupons::GiftList(m_db, &error);
    if (!gifts) {
        Messenger::current().error(error);
        return;
    }
    for (const GiftInfo &g : *gifts) {
        QPushButton *b = makeButton(giftPanel, QStringLiteral("btnGift%1").arg(g.id),
                                    QStringLiteral("%1(%2)").arg(g.name, g.total.toPlainString()));
        // The lambda keeps its own copy of the id, as g lives only as long as the loop.
        const qint64 id = g.id;
        connect(b, &QPushButton::clicked, this, [this, id] { GiftButtonClick(id); });
        giftButtons << b;
    }
    placeButtons(giftPanel, giftButtons, 160, 60, 150, qMax(150, PageControl1->width() - 20));
}

// Grid row i shows m_gifts.at(i); the handlers below index the list by the grid's current row and
// rely on that.
void TFrmGath::fillGifts()
{
    QList<QVariantList> rows;
    for (const GiftRow &g : std::as_const(m_gifts))
        rows << QVariantList{g.saved() ? QVariant(g.id) : QVariant(), g.giftId, g.code, g.name,
                             g.amount.toPlainString(), g.billNo, g.made};
    // Read before fillFixed, which clears the model and with it the current index.
    const int current = gridGift->currentIndex().row();
    fillFixed(m_gift,
              {QStringLiteral("Aut_ID"), QStringLiteral("B_LWAut_ID"), QStringLiteral("L_ID"), QStringLiteral("L_Name"),
               QStringLiteral("Amount"), QStringLiteral("BNo"), QStringLiteral("LDate")},
              rows);
    showColumns(gridGift, {{"L_Name", "礼物"}, {"Amount", "数量", true}});
    if (!rows.isEmpty()) {
        // Keeps the same row where it still exists, else takes the last one: with row 2 of three
        // removed, two remain and row 1 becomes current.
        const int row = current >= 0 && current < rows.size() ? current : rows.size() - 1;
        gridGift->setCurrentIndex(m_gift->index(row, gridGift->columnForField(QStringLiteral("L_Name"))));
    }
}

void TFrmGath::GiftButtonClick(qint64 giftId)
{
    if (!m_found)
        return;
    const auto r = Coupons::GiveGift(m_db, m_clock, m_opt.GathLW, m_closed, m_receivable, giftId, m_billNo);
    switch (r.status) {
    case Coupons::GiftStatus::Added:
        m_gifts.append(r.row);
        fillGifts();
        gridGift->setCurrentIndex(m_gift->index(m_gifts.size() - 1, gridGift->columnForField(QStringLiteral("L_Name"))));
        return;
    case Coupons::GiftStatus::DbError:
        Messenger::current().error(r.error);
        return;
    default:
        refusal(r.messageId);
        return;
    }
}

void TFrmGath::bsSkinSpeedButton6Click()
{
    const int row = gridGift->currentIndex().row();
    // Only rows not yet saved may have their quantity changed.
    if (row < 0 || row >= m_gifts.size() || m_gifts.at(row).saved())
        return;
    if (!softKeypad)
        return;
    // A cancelled keypad and a blank entry both end as empty text and leave the quantity alone.
    const QString text = softKeypad(this, QString()).value_or(QString()).trimmed();
    if (text.isEmpty())
        return;
    if (!Coupons::SetGiftQuantity(m_gifts[row], text)) {
        notANumber(text);
        return;
    }
    fillGifts();
}

void TFrmGath::bsSkinSpeedButton7Click()
{
    if (!m_found)
        return;
    QString error;
    if (!Coupons::SaveGifts(m_db, m_billNo, m_gifts, &error)) {
        message(QStringLiteral("1037"));
        return;
    }
    fillGifts();
    message(QStringLiteral("1080"));
}

void TFrmGath::bsSkinSpeedButton9Click()
{
    const int row = gridGift->currentIndex().row();
    if (row < 0 || row >= m_gifts.size())
        return;
    // Takes the row out of the list in memory only; nothing is written to the database here.
    m_gifts.removeAt(row);
    fillGifts();
}
