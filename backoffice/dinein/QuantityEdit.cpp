/*
 * Edits a quantity as text and steps it by whole units. Typed input passes through validate, which
 * checks only the shape of the number, while the arrows parse the text back through Money, so the
 * value is held nowhere but in the text. The stepped signal follows an arrow step; setText does
 * not emit it.
 */
#include "QuantityEdit.h"

#include "Money.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QRegularExpression>

using zq::Money;

QuantityEdit::QuantityEdit(QWidget *parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(false);
    lineEdit()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QSize QuantityEdit::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font());
    // As the spin boxes measure themselves: the widest text, two pixels for the cursor.
    const QSize text(fm.horizontalAdvance(QStringLiteral("9999.99")) + 2, lineEdit()->minimumSizeHint().height());
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &opt, text, this).expandedTo(QAbstractSpinBox::minimumSizeHint());
}

QSize QuantityEdit::sizeHint() const
{
    return minimumSizeHint().expandedTo(QAbstractSpinBox::sizeHint());
}

void QuantityEdit::setText(const QString &text)
{
    lineEdit()->setText(text);
}

QValidator::State QuantityEdit::validate(QString &input, int &) const
{
    // Letters never belong to a quantity; everything numeric-looking is kept so
    // that the window can refuse it with a reason.
    static const QRegularExpression form(QStringLiteral("^\\s*[+-]?\\d*(\\.\\d*)?\\s*$"));
    // Empty text, a lone sign and a lone point match too, so half-typed input is kept; callers
    // must parse the text before using it.
    return form.match(input).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
}

void QuantityEdit::fixup(QString &) const {}

QAbstractSpinBox::StepEnabled QuantityEdit::stepEnabled() const
{
    if (isReadOnly() || !isEnabled())
        return StepNone;
    const auto v = Money::parse(text().trimmed());
    StepEnabled e = StepUpEnabled;
    if (v && *v > Money::fromInt(1))
        e |= StepDownEnabled;
    return e;
}

void QuantityEdit::stepBy(int steps)
{
    const Money one = Money::fromInt(1);
    const Money current = Money::parse(text().trimmed()).value_or(Money());
    const std::optional<Money> next = current.checkedAdd(Money::fromInt(steps));
    if (!next)
        return;
    // From 2.5 the down arrow gives 1.5 and then 1, because 0.5 is raised to one. Unreadable text
    // counts as zero, so one step up gives 1.
    setText((*next < one ? one : *next).toPlainString());
    emit stepped();
}

#include "moc_QuantityEdit.cpp"
