/*
 * Builds a popup menu owned by parent, whose four actions call run with their export kind.
 */
#include "ExportMenu.h"

#include <QMenu>

namespace zq::core {

QMenu *exportMenu(QWidget *parent, const std::function<void(int kind)> &run)
{
    auto *menu = new QMenu(parent);
    const QList<QPair<QString, int>> items{{QStringLiteral("导出EXCEL"), 5}, {QStringLiteral("导出WORD"), 4},
                                           {QStringLiteral("导出网页"), 3}, {QStringLiteral("导出文本"), 1}};
    for (const auto &[text, kind] : items) {
        const int k = kind;
        // The lambda copies run, since the menu outlives this call.
        menu->addAction(text, parent, [run, k] { run(k); });
    }
    return menu;
}

} // namespace zq::core
