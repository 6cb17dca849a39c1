#pragma once
#include <QString>
#include <QStringList>

class QTableWidget;
class QWidget;

namespace zq::dinein {

// A read-only pick list of the front desk: whole rows, one at a time, no row
// numbers, the last column taking the rest of the width.
QTableWidget *makeListGrid(QWidget *parent, const QString &name, const QStringList &titles);

} // namespace zq::dinein
