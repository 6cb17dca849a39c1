#pragma once
#include "Money.h"

#include <QString>
#include <QVariant>

namespace zq::widgets {

// How a grid column shows its values.
enum class ColumnFormat {
    Plain,   // the model's text
    Money,   // "￥#0.00"
    Ledger,  // the Chinese ledger style ("财务"): one box per digit, two decimals
};

// What the footer row shows under a column.
enum class FooterKind {
    None,
    Label,   // the fixed text "合计"
    Sum,     // exact sum of the column's values
    Count,   // number of rows
};

// The footer label.
inline QString footerLabelText() { return QStringLiteral("合计"); }

// Text of a cell value as grids and exports show it. Dates without "T" and
// milliseconds; money formats round half away from zero, as the display format did.
QString formatCell(const QVariant &value, ColumnFormat format);

// A numeric value of a cell: numbers as they are, text when it reads as a
// decimal number; nullopt for empty, NULL and other text.
std::optional<zq::Money> cellMoney(const QVariant &value);

// True when the variant holds a number type (not text).
bool isNumberType(const QVariant &value);

} // namespace zq::widgets
