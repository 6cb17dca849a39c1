#pragma once
#include <functional>

class QBoxLayout;
class QPushButton;
class TFrmBase;

namespace zq::dinein {

// The buttons every picker ends with, added to row and wired: "确定(F4)" and F4
// run confirm, "关闭" closes the picker without a choice, "帮助(&F1)" opens the help.
void addPickerButtons(TFrmBase *picker, QBoxLayout *row, QPushButton *&ok, QPushButton *&close,
                      QPushButton *&help, const std::function<void()> &confirm);

} // namespace zq::dinein
