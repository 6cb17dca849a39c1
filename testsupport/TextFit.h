#pragma once
// For screen-size tests: every text a window shows must fit the room its widget
// gives it. clippedTexts lists the ones that do not, one readable line each.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QWidget>

namespace zqtest {

namespace textfit {

inline QString who(const QWidget *w)
{
    QString name = w->objectName();
    if (name.isEmpty() && w->parentWidget())
        name = w->parentWidget()->objectName() + QStringLiteral("/…");
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + name;
}

inline QString plain(QString text)
{
    // A mnemonic's '&' takes no room; "&&" shows one.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

inline int widestLine(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

inline bool shown(const QWidget *w)
{
    return w->isVisible() && w->width() > 0 && w->height() > 0;
}

} // namespace textfit

// Texts of the visible widgets under root that are cut off: labels, buttons,
// line edits (their text, or the placeholder when empty), the header sections
// and the cells of item views (rows in view). A label or button with several
// lines must also fit in height. Item view cells and headers are measured with
// the view's own font; "slack" is the least room a box keeps for its frame.
inline QStringList clippedTexts(QWidget *root, int slack = 4)
{
    using namespace textfit;
    QStringList out;
    auto report = [&out](const QWidget *w, const QString &text, int need, int room) {
        out << QStringLiteral("%1 \"%2\": needs %3, has %4").arg(who(w), text).arg(need).arg(room);
    };
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : all) {
        if (!shown(w))
            continue;
        const QFontMetrics fm = w->fontMetrics();
        if (auto *l = qobject_cast<QLabel *>(w)) {
            const QString text = l->text();
            if (text.isEmpty() || Qt::mightBeRichText(text))
                continue;
            const QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            if (l->wordWrap()) {
                const QRect need = fm.boundingRect(QRect(0, 0, r.width(), 100000), Qt::TextWordWrap, text);
                if (need.height() > r.height() || need.width() > r.width())
                    report(w, text, need.height(), r.height());
                continue;
            }
            const int need = widestLine(fm, plain(text));
            if (need > r.width())
                report(w, text, need, r.width());
            const int lines = int(text.count(QLatin1Char('\n'))) + 1;
            if (lines > 1 && lines * fm.height() > r.height() + 2)
                report(w, text, lines * fm.height(), r.height());
            continue;
        }
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            const QString text = plain(b->text());
            if (text.isEmpty())
                continue;
            int room = b->width() - slack;
            if (auto *p = qobject_cast<QPushButton *>(b)) {
                // The style's own content box: a style sheet's padding and border count.
                QStyleOptionButton opt;
                opt.initFrom(p);
                opt.text = p->text();
                opt.icon = p->icon();
                opt.iconSize = p->iconSize();
                room = p->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, p).width();
            }
            if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b))
                room -= b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b)
                        + b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
            if (!b->icon().isNull() && text.count(QLatin1Char('\n')) == 0)
                room -= b->iconSize().width() + 4;
            const int need = widestLine(fm, text);
            if (need > room)
                report(w, text, need, room);
            const int lines = int(text.count(QLatin1Char('\n'))) + 1;
            if (lines > 1 && lines * fm.height() > b->height())
                report(w, text, lines * fm.height(), b->height());
            continue;
        }
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            const QString text = e->text().isEmpty() ? e->placeholderText() : e->displayText();
            if (text.isEmpty())
                continue;
            QStyleOptionFrame opt;
            opt.initFrom(e);
            const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
            const QMargins m = e->textMargins();
            const int room = r.width() - m.left() - m.right() - 4;   // the edit's own horizontal margin, both sides
            const int need = fm.horizontalAdvance(text);
            if (need > room)
                report(w, text, need, room);
            continue;
        }
        if (auto *h = qobject_cast<QHeaderView *>(w)) {
            QAbstractItemModel *model = h->model();
            if (!model || h->orientation() != Qt::Horizontal)
                continue;
            const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            for (int s = 0; s < h->count(); ++s) {
                if (h->isSectionHidden(s) || h->sectionSize(s) == 0)
                    continue;
                const QString text = model->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                const int need = widestLine(h->fontMetrics(), text) + 2 * margin;
                if (need > h->sectionSize(s))
                    report(h, text, need, h->sectionSize(s));
            }
            continue;
        }
        if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
            QAbstractItemModel *model = v->model();
            if (!model)
                continue;
            const QRect port = v->viewport()->rect();
            const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
            for (int row = 0; row < model->rowCount(v->rootIndex()); ++row) {
                for (int col = 0; col < model->columnCount(v->rootIndex()); ++col) {
                    const QModelIndex ix = model->index(row, col, v->rootIndex());
                    const QRect cell = v->visualRect(ix);
                    if (!cell.isValid() || !port.intersects(cell) || v->indexWidget(ix))
                        continue;
                    const QString text = ix.data(Qt::DisplayRole).toString();
                    if (text.isEmpty())
                        continue;
                    int need = widestLine(v->fontMetrics(), text) + 2 * margin;
                    if (!ix.data(Qt::DecorationRole).isNull())
                        need += v->iconSize().isValid() ? v->iconSize().width() + 4 : 20;
                    if (need > cell.width())
                        report(v, text, need, cell.width());
                }
            }
        }
    }
    return out;
}

// Gives a top-level window size (as a maximised window gets it), shows it and
// lets it lay out.
inline void showAtSize(QWidget *w, const QSize &size)
{
    w->resize(size);
    w->show();
    (void)QTest::qWaitForWindowExposed(w);
    QApplication::processEvents();
}

// The two screen sizes the windows must fit.
inline QList<QSize> screenSizes()
{
    return {QSize(1366, 768), QSize(1024, 768)};
}

} // namespace zqtest
