#pragma once
#include "MonitorSettings.h"

#include <QString>

namespace zq::monitor {

// The command box of the frame, Enter pressed: what the text asks for. The box is
// emptied by every command but WindowCommand (handed to the target window, which
// empties it) and Nothing on an empty text.
struct MonitorCommand {
    enum class Kind {
        Nothing,        // empty text
        Settings,       // "..1"
        Help,           // "..2"
        SelectWindow,   // a text with "*": number = what follows the first character
        ShowTable,      // a text with "/": tableCode = what follows the first character
        WindowCommand,  // anything else: for the target window (see WindowCommand)
        Ignored,        // "*" with no integer after it: the box is emptied, nothing more
    };
    Kind kind = Kind::Nothing;
    int number = 0;
    QString tableCode;
    QString text;       // the whole text (WindowCommand)
};

MonitorCommand parseMonitorCommand(const QString &text);

// A command for a bill window ("--", "+n", "-n").
struct WindowCommand {
    enum class Kind {
        Nothing,        // empty, not a number, a row out of range, "--" at a kitchen station
        SelectRow,      // "+n", 1 <= n <= rows: select row n
        ClearSelection, // "+0"
        CompleteRow,    // "-n", 1 <= n <= rows: select row n and complete its dish
        CompleteAll,    // "--" at a floor station: complete row 1 until the list is empty
    };
    Kind kind = Kind::Nothing;
    int row = 0;        // 1-based (SelectRow, CompleteRow)
};

// rows: the number of rows the window lists now.
WindowCommand parseWindowCommand(const QString &text, int rows, StationKind station);

} // namespace zq::monitor
