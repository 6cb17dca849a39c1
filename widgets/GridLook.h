#pragma once

class QTableView;

namespace zq::core {
struct Options;
}

namespace zq::widgets {

// The grid look of the options: title-row colour (FixColor), row height
// (RowHeight), alternate-row colour (DoubleColor) and, on a data grid, the footer
// colour (FooterColor). A value of 0 leaves the grid's own setting. Colours are
// stored as 0xRRGGBB, as the main window writes FixColor.
void applyGridLook(QTableView *grid, const zq::core::Options &options);

} // namespace zq::widgets
