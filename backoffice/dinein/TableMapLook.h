#pragma once
#include "TableMapService.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QVector>

#include <functional>

class QAbstractItemDelegate;
class QObject;

// How the table map looks: state colours, legend, popup commands per state and
// the painting of a table or seating button.
namespace zq::dinein {

// Commands a table (or seating) offers in its popup menu.
enum TableCommand : unsigned {
    CmdOpenTable = 1,      // 开台
    CmdOrder = 2,          // 点菜
    CmdOpenBill = 4,       // 开单
    CmdNotifyKitchen = 8,  // 知会厨房
    CmdCheckout = 16,      // 结账
    CmdClear = 32,         // 清台
    CmdCancelReserve = 64, // 取消预订
};

// How a table state shows on the map: default colour, legend caption and the
// commands of the table popup.
struct TableStateLook {
    QColor colour;
    QString caption;
    unsigned commands = 0;
};
TableStateLook tableStateLook(int state);
// Commands of the seating popup for a seating's state.
unsigned seatingCommands(int state);
// A state whose table holds a bill one can open (opened, ordered, served, checked out, banquet secondary).
bool stateHasBill(int state);

// Colours are stored as Windows colour values (0x00BBGGRR).
QColor colourFromStored(qint64 bgr);
qint64 colourToStored(const QColor &c);
// Legend colours of states 1..8: the stored user colour, else the stored default,
// else the built-in one.
QVector<QColor> legendColours(const QList<StoredStateColour> &stored);

// Columns and rows of the table grid; zero columns when a button is wider than the grid.
struct GridShape {
    int columns = 0;
    int rows = 0;
};
GridShape tableGridShape(int gridWidth, int buttonWidth, int tableCount);

// Share of the tables in one state as the legend shows it ("#%"); "0%" when there are no tables.
QString legendPercentText(int count, int all);

// The type for a table button's title: the 12-point bold of the look, made
// smaller (down to 7 points) until title fits width, so "A01 大厅一号" shows
// whole on a narrow button; only what still does not fit is cut.
QFont tableTitleFont(const QFont &base, const QString &title, int width);

// A cell of the table or seating grid names its table by its index in this role.
constexpr int TableIndexRole = Qt::UserRole + 1;
// The table or seating at an index (nullptr beyond the list), and a state's colour.
using RoomLookup = std::function<const RoomStatus *(int index)>;
using StateColour = std::function<QColor(int state)>;

// Paints table (or seating) buttons: the state colour, the optional state
// picture, the banquet mark, the type (or card) and the code (and name).
QAbstractItemDelegate *tableButtonDelegate(bool seating, bool showIcon, bool posPY, RoomLookup lookup,
                                           StateColour colour, QObject *parent);

} // namespace zq::dinein
