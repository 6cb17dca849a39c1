#pragma once
// Contrast of the texts a widget paints against what lies behind them, as the
// screen-reading guidelines measure it (relative luminance, 1:1 to 21:1).
#include <QAbstractItemView>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

class QWidget;

namespace zqtest {

double contrastRatio(const QColor &a, const QColor &b);

// One text as painted: where it is, its colour, the colour behind it.
struct TextOnGround {
    QString where;
    QString text;
    QColor textColor;
    QColor ground;
    double ratio() const { return contrastRatio(textColor, ground); }
};

// The texts of root and its visible children: labels, group box titles, check
// and radio boxes, line edits and the cells of item views (their first rows).
// The text colour is what the widget paints with (its polished palette in its
// current state, or an item's own foreground); the ground is read from the
// window as rendered (the commonest colour of the text's rectangle), so
// style sheets, skins and parents' backgrounds all count.
QList<TextOnGround> textsOnGround(QWidget *root, int maxRows = 30);

// The samples below minimum, one line each; empty when all are readable.
QStringList unreadable(const QList<TextOnGround> &samples, double minimum = 4.5);

} // namespace zqtest
