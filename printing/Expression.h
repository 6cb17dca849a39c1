#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

// Expressions in template texts.
//
// A text is printed as it stands except for parts in square brackets:
//   [Name]                 report variable (names may hold dots: [golPub.CompanyBank])
//   [DataSet."Field"]      field of the data set's row being printed (its current row
//                          outside a band that runs over it)
//   [SUM(DataSet."Field")] sum over the rows in scope: the group in a group footer, else
//                          all printed rows of the data set
//   [COUNT(DataSet)]       number of rows in the same scope
//   [PAGE#] [TOTALPAGES]   page number and page count
//   [[                     a literal '['
// Names are matched without regard to case. An unknown name prints nothing.
//
// A format mask follows the expression after a colon: [Amount:#,##0.00].
// - Date and time values (and text in the form yyyy-MM-dd[ HH:mm[:ss]]) take a date
//   mask: yyyy year, MM month, dd day, HH hour, mm minute, ss second; other letters of
//   Qt's date format are allowed; text in single quotes is copied.
// - Numbers (and text that reads as a number) take a number mask: the first run of
//   the characters 0 # , . holding a 0 or # is the number, text before and after is
//   copied. '0' is a digit always shown, '#' a digit shown when needed, ',' in the
//   integer part asks for thousands separators, '.' starts the decimals. Rounding is
//   half away from zero. Examples: 1234.5 with "#,##0.00" → "1,234.50", with "0" →
//   "1235", with "¥0.0#" → "¥1234.5", 0.5 with "#.##" → ".5".
// - Any other value ignores the mask.
namespace zq::printing {

class ExpressionContext
{
public:
    virtual ~ExpressionContext() = default;
    virtual bool variable(const QString &name, QVariant *value) const = 0;
    virtual bool field(const QString &dataSet, const QString &field, QVariant *value) const = 0;
    // field empty: COUNT. Returns false when the data set is unknown.
    virtual bool aggregate(const QString &function, const QString &dataSet, const QString &field,
                           QVariant *value) const = 0;
    // What [PAGE#] and [TOTALPAGES] print.
    virtual QString pageNumberText() const { return QStringLiteral("1"); }
    virtual QString totalPagesText() const { return QStringLiteral("1"); }
};

// Replaces every [expression] of the text; names that cannot be resolved are added to
// *unresolved (when given) and print as nothing.
QString expandText(const QString &text, const ExpressionContext &ctx, QStringList *unresolved = nullptr);

// The value of one expression without brackets or mask ("RMDS."Amount"", "PAGE#").
QVariant evaluateExpression(const QString &expr, const ExpressionContext &ctx, bool *ok = nullptr);

// Formats a value with a mask as described above; an empty mask gives the plain text.
QString formatValue(const QVariant &value, const QString &mask);

// Splits "DataSet."Field"" into its parts; false when it is not of that form.
bool splitFieldRef(const QString &expr, QString *dataSet, QString *field);

} // namespace zq::printing
