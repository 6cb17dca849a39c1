/*
 * Measures how well the texts of a window stand out. textsOnGround renders the window once, walks
 * the widgets and pairs each text's colour, taken from palette or model, with the ground behind
 * it, mostly counted from the picture. contrastRatio turns such a pair into a number by way of
 * channel and luminance, and unreadable reports the pairs that fall below a limit.
 */
#include "Contrast.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include <cmath>

namespace zqtest {

namespace {

// Undoes the sRGB curve for one channel of 0 to 255, giving 0 to 1. The straight piece serves the
// darkest values; 119 takes the power branch and gives about 0.184.
double channel(double c)
{
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white 1. Alpha plays no part.
double luminance(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

// The commonest colour of rect in image: the ground behind a text.
QColor commonest(const QImage &image, const QRect &rect)
{
    // Clipping keeps pixel() inside the image. If nothing is left, the loops don't run and the
    // result is white.
    const QRect r = rect.intersected(image.rect());
    QHash<QRgb, int> counts;
    // Forcing alpha to opaque counts pixels that differ only in alpha as one colour.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0xffffffffu;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

// A widget inside a disabled parent counts as disabled too.
QPalette::ColorGroup groupOf(const QWidget *w)
{
    return w->isEnabled() ? QPalette::Active : QPalette::Disabled;
}

QString nameOf(const QWidget *w)
{
    const QString n = w->objectName();
    return QString::fromLatin1(w->metaObject()->className()) + (n.isEmpty() ? QString() : QLatin1Char('#') + n);
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    // The lighter colour goes on top, so the order of the arguments doesn't matter and the result
    // is at least 1. White on black is 1.05 / 0.05 = 21; grey 119 on white is 1.05 / 0.234, about
    // 4.48, just under a limit of 4.5.
    double la = luminance(a), lb = luminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

QList<TextOnGround> textsOnGround(QWidget *root, int maxRows)
{
    QList<TextOnGround> out;
    QWidget *window = root->window();
    const QImage image = window->grab().toImage();
    // The picture is in window coordinates, so a widget's own rectangle must be mapped before
    // counting.
    auto ground = [&](const QWidget *w, const QRect &local) {
        return commonest(image, QRect(w->mapTo(window, local.topLeft()), local.size()));
    };

    // findChildren leaves out root itself.
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : std::as_const(widgets)) {
        // Asks whether a widget would show with its window, so the window need not be on screen.
        if (!w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0)
            continue;
        const QPalette &p = w->palette();
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (!label->text().trimmed().isEmpty())
                out << TextOnGround{nameOf(w), label->text(), p.color(groupOf(w), w->foregroundRole()),
                                    ground(w, w->rect())};
        } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
            if (!box->title().isEmpty()) {
                // Only a strip one text line high is counted, or the box's contents could outvote
                // the ground of the title.
                const QRect title(0, 0, w->width(), w->fontMetrics().height());
                out << TextOnGround{nameOf(w), box->title(), p.color(groupOf(w), QPalette::WindowText),
                                    ground(w, title)};
            }
        } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
            auto *b = static_cast<QAbstractButton *>(w);
            if (!b->text().isEmpty())
                out << TextOnGround{nameOf(w), b->text(), p.color(groupOf(w), QPalette::WindowText),
                                    ground(w, w->rect())};
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // Hidden passwords and empty fields are passed over. Two pixels off each side keep the
            // frame out of the count.
            if (!edit->text().isEmpty() && edit->echoMode() == QLineEdit::Normal)
                out << TextOnGround{nameOf(w), edit->text(), p.color(groupOf(w), QPalette::Text),
                                    ground(w, w->rect().adjusted(2, 2, -2, -2))};
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            QAbstractItemModel *m = view->model();
            if (!m)
                continue;
            // visualRect speaks in viewport coordinates, so the mapping must start from the
            // viewport, not the view.
            QWidget *vp = view->viewport();
            const int rows = qMin(m->rowCount(view->rootIndex()), maxRows);
            const int cols = m->columnCount(view->rootIndex());
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    const QModelIndex i = m->index(r, c, view->rootIndex());
                    const QString text = i.data(Qt::DisplayRole).toString();
                    // A cell scrolled out of sight leaves an empty rectangle and is skipped.
                    const QRect rect = view->visualRect(i).intersected(vp->rect());
                    if (text.trimmed().isEmpty() || rect.isEmpty())
                        continue;
                    if (view->selectionModel() && view->selectionModel()->isSelected(i))
                        continue;   // drawn in the highlight colours
                    const bool enabled = view->isEnabled() && (m->flags(i) & Qt::ItemIsEnabled);
                    const QVariant fg = i.data(Qt::ForegroundRole);
                    const QColor cellColor = fg.isValid() ? fg.value<QBrush>().color()
                                                          : p.color(enabled ? QPalette::Active : QPalette::Disabled,
                                                                    QPalette::Text);
                    // An item's own brush decides the ground directly; a brush of style NoBrush
                    // counts as none, and the picture is used.
                    const QVariant bg = i.data(Qt::BackgroundRole);
                    const QColor groundColor = bg.isValid() && bg.value<QBrush>().style() != Qt::NoBrush
                                                   ? bg.value<QBrush>().color()
                                                   : ground(vp, rect);
                    out << TextOnGround{QStringLiteral("%1[%2,%3]").arg(nameOf(w)).arg(r).arg(c), text, cellColor,
                                        groundColor};
                }
        }
    }
    return out;
}

QStringList unreadable(const QList<TextOnGround> &samples, double minimum)
{
    // A ratio equal to minimum passes. Texts are cut to 20 characters to keep the lines short.
    QStringList lines;
    for (const TextOnGround &s : samples)
        if (s.ratio() < minimum)
            lines << QStringLiteral("%1 \"%2\": %3 on %4 = %5:1")
                         .arg(s.where, s.text.left(20), s.textColor.name(), s.ground.name())
                         .arg(s.ratio(), 0, 'f', 2);
    return lines;
}

} // namespace zqtest
