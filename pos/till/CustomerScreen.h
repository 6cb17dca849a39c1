#pragma once
#include <QString>

#include <functional>

class QAbstractItemModel;
class QWidget;

namespace zq::pos {

// The customer-facing advertising screen as the start screen and the bill
// screen see it. The screen registers itself while it lives, so a bill screen
// opened later finds it; without one, nothing is shown anywhere.
class CustomerScreen {
public:
    virtual ~CustomerScreen();
    // The bill screen's lines (nullptr unbinds when the bill screen closes).
    virtual void bindLines(QAbstractItemModel *lines) = 0;
    // The caption and amount text the customer display shows.
    virtual void ShowAmount(const QString &caption, const QString &amount) = 0;

    static CustomerScreen *current();
    static void setCurrent(CustomerScreen *screen);

    // Makes the screen at start; a program installs it.
    using Maker = std::function<QWidget *()>;
    static Maker &maker();
};

} // namespace zq::pos
