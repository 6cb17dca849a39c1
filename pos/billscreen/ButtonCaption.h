#pragma once
#include <QFontMetrics>
#include <QString>

class QPushButton;

namespace zq::pos {

// A menu caption as a button of room pixels shows it whole: when a line of the
// name (the part before a blank line, which holds the price) is too wide, the
// name is broken again, character by character, into lines that fit. A single
// character wider than room stays on a line of its own.
QString fitCaption(const QString &caption, const QFontMetrics &fm, int room);
// The same for button b at its present size, with the font, border and padding
// its style gives it.
QString fitCaption(const QString &caption, QPushButton *b);

} // namespace zq::pos
