/*
 * Draws one bill line as a bordered panel of three text rows, reading the values through the roles
 * of the model index and keeping no state of its own. The paint routine goes from top to bottom:
 * background and frame, then number, name and total, then the detail row, then a row of extras
 * that may be empty. One QFont copy is changed step by step between the texts, so the order of
 * those changes matters. The fixed height from sizeHint is what the row offsets count on.
 */
#include "BillLineDelegate.h"

#include <QPainter>

namespace zq::pos {

void BillLineDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    // One pixel is left free on each side, so the 65 pixel panel gives r a height of 63. The rows
    // end 25, 43 and 61 pixels below r.top() and so stay inside the frame.
    const QRect r = option.rect.adjusted(1, 1, -1, -1);
    const bool current = option.state & QStyle::State_Selected;
    p->fillRect(r, current ? QColor(0x2f, 0x6f, 0xb0) : QColor(0x2a, 0x3d, 0x50));
    p->setPen(QColor(0x0d, 0x17, 0x20));
    p->drawRect(r);

    const int kind = index.data(KindRole).toInt();
    QFont f = option.font;
    f.setPointSize(11);

    // Line number
    const QString no = index.data(NoRole).toString();
    f.setBold(true);
    p->setFont(f);
    p->setPen(index.data(StoredRole).toBool() ? QColor(0x40, 0x90, 0xff) : QColor(0xff, 0x40, 0x40));
    p->drawText(QRect(r.left() + 4, r.top() + 3, 30, 22), Qt::AlignLeft | Qt::AlignVCenter, no);

    // Name
    f.setBold(kind != 2);
    f.setPointSize(12);
    p->setFont(f);
    p->setPen(kind == 0 ? QColor(Qt::white) : QColor(0xff, 0xe0, 0x40));
    // The 120 taken off the width is the 34 pixels before the name plus 86 for the total at the
    // right end.
    p->drawText(QRect(r.left() + 34, r.top() + 3, r.width() - 120, 22), Qt::AlignLeft | Qt::AlignVCenter,
                index.data(NameRole).toString());
    f.setBold(true);
    p->setFont(f);
    p->setPen(QColor(0xff, 0xd0, 0x80));
    p->drawText(QRect(r.right() - 86, r.top() + 3, 82, 22), Qt::AlignRight | Qt::AlignVCenter,
                index.data(TotalRole).toString());

    // Details
    f.setBold(false);
    f.setPointSize(9);
    p->setFont(f);
    p->setPen(QColor(0xc8, 0xd4, 0xe0));
    const QString detail = QStringLiteral("%1 × %2  单价 %3  原价 %4")
                               .arg(index.data(AmountRole).toString(), index.data(UnitRole).toString(),
                                    index.data(PriceRole).toString(), index.data(DYPriceRole).toString());
    p->drawText(QRect(r.left() + 34, r.top() + 25, r.width() - 38, 18), Qt::AlignLeft | Qt::AlignVCenter, detail);
    QString more = index.data(WaysRole).toString();
    if (!more.isEmpty())
        more += QStringLiteral(" +") + index.data(JPriceRole).toString();
    const QString dis = index.data(DisCountRole).toString();
    // The test is on the text, not the number: "0.8" is shown, "1" is not, and "1.00" would be.
    if (!dis.isEmpty() && dis != QLatin1String("1"))
        more += QStringLiteral("  折扣 ") + dis;
    const QString man = index.data(TCENameRole).toString();
    if (!man.isEmpty())
        more += QStringLiteral("  ") + man;
    p->drawText(QRect(r.left() + 34, r.top() + 43, r.width() - 38, 18), Qt::AlignLeft | Qt::AlignVCenter, more);
    p->restore();
}

QSize BillLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // No width of its own: a line is as wide as the list's visible part, so the
    // amount at its right end never slides under the scroll bar.
    Q_UNUSED(option);
    return QSize(1, PanelHeight);
}

} // namespace zq::pos
