/*
 * Breaks a menu caption into lines that fit a button, measuring with the font and contents area
 * the button really has, and leaves a caption that already fits unchanged.
 */
#include "ButtonCaption.h"

#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>

namespace zq::pos {

QString fitCaption(const QString &caption, const QFontMetrics &fm, int room)
{
    const qsizetype blank = caption.indexOf(QStringLiteral("\n\n"));
    const QString name = blank < 0 ? caption : caption.left(blank);
    // The rest keeps its leading blank line, so it can be joined on again unchanged.
    const QString rest = blank < 0 ? QString() : caption.mid(blank);
    bool fits = true;
    for (const QString &line : name.split(QLatin1Char('\n')))
        fits = fits && fm.horizontalAdvance(line) <= room;
    if (fits)
        return caption;
    QString whole = name;
    whole.remove(QLatin1Char('\n'));
    QStringList lines;
    QString line;
    for (const QChar c : whole) {
        // With room 40 and characters 13 wide, "abcd" breaks into "abc" (39) and "d", because a
        // fourth would make 52.
        if (!line.isEmpty() && fm.horizontalAdvance(line + c) > room) {
            lines << line;
            line.clear();
        }
        line += c;
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n')) + rest;
}

QString fitCaption(const QString &caption, QPushButton *b)
{
    // A button not yet shown may lack its style's font and padding; polishing applies them before
    // anything is measured.
    b->ensurePolished();
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = caption;
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    return fitCaption(caption, b->fontMetrics(), room.width());
}

} // namespace zq::pos
