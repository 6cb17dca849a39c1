#pragma once
#include <QStyledItemDelegate>

namespace zq::pos {

// Paints one bill line as a panel of the line list: number (red unsaved, blue
// stored), name (bold white ordinary, bold yellow set-meal head, yellow
// member), then unit, quantity, price, cooking ways and the rest.
class BillLineDelegate : public QStyledItemDelegate {
public:
    enum Role {
        NoRole = Qt::UserRole + 1,   // QString
        NameRole,                    // QString
        KindRole,                    // int: 0 ordinary, 1 set-meal head, 2 member
        StoredRole,                  // bool
        UnitRole, AmountRole, PriceRole, WaysRole, DisCountRole, TCENameRole, JPriceRole, DYPriceRole, TotalRole
    };
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int PanelHeight = 65;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace zq::pos
