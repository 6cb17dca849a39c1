#pragma once

class QTableView;

namespace zq::widgets {

// Rows looked at when fitting date columns.
constexpr int kDateScanRows = 50;

// Widens the columns of view whose first rows hold dates or times (typed, or
// text such as "2026-12-18 09:30") until those show whole; never narrows one.
void widenDateColumns(QTableView *view);

// The same after every change of the view's rows, once the change is done
// (a grid filled cell by cell is measured once, when control comes back).
void keepDateColumnsWide(QTableView *view);

} // namespace zq::widgets
