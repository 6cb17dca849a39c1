/*
 * Lays out a report template with its data as pages of positioned items, and paints such a page.
 * ReportEngine::run() hands the work to an Impl, which sets title, page and summary bands aside
 * and walks the data sections. Each printed band goes through emitBand(), which builds it at its
 * final height, breaks the page if needed and puts the items at y. Expressions are answered from
 * the row cursor and the aggregate scope, so both must be set before a band is emitted. Page
 * numbers stay tokens until the last page is closed. paintPage() needs only the finished page and
 * no data.
 */
#include "ReportEngine.h"

#include "AppPaths.h"
#include "Barcode128.h"
#include "Expression.h"
#include "Money.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace zq::printing {

namespace {

// Layout units: fonts are sized in hundredths of a millimetre so that text measures
// the same on every device.
constexpr double kUnits = 100.0;

// Stand-ins for [PAGE#] and [TOTALPAGES] until the pages are known.
const QString kPageToken = QString(QChar(0xE000)) + QLatin1Char('P');
// Both tokens begin with the same private-use character, so run() can tell with one test whether
// an item needs its numbers filled in.
const QString kTotalToken = QString(QChar(0xE000)) + QLatin1Char('T');

// Painting and measuring share one unit, a hundredth of a millimetre: 12.5 mm becomes 1250.
QRectF toUnits(const QRectF &r)
{
    return QRectF(r.x() * kUnits, r.y() * kUnits, r.width() * kUnits, r.height() * kUnits);
}

// An empty result tells aggregate() that the value has no exact money form, and the sum is then
// given as a double.
std::optional<Money> moneyOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    return Money::tryFromDb(v);
}

} // namespace

QString defaultFontFamily()
{
    return QStringLiteral("WenQuanYi Zen Hei");
}

// The sort works on pointers, so the drawing order in items stays as it was. A barcode counts only
// when its caption is shown.
QString PreparedPage::text() const
{
    QList<const PageItem *> texts;
    for (const PageItem &it : items)
        if (it.kind == ObjectKind::Text || (it.kind == ObjectKind::Barcode && it.showText))
            texts << &it;
    // Tops that differ by no more than 0.01 mm count as one line and are read left to right, so a
    // rounding difference from the layout does not shuffle a row.
    std::stable_sort(texts.begin(), texts.end(), [](const PageItem *a, const PageItem *b) {
        if (qAbs(a->rect.top() - b->rect.top()) > 0.01)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList lines;
    for (const PageItem *it : texts)
        lines << it->text;
    return lines.join(QLatin1Char('\n'));
}

QFont ReportEngine::fontFor(const ReportObject &o)
{
    QFont f;
    QStringList families;
    if (!o.fontFamily.isEmpty())
        families << o.fontFamily;
    families << defaultFontFamily();
    f.setFamilies(families);
    // Points to hundredths of a millimetre: 10 pt is 10 * 25.4 / 72 = 3.528 mm, so the pixel size
    // is 353. The lower bound of 1 is there because Qt refuses a pixel size of zero.
    f.setPixelSize(qMax(1, qRound(o.fontSize * 25.4 / 72.0 * kUnits)));
    f.setBold(o.bold);
    f.setItalic(o.italic);
    // Hinting fits glyphs to the pixels of a device and would change text widths, so lines could
    // break differently on screen and on the printer.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Used by build() to find how far a stretched text must grow. An empty text needs 0 mm, so its
// object keeps the designed height.
double ReportEngine::textHeight(const ReportObject &o, const QString &text)
{
    const QFontMetricsF fm(fontFor(o));
    if (text.isEmpty())
        return 0;
    // These must stay the same flags as in paintPage(), or the painted text would wrap differently
    // from the measured one.
    const int flags = int(o.align) | (o.wordWrap ? int(Qt::TextWordWrap) : 0);
    // Only the width limits the text here; the height of 1e8 units is more than a text will fill.
    const QRectF r = fm.boundingRect(QRectF(0, 0, o.rect.width() * kUnits, 1e8), flags, text);
    return r.height() / kUnits;
}

// The state of one layout run, and the source of the values that expressions ask for. It holds
// pointers into the template and the data sets of the engine, so neither may change while run() is
// working.
struct ReportEngine::Impl : ExpressionContext {
    ReportEngine &e;
    const PageSetup &page;
    QMap<QString, const DataSet *> sets;     // lower-case name
    QMap<QString, QVariant> vars;            // lower-case name
    QMap<QString, int> cursor;               // lower-case data set name -> row printed now
    // Rows SUM and COUNT run over while a group footer prints.
    bool scoped = false;
    // Lower-case name of the set being grouped. Aggregates over another set ignore the scope.
    QString scopeSet;
    QList<int> scopeRows;

    QList<PreparedPage> pages;
    bool pageOpen = false;
    bool titleDone = false;
    // Where the next band goes, in mm from the top of the page.
    double y = 0;
    // Set below the title and page headers. A band that starts here is the first of its page, and
    // moving it to a new page would gain no room.
    double bodyTop = 0;
    // The lowest point a band may reach, which keeps the page footers' space free.
    double bodyBottom = 0;
    QList<const Band *> titles, headers, footers, summaries;
    QMap<const ReportObject *, QImage> images;

    Impl(ReportEngine &eng)
        : e(eng), page(eng.m_tmpl.page)
    {
        // Names are looked up without regard to case. Two names that differ only in case share one
        // entry, and the later one in map order wins.
        for (auto it = eng.m_dataSets.cbegin(); it != eng.m_dataSets.cend(); ++it)
            sets.insert(it.key().toLower(), &it.value());
        for (auto it = eng.m_variables.cbegin(); it != eng.m_variables.cend(); ++it)
            vars.insert(it.key().toLower(), it.value());
    }

    // Null for an unknown name, so each caller has to test the result.
    const DataSet *set(const QString &name) const { return sets.value(name.trimmed().toLower(), nullptr); }

    // ExpressionContext
    bool variable(const QString &name, QVariant *value) const override
    {
        const auto it = vars.constFind(name.trimmed().toLower());
        if (it == vars.cend())
            return false;
        *value = it.value();
        return true;
    }
    bool field(const QString &dsName, const QString &fieldName, QVariant *value) const override
    {
        const DataSet *ds = set(dsName);
        if (!ds || !ds->hasColumn(fieldName))
            return false;
        // While a band runs over the set, the cursor gives the row being printed. Outside such a
        // run, as in a title or summary, the set's own current row is used.
        const int row = cursor.value(dsName.trimmed().toLower(), ds->currentRow());
        *value = ds->value(row, fieldName);
        return true;
    }
    bool aggregate(const QString &fn, const QString &dsName, const QString &fieldName, QVariant *value) const override
    {
        const DataSet *ds = set(dsName);
        if (!ds)
            return false;
        // The group rows apply only to the set being grouped. Everywhere else the aggregate runs
        // over all visible rows, also inside a detail band whose printed rows are limited by a
        // link.
        const QList<int> rows = (scoped && scopeSet == dsName.trimmed().toLower()) ? scopeRows : ds->visibleRows();
        // COUNT is answered before the column is checked, so it needs no valid field name.
        if (fn == QLatin1String("COUNT")) {
            *value = int(rows.size());
            return true;
        }
        if (!ds->hasColumn(fieldName))
            return false;
        // Two totals run side by side. If every value converts to Money the exact one is returned;
        // a single value that does not switches the whole result to the double. With no rows the
        // result is still a Money, at its default value.
        Money sum;
        double dsum = 0;
        bool exact = true;
        for (const int r : rows) {
            const QVariant v = ds->value(r, fieldName);
            if (const std::optional<Money> m = moneyOf(v)) {
                sum += *m;
                dsum += double(m->raw()) / Money::Scale;
            } else {
                exact = false;
                dsum += v.toDouble();
            }
        }
        *value = exact ? QVariant::fromValue(sum) : QVariant(dsum);
        return true;
    }
    QString pageNumberText() const override { return kPageToken; }
    QString totalPagesText() const override { return kTotalToken; }

    // Works with the cursor and scope of the moment. Names that could not be resolved are gathered
    // in the engine, each once, however many rows repeat them.
    QString expand(const QString &text)
    {
        QStringList missing;
        const QString out = expandText(text, *this, &missing);
        for (const QString &m : std::as_const(missing))
            if (!e.m_unresolved.contains(m))
                e.m_unresolved << m;
        return out;
    }

    // Pictures are cached by the address of their template object, so a logo in a band printed for
    // 500 rows is decoded once. Embedded data comes first; the file is tried when there is none or
    // it cannot be decoded.
    QImage imageFor(const ReportObject &o)
    {
        const auto it = images.constFind(&o);
        if (it != images.cend())
            return it.value();
        QImage img;
        if (!o.pictureData.isEmpty())
            img = QImage::fromData(o.pictureData);
        if (img.isNull() && !o.pictureFile.isEmpty()) {
            QString path = o.pictureFile;
            // A relative path is looked up beside the template first, then through appFile(), so a
            // template folder can bring its own pictures.
            if (QFileInfo(path).isRelative()) {
                const QString local = QDir(e.m_templateDir).filePath(path);
                path = QFileInfo::exists(local) ? local : zq::appFile(path);
            }
            img.load(path);
        }
        // A null image is stored as well, so a missing file is not searched for again on each row.
        images.insert(&o, img);
        return img;
    }

    // One band filled in for one printing. Positions are relative to the band's top left corner
    // until put() moves them onto the page.
    struct Instance {
        double height = 0;
        QList<PageItem> items;
    };

    // Works in two passes: first each object becomes an item with its expanded text and its
    // growth, then objects are shifted down and the band height is found. Nothing is placed on a
    // page yet, so emitBand() can still decide on a break.
    Instance build(const Band &b)
    {
        Instance inst;
        inst.height = b.height;
        struct Placed {
            double top = 0, bottom = 0;   // as designed
            double grow = 0;              // extra height of a stretched text
        };
        // Runs parallel to inst.items: both get an entry for the same object or neither does, so
        // one index serves for both.
        QList<Placed> placed;
        for (const ReportObject &o : b.objects) {
            PageItem it;
            it.kind = o.kind;
            it.rect = o.rect;
            it.penWidth = o.penWidth;
            it.dashed = o.dashed;
            Placed pl;
            pl.top = o.rect.top();
            pl.bottom = o.rect.bottom();
            switch (o.kind) {
            case ObjectKind::Text: {
                it.text = expand(o.text);
                it.font = ReportEngine::fontFor(o);
                it.align = o.align;
                it.wordWrap = o.wordWrap;
                it.frame = o.frame;
                // A text designed 5 mm high that needs 14 mm grows by 9. A shorter text gives 0
                // and does not shrink its object.
                if (o.stretch)
                    pl.grow = qMax(0.0, ReportEngine::textHeight(o, it.text) - o.rect.height());
                break;
            }
            case ObjectKind::Line:
                it.line = o.line;
                // A line may be drawn upwards, so its ends are put in order before they are
                // compared with other objects.
                pl.top = qMin(o.line.y1(), o.line.y2());
                pl.bottom = qMax(o.line.y1(), o.line.y2());
                break;
            case ObjectKind::Rect:
                it.fill = o.fill;
                break;
            case ObjectKind::Picture:
                it.image = imageFor(o);
                it.keepAspect = o.keepAspect;
                // This continue belongs to the object loop: a picture that could not be loaded
                // adds no item and no entry in placed.
                if (it.image.isNull())
                    continue;
                break;
            case ObjectKind::Barcode: {
                it.text = expand(o.text);
                it.showText = o.showText;
                bool ok = true;
                it.bars = code128Widths(it.text, &ok);
                // The caption has a fixed size of 8 pt. The copy leaves the template object as it
                // is.
                ReportObject small = o;
                small.fontSize = 8;
                it.font = ReportEngine::fontFor(small);
                break;
            }
            }
            inst.items << it;
            placed << pl;
        }
        // A text that grows pushes down whatever starts below its designed bottom;
        // objects side by side take the largest push, stacked ones add up.
        QList<int> order(placed.size());
        for (int i = 0; i < order.size(); ++i)
            order[i] = i;
        // Sorted by designed top, so that the shifts of the objects above are known before the
        // ones below are worked out.
        std::stable_sort(order.begin(), order.end(), [&](int a, int c) { return placed.at(a).top < placed.at(c).top; });
        QList<double> shiftOf(placed.size(), 0.0);
        // Gives the push at a designed height from the first upto objects in order. If A spans 0
        // to 5 and grows by 9, and B spans 5 to 10 and grows by 4, B moves by 9 and an object at
        // 10 moves by 9 + 4 = 13. An object that starts above A's bottom is not pushed by A. The
        // 0.01 absorbs rounding where edges touch.
        auto pushAt = [&](double top, int upto) {
            double push = 0;
            for (int k = 0; k < upto; ++k) {
                const int j = order.at(k);
                if (placed.at(j).bottom <= top + 0.01)
                    push = qMax(push, shiftOf.at(j) + placed.at(j).grow);
            }
            return push;
        };
        for (int k = 0; k < order.size(); ++k)
            shiftOf[order.at(k)] = pushAt(placed.at(order.at(k)).top, k);
        for (int i = 0; i < inst.items.size(); ++i) {
            PageItem &it = inst.items[i];
            it.rect.translate(0, shiftOf.at(i));
            it.line.translate(0, shiftOf.at(i));
            it.rect.setHeight(it.rect.height() + placed.at(i).grow);
            // Keeps the designed gap under a text that grew. In a band of 20 mm, a text from 10 to
            // 15 that grows by 9 ends at 24 and the band becomes 24 + 5 = 29 mm. An object
            // reaching below the band's edge also makes it taller.
            inst.height = qMax(inst.height, it.rect.bottom() + (placed.at(i).grow > 0
                                                                   ? qMax(0.0, b.height - placed.at(i).bottom)
                                                                   : 0.0));
        }
        // The lower edge of the band is treated like an object starting at b.height, so pushes
        // that add up through stacked texts lengthen the band too.
        inst.height = qMax(inst.height, b.height + pushAt(b.height, int(order.size())));
        return inst;
    }

    // Adds up designed heights, because the footers are built only when the page ends but their
    // space must be reserved when it starts.
    double footerHeight() const
    {
        double h = 0;
        for (const Band *b : footers)
            h += b->height;
        return h;
    }

    // Moves a band from its own coordinates to those of the page and advances y. It needs an open
    // page and does not check for room; emitBand() does that.
    void put(const Instance &inst)
    {
        for (PageItem it : inst.items) {
            it.rect.translate(page.marginLeft, y);
            it.line.translate(page.marginLeft, y);
            pages.last().items << it;
        }
        y += inst.height;
    }

    // Sets the limits of the page, then places the title (first page only) and the page headers.
    // These go through put() directly, since emitBand() could start another page from in here.
    void startPage()
    {
        PreparedPage p;
        // The length of a roll is not known yet; endPage() fills it in.
        p.sizeMm = QSizeF(page.width, page.isRoll() ? 0 : page.height);
        pages << p;
        pageOpen = true;
        y = page.marginTop;
        bodyTop = y;
        bodyBottom = page.isRoll() ? 1e9 : page.height - page.marginBottom - footerHeight();
        if (!titleDone) {
            titleDone = true;
            for (const Band *b : std::as_const(titles))
                put(build(*b));
        }
        for (const Band *b : std::as_const(headers))
            put(build(*b));
        // Only now is the body's top known, as stretched headers may be taller than designed.
        bodyTop = y;
    }

    // Does nothing when no page is open, so the closing call in run() is harmless after a band
    // that already ended its page.
    void endPage()
    {
        if (!pageOpen)
            return;
        // On a roll the footers follow the last band directly and the paper ends below them.
        if (page.isRoll()) {
            for (const Band *b : std::as_const(footers))
                put(build(*b));
            pages.last().sizeMm.setHeight(y + page.marginBottom);
        } else {
            // On a sheet the footers sit at the bottom however full the page is: with 297 mm, a
            // margin of 10 and footers of 8 they start at 279.
            y = page.height - page.marginBottom - footerHeight();
            for (const Band *b : std::as_const(footers))
                put(build(*b));
        }
        pageOpen = false;
    }

    void emitBand(const Band &b)
    {
        // A page is started only when something goes on it, so that its header shows
        // the row being printed.
        if (!pageOpen)
            startPage();
        // Built before the fit is tested, because stretched text decides the real height.
        Instance inst = build(b);
        // With bodyBottom at 279, a band of 8 mm at y = 275 would end at 283 and goes to a new
        // page. The test against bodyTop makes a band taller than the body print on the page it
        // begins, instead of leaving an empty page before it.
        if (!page.isRoll() && y + inst.height > bodyBottom && y > bodyTop + 0.001) {
            endPage();
            startPage();
        }
        put(inst);
        if (b.newPageAfter)
            endPage(); // the footer still sees this row

    }

    QList<int> rowsOf(const Band &b, const DataSet &ds) const
    {
        if (!b.currentRowOnly)
            return ds.visibleRows();
        // The current row is taken without asking whether it is among the visible ones. A negative
        // index means there is none, and nothing prints.
        const int c = ds.currentRow();
        return c >= 0 ? QList<int>{c} : QList<int>{};
    }

    // Called once for each master row. A detail band without a data set prints once per call; with
    // a null master no link is tested and all its rows print.
    void runDetails(const QList<const Band *> &details, const DataSet *master, int masterRow)
    {
        for (const Band *db : details) {
            const DataSet *dd = set(db->dataSet);
            if (db->dataSet.isEmpty()) {
                emitBand(*db);
                continue;
            }
            if (!dd) {
                noteMissing(db->dataSet);
                continue;
            }
            const QString key = db->dataSet.trimmed().toLower();
            // The detail may use a set that already has a cursor, even the master's own. Its old
            // row is put back afterwards, so that later bands see the row they belong to.
            const bool hadCursor = cursor.contains(key);
            const int oldCursor = cursor.value(key);
            for (const int r : rowsOf(*db, *dd)) {
                // Keys are compared as text, so a number 7 in one set matches the string "7" in
                // the other. Without a detail field every row passes.
                if (master && !db->linkDetailField.isEmpty()
                    && dd->value(r, db->linkDetailField).toString()
                           != master->value(masterRow, db->linkMasterField).toString())
                    continue;
                cursor[key] = r;
                emitBand(*db);
            }
            if (hadCursor)
                cursor[key] = oldCursor;
            else
                cursor.remove(key);
        }
    }

    void noteMissing(const QString &name)
    {
        if (!e.m_unresolved.contains(name))
            e.m_unresolved << name;
    }

    void runSection(const QList<const Band *> &groupHeaders, const Band &master,
                    const QList<const Band *> &details, const QList<const Band *> &groupFooters)
    {
        // A section without data prints each of its bands once, in template order.
        if (master.dataSet.isEmpty()) {
            for (const Band *g : groupHeaders)
                emitBand(*g);
            emitBand(master);
            runDetails(details, nullptr, -1);
            for (const Band *g : groupFooters)
                emitBand(*g);
            return;
        }
        const DataSet *ds = set(master.dataSet);
        if (!ds) {
            noteMissing(master.dataSet);
            return;
        }
        const QString key = master.dataSet.trimmed().toLower();
        const QList<int> rows = rowsOf(master, *ds);
        const int levels = int(groupHeaders.size());
        // Footer j closes the group of header (levels - 1 - j): footers come innermost first.
        auto footerFor = [&](int level) -> const Band * {
            // With three headers and one footer, level 2 gives 3 - 1 - 2 = 0 and gets the footer,
            // while levels 1 and 0 point past the list and have none.
            const int j = levels - 1 - level;
            return (j >= 0 && j < groupFooters.size()) ? groupFooters.at(j) : nullptr;
        };
        QList<int> groupStart(levels, 0);
        QStringList prevKeys;
        // Prints the footers from the innermost level up to fromLevel. endIndex is one past the
        // last row of the closing groups and must be at least 1.
        auto closeGroups = [&](int fromLevel, int endIndex) {
            for (int l = levels - 1; l >= fromLevel; --l) {
                const Band *f = footerFor(l);
                if (!f)
                    continue;
                // The footer belongs to the group that ended, so the cursor goes back to its last
                // row. If rows 0 to 2 form the group and row 3 starts the next, the cursor shows
                // row 2 and SUM runs over rows 0 to 2.
                cursor[key] = rows.at(endIndex - 1);
                scoped = true;
                scopeSet = key;
                scopeRows = rows.mid(groupStart.at(l), endIndex - groupStart.at(l));
                emitBand(*f);
                scoped = false;
            }
        };
        for (int i = 0; i < rows.size(); ++i) {
            cursor[key] = rows.at(i);
            QStringList keys;
            for (const Band *g : groupHeaders)
                keys << expand(g->groupExpr);
            // On the first row 0 stays, which opens the groups of all levels.
            int changed = 0;
            if (i > 0) {
                // Finds the outermost level whose key differs; levels means none does. Going from
                // 2023/12 to 2024/12 gives 0, so the month group closes and reopens too although
                // its own key is equal.
                changed = levels;
                for (int l = 0; l < levels; ++l) {
                    if (keys.at(l) != prevKeys.at(l)) {
                        changed = l;
                        break;
                    }
                }
                if (changed < levels) {
                    closeGroups(changed, i);
                    // closeGroups() left the cursor on the previous row, and the new headers must
                    // show this one.
                    cursor[key] = rows.at(i);
                }
            }
            for (int l = changed; l < levels; ++l) {
                groupStart[l] = i;
                emitBand(*groupHeaders.at(l));
            }
            emitBand(master);
            runDetails(details, ds, rows.at(i));
            prevKeys = keys;
        }
        // No later row closes the last groups, so it is done here. Without rows no group was
        // opened.
        if (!rows.isEmpty())
            closeGroups(0, int(rows.size()));
        // Without a cursor, bands printed after the section read the set's current row again.
        cursor.remove(key);
    }

    void run()
    {
        const QList<Band> &bands = e.m_tmpl.bands;
        // These bands are gathered first, wherever they stand in the template, since the first
        // page already needs the headers and the footers' height.
        for (const Band &b : bands) {
            switch (b.type) {
            case BandType::Title: titles << &b; break;
            case BandType::PageHeader: headers << &b; break;
            case BandType::PageFooter: footers << &b; break;
            case BandType::Summary: summaries << &b; break;
            default: break;
            }
        }
        if (bands.isEmpty())
            return;

        int i = 0;
        const int n = int(bands.size());
        auto dataBand = [](const Band &b) {
            return b.type == BandType::MasterData || b.type == BandType::Detail || b.type == BandType::GroupHeader
                   || b.type == BandType::GroupFooter;
        };
        while (i < n) {
            if (!dataBand(bands.at(i))) {
                ++i;
                continue;
            }
            QList<const Band *> gh, det, gf;
            while (i < n && bands.at(i).type == BandType::GroupHeader)
                gh << &bands.at(i++);
            // Other kinds of band may stand between the parts of a section.
            while (i < n && !dataBand(bands.at(i)))
                ++i;
            if (i >= n)
                break;
            // A detail band with no master before it takes the master's place here and runs over
            // its own data set.
            const Band *master = &bands.at(i++);
            if (master->type == BandType::GroupFooter) {
                continue; // a footer without its master band: nothing to close
            }
            while (i < n && bands.at(i).type == BandType::Detail)
                det << &bands.at(i++);
            while (i < n && bands.at(i).type == BandType::GroupFooter)
                gf << &bands.at(i++);
            runSection(gh, *master, det, gf);
        }
        for (const Band *b : std::as_const(summaries))
            emitBand(*b);
        // When no band was emitted, for lack of rows, there is still one page with title, headers
        // and footers.
        if (!pageOpen && pages.isEmpty())
            startPage();
        endPage();

        // Only now is the page count final, so the tokens can be replaced.
        const QString total = QString::number(pages.size());
        for (int p = 0; p < pages.size(); ++p) {
            const QString num = QString::number(p + 1);
            for (PageItem &it : pages[p].items) {
                if (!it.text.contains(QChar(0xE000)))
                    continue;
                it.text.replace(kPageToken, num);
                it.text.replace(kTotalToken, total);
            }
        }
    }
};

// Template, data sets and variables are kept as references and must outlive the engine; only the
// folder name is copied.
ReportEngine::ReportEngine(const ReportTemplate &tmpl, const QMap<QString, DataSet> &dataSets,
                           const QVariantMap &variables, const QString &templateDir)
    : m_tmpl(tmpl), m_dataSets(dataSets), m_variables(variables), m_templateDir(templateDir)
{
}

// Each call starts with a new Impl and an empty list of names, so unresolved() speaks of the last
// run only.
QList<PreparedPage> ReportEngine::run()
{
    m_unresolved.clear();
    Impl impl(*this);
    impl.run();
    return impl.pages;
}

void paintPage(QPainter &p, const PreparedPage &page, double pxPerMm)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // At 8 px per mm the scale is 0.08, so 10 mm, or 1000 units, comes out as 80 px.
    const double s = pxPerMm / kUnits;
    p.scale(s, s);
    for (const PageItem &it : page.items) {
        QPen pen(Qt::black);
        // Qt draws a pen of width 0 as one device pixel at any scale, so a minimum of 0.05 mm is
        // kept.
        pen.setWidthF(qMax(0.05, it.penWidth) * kUnits);
        pen.setCapStyle(Qt::FlatCap);
        if (it.dashed)
            pen.setStyle(Qt::DashLine);
        const QRectF r = toUnits(it.rect);
        switch (it.kind) {
        case ObjectKind::Text: {
            p.setFont(it.font);
            p.setPen(Qt::black);
            const int flags = int(it.align) | (it.wordWrap ? int(Qt::TextWordWrap) : 0);
            p.drawText(r, flags, it.text);
            if (it.frame) {
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            }
            break;
        }
        case ObjectKind::Line:
            p.setPen(pen);
            p.drawLine(QLineF(it.line.p1() * kUnits, it.line.p2() * kUnits));
            break;
        case ObjectKind::Rect:
            // For a rectangle a width of 0 means no outline at all; the minimum pen width does not
            // apply.
            p.setPen(it.penWidth > 0 ? pen : QPen(Qt::NoPen));
            p.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
            p.drawRect(r);
            break;
        case ObjectKind::Picture: {
            QRectF target = r;
            if (it.keepAspect && !it.image.isNull()) {
                // The picture is fitted inside the object and centred, so the space left over is
                // split between two opposite sides.
                QSizeF sz = QSizeF(it.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                target = QRectF(r.topLeft(), sz);
                target.moveCenter(r.center());
            }
            p.drawImage(target, it.image);
            break;
        }
        case ObjectKind::Barcode: {
            int modules = 20; // quiet zones of ten modules each side
            for (const int w : it.bars)
                modules += w;
            const double textH = it.showText ? QFontMetricsF(it.font).height() : 0;
            // The code is stretched to the object's width: bars of 90 modules plus 20 quiet ones
            // in 55 mm make modules of 0.5 mm.
            const double module = r.width() / modules;
            // The caption takes its height from the bars, but at least half of the object stays
            // for them.
            const double barH = qMax(r.height() - textH, r.height() / 2);
            double x = r.left() + 10 * module;
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            for (int i = 0; i < it.bars.size(); ++i) {
                const double w = it.bars.at(i) * module;
                // Widths alternate between bar and gap, starting with a bar, so only even entries
                // are drawn while x advances for all.
                if (i % 2 == 0)
                    p.drawRect(QRectF(x, r.top(), w, barH));
                x += w;
            }
            if (it.showText) {
                p.setFont(it.font);
                p.setPen(Qt::black);
                p.drawText(QRectF(r.left(), r.top() + barH, r.width(), textH), Qt::AlignHCenter | Qt::AlignTop,
                           it.text);
            }
            break;
        }
        }
    }
    p.restore();
}

} // namespace zq::printing
