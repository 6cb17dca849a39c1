/*
 * Decides how a cell value reads as text and whether it counts as a number. formatCell() asks
 * cellMoney() for an amount when the column has a money format, and cellMoney() uses
 * isNumberType() to separate stored numbers from text that must be parsed.
 */
#include "GridFormat.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace zq::widgets {

bool isNumberType(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        // Money is a registered custom type without a constant id, so it cannot be a case label.
        return value.metaType() == QMetaType::fromType<zq::Money>();
    }
}

std::optional<zq::Money> cellMoney(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<zq::Money>())
        return value.value<zq::Money>();
    if (isNumberType(value))
        return zq::Money::tryFromDb(value);
    // Surrounding blanks are ignored, and text of blanks alone counts as no value rather than as
    // zero.
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return zq::Money::parseRounded(text);
}

QString formatCell(const QVariant &value, ColumnFormat format)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (format != ColumnFormat::Plain) {
        // Text that is no amount falls through and is shown as it stands, even in a money column.
        if (const auto m = cellMoney(value)) {
            const QString digits = m->toString(2);
            return format == ColumnFormat::Money ? QStringLiteral("￥") + digits : digits;
        }
    }
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        break;
    }
    // Reached by Money in a plain column, which is shown without the fixed two decimals.
    if (value.metaType() == QMetaType::fromType<zq::Money>())
        return value.value<zq::Money>().toPlainString();
    return value.toString();
}

} // namespace zq::widgets
