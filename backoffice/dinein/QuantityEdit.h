#pragma once
#include <QAbstractSpinBox>

// The quantity editor of order entry: a decimal editor with spin arrows that step
// by one (never below 1). It holds what is typed (digits, a point, a sign) with no
// range of its own, so nothing is cut down silently: the window decides whether
// the quantity can be taken and says why when it cannot.
class QuantityEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit QuantityEdit(QWidget *parent = nullptr);

    void setText(const QString &text);
    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    // Room for a quantity such as "9999.99" beside the arrows: with no range of
    // its own the spin box would ask for room for an empty text only.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // An arrow (or the Up/Down key) changed the text.
    void stepped();

protected:
    StepEnabled stepEnabled() const override;
};
