#pragma once
#include <functional>

class QMenu;
class QWidget;

namespace zq::core {

// The export menu every list offers: "导出EXCEL", "导出WORD", "导出网页", "导出文本"
// (kinds 5, 4, 3, 1 of ExportGridToFile); run gets the kind chosen.
QMenu *exportMenu(QWidget *parent, const std::function<void(int kind)> &run);

} // namespace zq::core
