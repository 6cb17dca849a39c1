#pragma once
#include <QDialog>

#include <functional>

namespace zq::pos {

class TCanYinPublic;

// The windows the start screen opens after a login that live elsewhere: the
// bill screen (登陆点菜 and the card and finger logins) and the cashier shift
// form (当班交班). A program installs their makers; without one the start
// screen says that the window is not there.
struct TillScreens {
    using Maker = std::function<QDialog *(TCanYinPublic &pub, QWidget *parent)>;
    static Maker &billScreen();
    static Maker &shiftForm();
    // Opened from the bill screen: the void form (作废单据, "..4") and the
    // period summary ("..5").
    static Maker &voidForm();
    static Maker &summaryForm();
};

} // namespace zq::pos
