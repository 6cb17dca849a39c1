/*
 * Turns the shift rows into menu actions that report the clicked shift's id through a callback.
 */
#include "BusinessShiftMenu.h"

#include "BusinessShifts.h"

#include <QAction>
#include <QMenu>

namespace zq::core {

bool BusinessShiftMenu::FillBusinessShiftMenu(zq::Db &db, QMenu *menu, const std::function<void(int)> &onClick,
                                           QString *error)
{
    QList<BusinessShift> rows;
    if (!menu || !BusinessShifts::List(db, rows, error))
        return false;
    for (const BusinessShift &s : rows) {
        QAction *a = menu->addAction(s.name);
        a->setData(s.autId);
        // The lambda keeps its own copy of the id because rows is gone by the time of a click.
        const int id = s.autId;
        if (onClick)
            QObject::connect(a, &QAction::triggered, menu, [onClick, id] { onClick(id); });
    }
    return true;
}

} // namespace zq::core
