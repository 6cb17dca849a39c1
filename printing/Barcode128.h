#pragma once
#include <QList>
#include <QString>

namespace zq::printing {

// Code 128, code set B (printable ASCII): the widths in modules of the bars and
// spaces, bar first, from the start symbol through the check symbol to the stop
// symbol (quiet zones not included). Characters outside set B are left out and
// make *ok false.
QList<int> code128Widths(const QString &text, bool *ok = nullptr);

} // namespace zq::printing
