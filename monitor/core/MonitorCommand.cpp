/*
 * Turns typed text into a command in two stages that touch no state. parseMonitorCommand sorts the
 * frame's text, and what it leaves as WindowCommand goes to parseWindowCommand, which also needs
 * the row count and the station kind. Both read their number through one helper that skips the
 * first character unseen, so the order of the tests decides what a mixed text means.
 */
#include "MonitorCommand.h"

#include <optional>

namespace zq::monitor {

namespace {
// What follows the command's first character, as an integer.
std::optional<int> numberAfterFirst(const QString &text)
{
    bool ok = false;
    const int n = text.mid(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}
} // namespace

MonitorCommand parseMonitorCommand(const QString &text)
{
    MonitorCommand c;
    c.text = text;
    if (text.isEmpty())
        return c;
    if (text == QLatin1String("..1")) {
        c.kind = MonitorCommand::Kind::Settings;
        return c;
    }
    if (text == QLatin1String("..2")) {
        c.kind = MonitorCommand::Kind::Help;
        return c;
    }
    // "*" wins over "/" wherever they stand; the number or code is what follows
    // the first character, whatever that character is.
    if (text.contains(QLatin1Char('*'))) {
        const auto n = numberAfterFirst(text);
        // No range is checked here: "*7" gives number 7 and "*-2" gives -2, so the user of number
        // has to check it.
        c.kind = n ? MonitorCommand::Kind::SelectWindow : MonitorCommand::Kind::Ignored;
        c.number = n.value_or(0);
        return c;
    }
    if (text.contains(QLatin1Char('/'))) {
        c.kind = MonitorCommand::Kind::ShowTable;
        c.tableCode = text.mid(1);
        return c;
    }
    c.kind = MonitorCommand::Kind::WindowCommand;
    return c;
}

WindowCommand parseWindowCommand(const QString &text, int rows, StationKind station)
{
    WindowCommand c;
    if (text.isEmpty())
        return c;
    if (text == QLatin1String("--")) {
        if (station == StationKind::Floor)
            c.kind = WindowCommand::Kind::CompleteAll;
        return c;
    }
    // "+" is tested first and so wins: "-+2" selects row 2 and completes nothing.
    const bool select = text.contains(QLatin1Char('+'));
    if (!select && !text.contains(QLatin1Char('-')))
        return c;
    const auto n = numberAfterFirst(text);
    if (!n)
        return c;
    if (select && *n == 0) {
        c.kind = WindowCommand::Kind::ClearSelection;
        return c;
    }
    // "-0" ends here as Nothing, and so does every number while the window lists no rows.
    if (*n < 1 || *n > rows)
        return c;
    c.kind = select ? WindowCommand::Kind::SelectRow : WindowCommand::Kind::CompleteRow;
    c.row = *n;
    return c;
}

} // namespace zq::monitor
