#pragma once
#include <QString>
#include <functional>

class QMenu;

namespace zq {
class Db;
}

namespace zq::core {

// The business shifts as menu items (the bill audit's shift menu).
class BusinessShiftMenu {
public:
    // Appends one action per shift (text B_Name, data Aut_ID) to menu; a click
    // calls onClick with the shift's Aut_ID. Items already in the menu stay.
    static bool FillBusinessShiftMenu(zq::Db &db, QMenu *menu, const std::function<void(int)> &onClick,
                                      QString *error = nullptr);
};

} // namespace zq::core
