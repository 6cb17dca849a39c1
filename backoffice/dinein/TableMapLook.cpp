/*
 * Turns a table's state number into a colour, a caption and popup commands, works out the button
 * grid and paints its buttons. tableStateLook is the base: legendColours starts from its colours
 * and lays the stored ones over them. The delegate keeps no table data; for each cell it reads an
 * index from TableIndexRole, asks one callback for the RoomStatus and another for the fill colour.
 * Apart from the delegate these are free functions that keep nothing between calls.
 */
#include "TableMapLook.h"

#include "TableStates.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>

using namespace zq::core;

namespace zq::dinein {

TableStateLook tableStateLook(int state)
{
    // Default legend colours; the installation may override them in RoomColor.
    static const QColor colours[8] = {
        QColor(0x8F, 0xD1, 0x8A),   // idle: green
        QColor(0xF6, 0xD3, 0x65),   // opened: yellow
        QColor(0x7F, 0xB8, 0xF0),   // reserved: blue
        QColor(0xF2, 0x8C, 0x5B),   // ordered: orange
        QColor(0xC9, 0x9B, 0xE8),   // all served: violet
        QColor(0xB8, 0xB8, 0xB8),   // checked out: grey
        QColor(0xF7, 0xA8, 0xC8),   // banquet secondary: pink
        QColor(0xE8, 0x5A, 0x5A),   // bill requested: red
    };
    TableStateLook look;
    // Numbers outside 1 to 8 get white, an empty caption and no commands; the return also keeps
    // the index below within the table.
    if (state < 1 || state > 8) {
        look.colour = QColor(Qt::white);
        return look;
    }
    look.colour = colours[state - 1];
    look.caption = tableStateText(state);
    // The commands are bits joined into one mask: an opened table gets 2 + 4 + 32 = 38.
    switch (state) {
    case TableIdle: look.commands = CmdOpenTable; break;
    case TableOpened: look.commands = CmdOrder | CmdOpenBill | CmdClear; break;
    case TableReserved: look.commands = CmdOpenTable | CmdCancelReserve; break;
    case TableOrdered: look.commands = CmdOrder | CmdOpenBill | CmdNotifyKitchen | CmdCheckout; break;
    case TableAllServed: look.commands = CmdOrder | CmdOpenBill | CmdCheckout; break;
    case TableCheckedOut: look.commands = CmdCheckout | CmdClear; break;
    case TableBanquetSecondary: look.commands = CmdOpenBill; break;
    case TableBillRequested: look.commands = CmdCheckout; break;
    default: break;
    }
    return look;
}

// Unlike tableStateLook this has no range check: any state but checked out gets the full set, 2 +
// 4 + 8 + 16 = 30, and an opened one adds CmdClear for 62.
unsigned seatingCommands(int state)
{
    if (state == TableCheckedOut)
        return CmdClear;
    unsigned c = CmdOrder | CmdOpenBill | CmdNotifyKitchen | CmdCheckout;
    if (state == TableOpened)
        c |= CmdClear;
    return c;
}

bool stateHasBill(int state)
{
    // The range test relies on the order of the state constants; a state inserted between ordered
    // and banquet secondary would count as having a bill.
    return state == TableOpened || (state >= TableOrdered && state <= TableBanquetSecondary);
}

QColor colourFromStored(qint64 bgr)
{
    // Red sits in the lowest byte, so 0x8AD18F gives red 0x8F, green 0xD1 and blue 0x8A, the idle
    // green above. Bits above the third byte are ignored.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

qint64 colourToStored(const QColor &c)
{
    // Inverse of colourFromStored for the three channels; alpha is dropped.
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

QVector<QColor> legendColours(const QList<StoredStateColour> &stored)
{
    QVector<QColor> out(8);
    for (int s = 1; s <= 8; ++s)
        out[s - 1] = tableStateLook(s).colour;
    // Entries count by position, entry 0 being state 1. A user value of 0 means none is set, so
    // black cannot be a user colour, while a preset of 0 does give black. States past the end of a
    // short list keep the built-in colour, and entries past the eighth are ignored.
    for (int i = 0; i < stored.size() && i < 8; ++i) {
        if (stored[i].user != 0)
            out[i] = colourFromStored(stored[i].user);
        else if (stored[i].preset)
            out[i] = colourFromStored(*stored[i].preset);
    }
    return out;
}

GridShape tableGridShape(int gridWidth, int buttonWidth, int tableCount)
{
    GridShape s;
    if (buttonWidth <= 0 || gridWidth <= 0)
        return s;
    s.columns = gridWidth / buttonWidth;
    // Returning here avoids the division by zero below.
    if (s.columns < 1) {
        s.columns = 0;
        return s;
    }
    // Rounds up: a 500 wide grid with 120 wide buttons has 4 columns, so 9 tables need 2 + 1 = 3
    // rows.
    s.rows = tableCount / s.columns + (tableCount % s.columns ? 1 : 0);
    return s;
}

QString legendPercentText(int count, int all)
{
    if (all <= 0)
        return QStringLiteral("0%");
    // For 1 of 8 this is 25, and (25 + 1) / 2 shows 13%; for 1 of 3 it is 66, which shows 33%. The
    // 64-bit product keeps large counts from overflowing.
    const qint64 scaled = qint64(count) * 200 / all;   // twice the percentage, for rounding half up
    return QStringLiteral("%1%").arg((scaled + 1) / 2);
}

QFont tableTitleFont(const QFont &base, const QString &title, int width)
{
    QFont f = base;
    f.setBold(true);
    // When no size fits, the loop runs out with the font at 7 points, and the caller has to
    // shorten the text.
    for (int size = 12; size >= 7; --size) {
        f.setPointSize(size);
        if (QFontMetrics(f).horizontalAdvance(title) <= width)
            break;
    }
    return f;
}

namespace {

class TableButtonDelegate : public QStyledItemDelegate {
public:
    // Both callbacks are called while painting, so neither may be empty.
    TableButtonDelegate(bool seating, bool showIcon, bool posPY, RoomLookup lookup, StateColour colour,
                        QObject *parent)
        : QStyledItemDelegate(parent), m_seating(seating), m_showIcon(showIcon), m_posPY(posPY),
          m_lookup(std::move(lookup)), m_colour(std::move(colour))
    {
    }
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;

private:
    bool m_seating, m_showIcon, m_posPY;
    RoomLookup m_lookup;
    StateColour m_colour;
};

void TableButtonDelegate::paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    const QRect r = opt.rect;
    p->save();
    p->fillRect(r, QColor(Qt::white));
    const QVariant idx = index.data(TableIndexRole);
    // A cell without an index, or with one the lookup does not know, stays a plain white field.
    const RoomStatus *room = idx.isValid() ? m_lookup(idx.toInt()) : nullptr;
    if (!room) {
        p->restore();
        return;
    }
    const RoomStatus &t = *room;
    const QRect b = r.adjusted(2, 2, -2, -2);
    p->setPen(QPen(QColor(80, 80, 80), 1));
    p->setBrush(m_colour(t.state));
    p->drawRoundedRect(b, 5, 5);
    if (opt.state & QStyle::State_Selected) {
        p->setPen(QPen(QColor(30, 30, 160), 3));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(b.adjusted(1, 1, -1, -1), 5, 5);
    }
    // From here each font is derived from the painter's current one, so size and weight are set
    // anew at each step to keep the previous text's from carrying over.
    p->setPen(Qt::black);
    if (m_seating || m_showIcon) {
        // A small plate with the state number stands in for the state picture.
        const QRect icon(r.left() + 4, r.top() + 40, 14, 14);
        p->setBrush(QColor(255, 255, 255, 200));
        p->drawEllipse(icon);
        QFont f = p->font();
        f.setPointSize(7);
        p->setFont(f);
        p->drawText(icon, Qt::AlignCenter, QString::number(t.state));
    }
    QFont small = p->font();
    if (!m_seating && t.isGroup) {
        small.setPointSize(8);
        p->setFont(small);
        const QString mark = t.group.isEmpty() ? QStringLiteral("[主席]") : QStringLiteral("[席]") + t.group;
        p->drawText(QRect(r.left() + 20, r.top() + 42, r.width() - 22, 16), Qt::AlignLeft | Qt::AlignTop, mark);
    }
    small.setPointSize(m_seating ? 9 : 8);
    small.setBold(false);
    p->setFont(small);
    const QString second = m_seating ? QStringLiteral("[") + t.typeName + QStringLiteral("]") : t.typeName;
    p->drawText(QRect(r.left() + 4, r.top() + 20, r.width() - 6, 18), Qt::AlignLeft | Qt::AlignTop, second);
    QFont big = p->font();
    big.setPointSize(12);
    big.setBold(true);
    p->setFont(big);
    if (m_seating)
        p->drawText(QRect(r.left() + 10, r.top() + 1, r.width() - 12, 20), Qt::AlignLeft | Qt::AlignTop, t.group);
    else if (m_posPY) {
        const QString title = t.code + QLatin1Char(' ') + t.name;
        // The font must be set before fontMetrics() is asked, so that the text is cut by the size
        // it is drawn in.
        p->setFont(tableTitleFont(big, title, r.width() - 6));
        p->drawText(QRect(r.left() + 3, r.top() + 1, r.width() - 5, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(title, Qt::ElideRight, r.width() - 6));
    }
    else
        p->drawText(QRect(r.left() + 10, r.top() + 1, r.width() - 12, 20), Qt::AlignLeft | Qt::AlignTop, t.code);
    p->restore();
}

} // namespace

QAbstractItemDelegate *tableButtonDelegate(bool seating, bool showIcon, bool posPY, RoomLookup lookup,
                                           StateColour colour, QObject *parent)
{
    // A Qt view does not own its delegate; the parent given here deletes it.
    return new TableButtonDelegate(seating, showIcon, posPY, std::move(lookup), std::move(colour), parent);
}

} // namespace zq::dinein
