#pragma once
#include <QString>

namespace zq::pos {

// A file of the program folder found whatever the letter case of its folders
// and name ("KPOS/main.jpg" finds kpos/Main.JPG); empty when there is none.
QString findCaseless(const QString &relativePath);

} // namespace zq::pos
