/*
 * Converts a report template to XML and back, and maps band types to their stored names and
 * captions. toXml() writes the page and then each band with its objects in order, leaving out many
 * values that equal their default. fromXml() reads them in one forward pass into a separate
 * template and supplies those defaults, so the two methods must be changed together. Number errors
 * are collected by Attrs and checked after each element; the first error ends the reading.
 */
#include "ReportModel.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace zq::printing {

namespace {

// Ties a band type to the word stored in files and to the caption shown to the user.
struct BandName {
    BandType type;
    const char *xml;
    const char *caption;
};

// A new band type needs a row here; without one toXml() would write an empty type, which fromXml()
// refuses. The XML words are part of saved templates and must stay, while captions are free to
// change.
const BandName kBandNames[] = {
    {BandType::Title, "title", "标题"},
    {BandType::PageHeader, "pageHeader", "页眉"},
    {BandType::MasterData, "masterData", "主数据"},
    {BandType::Detail, "detail", "明细数据"},
    {BandType::GroupHeader, "groupHeader", "分组头"},
    {BandType::GroupFooter, "groupFooter", "分组尾"},
    {BandType::PageFooter, "pageFooter", "页脚"},
    {BandType::Summary, "summary", "汇总"},
};

// Ten significant digits hide binary rounding, so 0.1 + 0.2 is written as 0.3. The decimal sign is
// a point in every locale, as the reading side expects.
QString num(double v)
{
    return QString::number(v, 'g', 10);
}

// An alignment that is neither centred nor right, such as justified, is stored as left.
QString alignName(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

QString valignName(Qt::Alignment a)
{
    if (a & Qt::AlignVCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignBottom)
        return QStringLiteral("bottom");
    return QStringLiteral("top");
}

// The reverse of alignName() and valignName(). Missing or unknown words give left and top, so a
// bad word is no error.
Qt::Alignment alignFrom(const QString &h, const QString &v)
{
    Qt::Alignment a = Qt::AlignLeft;
    if (h == QLatin1String("center"))
        a = Qt::AlignHCenter;
    else if (h == QLatin1String("right"))
        a = Qt::AlignRight;
    if (v == QLatin1String("center"))
        a |= Qt::AlignVCenter;
    else if (v == QLatin1String("bottom"))
        a |= Qt::AlignBottom;
    else
        a |= Qt::AlignTop;
    return a;
}

// Attribute access with defaults; a malformed number is an error of the file.
class Attrs {
public:
    // Keeps a reference and a pointer only, so the attributes and the error string must outlive
    // this object.
    Attrs(const QXmlStreamAttributes &a, QString *err) : m_a(a), m_err(err) {}
    QString str(const char *n, const QString &def = QString()) const
    {
        const QLatin1String k(n);
        return m_a.hasAttribute(k) ? m_a.value(k).toString() : def;
    }
    // A missing attribute gives the default silently. One that is present but not a number, even
    // an empty one, gives the default and records an error for fromXml() to report.
    double dbl(const char *n, double def) const
    {
        const QLatin1String k(n);
        if (!m_a.hasAttribute(k))
            return def;
        bool ok = false;
        const double v = m_a.value(k).toDouble(&ok);
        // Only the first error is kept, so the message names the attribute that failed first.
        if (!ok && m_err->isEmpty())
            *m_err = QStringLiteral("attribute %1 is not a number").arg(QString::fromLatin1(n));
        return ok ? v : def;
    }
    bool flag(const char *n, bool def) const
    {
        const QLatin1String k(n);
        if (!m_a.hasAttribute(k))
            return def;
        const QStringView v = m_a.value(k);
        // Anything but "1" or "true" is false, even where the default is true: wrap="yes" turns
        // wrapping off.
        return v == QLatin1String("1") || v == QLatin1String("true");
    }

private:
    const QXmlStreamAttributes &m_a;
    QString *m_err;
};

} // namespace

QString bandTypeName(BandType t)
{
    for (const BandName &b : kBandNames)
        if (b.type == t)
            return QString::fromLatin1(b.xml);
    return QString();
}

// Upper and lower case are treated alike. On failure the target is left unchanged.
bool bandTypeFromName(const QString &name, BandType *t)
{
    for (const BandName &b : kBandNames) {
        if (name.compare(QLatin1String(b.xml), Qt::CaseInsensitive) == 0) {
            *t = b.type;
            return true;
        }
    }
    return false;
}

QString bandTypeCaption(BandType t)
{
    for (const BandName &b : kBandNames)
        if (b.type == t)
            return QString::fromUtf8(b.caption);
    return QString();
}

// Only the size is set; the margins keep the defaults of PageSetup.
PageSetup PageSetup::a4(bool landscape)
{
    PageSetup p;
    p.width = landscape ? 297 : 210;
    p.height = landscape ? 210 : 297;
    return p;
}

// The height is 0 because the length of a roll follows from what is printed. With margins of 3 mm
// an 80 mm roll leaves 74 mm for the content.
PageSetup PageSetup::roll(double widthMm)
{
    PageSetup p;
    p.width = widthMm;
    p.height = 0;
    p.marginLeft = p.marginRight = 3;
    p.marginTop = p.marginBottom = 3;
    return p;
}

// Gives the first band of that type, or -1 when there is none.
int ReportTemplate::indexOf(BandType t) const
{
    for (int i = 0; i < bands.size(); ++i)
        if (bands.at(i).type == t)
            return i;
    return -1;
}

QByteArray ReportTemplate::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));

    // An empty element takes the attributes that follow and closes itself at the next element, so
    // it gets no writeEndElement().
    w.writeEmptyElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("width"), num(page.width));
    w.writeAttribute(QStringLiteral("height"), num(page.height));
    w.writeAttribute(QStringLiteral("left"), num(page.marginLeft));
    w.writeAttribute(QStringLiteral("top"), num(page.marginTop));
    w.writeAttribute(QStringLiteral("right"), num(page.marginRight));
    w.writeAttribute(QStringLiteral("bottom"), num(page.marginBottom));
    if (!page.printerName.isEmpty())
        w.writeAttribute(QStringLiteral("printer"), page.printerName);

    for (const Band &b : bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
        w.writeAttribute(QStringLiteral("height"), num(b.height));
        if (!b.dataSet.isEmpty())
            w.writeAttribute(QStringLiteral("dataSet"), b.dataSet);
        if (b.currentRowOnly)
            w.writeAttribute(QStringLiteral("range"), QStringLiteral("current"));
        if (b.newPageAfter)
            w.writeAttribute(QStringLiteral("newPage"), QStringLiteral("1"));
        if (!b.groupExpr.isEmpty())
            w.writeAttribute(QStringLiteral("group"), b.groupExpr);
        // Stored as one attribute, detail field first, such as link="OrderId=Id".
        if (!b.linkDetailField.isEmpty())
            w.writeAttribute(QStringLiteral("link"), b.linkDetailField + QLatin1Char('=') + b.linkMasterField);
        for (const ReportObject &o : b.objects) {
            switch (o.kind) {
            case ObjectKind::Line:
                w.writeEmptyElement(QStringLiteral("line"));
                w.writeAttribute(QStringLiteral("x1"), num(o.line.x1()));
                w.writeAttribute(QStringLiteral("y1"), num(o.line.y1()));
                w.writeAttribute(QStringLiteral("x2"), num(o.line.x2()));
                w.writeAttribute(QStringLiteral("y2"), num(o.line.y2()));
                w.writeAttribute(QStringLiteral("width"), num(o.penWidth));
                if (o.dashed)
                    w.writeAttribute(QStringLiteral("dash"), QStringLiteral("1"));
                // A line is described by its ends, so it skips the position attributes below. Its
                // empty element needs no closing either.
                continue;
            case ObjectKind::Text:
                w.writeStartElement(QStringLiteral("text"));
                break;
            case ObjectKind::Rect:
                w.writeEmptyElement(QStringLiteral("rect"));
                break;
            case ObjectKind::Picture:
                w.writeStartElement(QStringLiteral("picture"));
                break;
            case ObjectKind::Barcode:
                w.writeStartElement(QStringLiteral("barcode"));
                break;
            }
            // Common to the remaining kinds. Attributes have to come before any text content,
            // which is why the texts are written further down.
            w.writeAttribute(QStringLiteral("x"), num(o.rect.x()));
            w.writeAttribute(QStringLiteral("y"), num(o.rect.y()));
            w.writeAttribute(QStringLiteral("w"), num(o.rect.width()));
            w.writeAttribute(QStringLiteral("h"), num(o.rect.height()));
            if (o.kind == ObjectKind::Text) {
                if (!o.fontFamily.isEmpty())
                    w.writeAttribute(QStringLiteral("font"), o.fontFamily);
                w.writeAttribute(QStringLiteral("size"), num(o.fontSize));
                if (o.bold)
                    w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
                if (o.italic)
                    w.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
                w.writeAttribute(QStringLiteral("align"), alignName(o.align));
                w.writeAttribute(QStringLiteral("valign"), valignName(o.align));
                // Always written, because a missing wrap reads as on.
                w.writeAttribute(QStringLiteral("wrap"), o.wordWrap ? QStringLiteral("1") : QStringLiteral("0"));
                if (o.stretch)
                    w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
                // The pen width of a text is stored only with its frame; without one it comes back
                // as 0.2.
                if (o.frame) {
                    w.writeAttribute(QStringLiteral("frame"), QStringLiteral("1"));
                    w.writeAttribute(QStringLiteral("frameWidth"), num(o.penWidth));
                }
                // The writer escapes characters such as < and &, so the text may hold any of them.
                w.writeCharacters(o.text);
                w.writeEndElement();
            } else if (o.kind == ObjectKind::Rect) {
                w.writeAttribute(QStringLiteral("width"), num(o.penWidth));
                // An invalid colour means no fill and is left out. The name has the form #rrggbb,
                // so transparency is not stored.
                if (o.fill.isValid())
                    w.writeAttribute(QStringLiteral("fill"), o.fill.name());
            } else if (o.kind == ObjectKind::Picture) {
                if (!o.pictureFile.isEmpty())
                    w.writeAttribute(QStringLiteral("file"), o.pictureFile);
                w.writeAttribute(QStringLiteral("keepAspect"), o.keepAspect ? QStringLiteral("1") : QStringLiteral("0"));
                // Image bytes are not valid XML text, so they are stored as Base64. A file name
                // can be present at the same time.
                if (!o.pictureData.isEmpty())
                    w.writeCharacters(QString::fromLatin1(o.pictureData.toBase64()));
                w.writeEndElement();
            } else if (o.kind == ObjectKind::Barcode) {
                w.writeAttribute(QStringLiteral("showText"), o.showText ? QStringLiteral("1") : QStringLiteral("0"));
                w.writeCharacters(o.text);
                w.writeEndElement();
            }
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Returns false with a message giving line and column at the first problem.
bool ReportTemplate::fromXml(const QByteArray &xml, QString *error)
{
    QString err;
    // Everything is read into this copy and assigned at the very end, so a failed load leaves the
    // existing template unchanged.
    ReportTemplate t;
    QXmlStreamReader r(xml);
    bool sawRoot = false;
    // The band that is open now, null between bands. It points into t.bands and is set anew on
    // each append, which may move the elements.
    Band *band = nullptr;

    auto fail = [&](const QString &what) {
        if (error)
            *error = QStringLiteral("line %1, column %2: %3").arg(r.lineNumber()).arg(r.columnNumber()).arg(what);
        return false;
    };

    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType tok = r.readNext();
        // Once the band is closed, an object that follows is refused instead of being added to the
        // previous band.
        if (tok == QXmlStreamReader::EndElement && r.name() == QLatin1String("band")) {
            band = nullptr;
            continue;
        }
        if (tok != QXmlStreamReader::StartElement)
            continue;
        // The name is a view into the reader and holds only until it moves on, so it is compared
        // before readElementText(). The attributes are a copy and stay usable.
        const QStringView name = r.name();
        const QXmlStreamAttributes attrs = r.attributes();
        Attrs a(attrs, &err);
        // The first element decides whether this is a template at all. Its version is not
        // examined.
        if (!sawRoot) {
            if (name != QLatin1String("report"))
                return fail(QStringLiteral("not a print template (root element <%1>)").arg(name.toString()));
            sawRoot = true;
            continue;
        }
        if (name == QLatin1String("page")) {
            t.page.width = a.dbl("width", 210);
            t.page.height = a.dbl("height", 297);
            t.page.marginLeft = a.dbl("left", 10);
            t.page.marginTop = a.dbl("top", 10);
            t.page.marginRight = a.dbl("right", 10);
            t.page.marginBottom = a.dbl("bottom", 10);
            t.page.printerName = a.str("printer");
            // A page of 80 mm with side margins of 40 and 40 is refused, as no width would be
            // left.
            if (t.page.width <= t.page.marginLeft + t.page.marginRight)
                return fail(QStringLiteral("page width %1 mm leaves no room inside the margins").arg(t.page.width));
        } else if (name == QLatin1String("band")) {
            Band b;
            if (!bandTypeFromName(a.str("type"), &b.type))
                return fail(QStringLiteral("unknown band type \"%1\"").arg(a.str("type")));
            b.height = a.dbl("height", 8);
            b.dataSet = a.str("dataSet");
            b.currentRowOnly = a.str("range") == QLatin1String("current");
            b.newPageAfter = a.flag("newPage", false);
            b.groupExpr = a.str("group");
            const QString link = a.str("link");
            const qsizetype eq = link.indexOf(QLatin1Char('='));
            // A name must stand before the equals sign. With link="=Id", or without a sign, both
            // fields stay empty and the detail band prints unlinked.
            if (eq > 0) {
                b.linkDetailField = link.left(eq).trimmed();
                b.linkMasterField = link.mid(eq + 1).trimmed();
            }
            t.bands.append(b);
            band = &t.bands.last();
        } else if (name == QLatin1String("text") || name == QLatin1String("line") || name == QLatin1String("rect")
                   || name == QLatin1String("picture") || name == QLatin1String("barcode")) {
            if (!band)
                return fail(QStringLiteral("<%1> outside a band").arg(name.toString()));
            ReportObject o;
            o.rect = QRectF(a.dbl("x", 0), a.dbl("y", 0), a.dbl("w", 10), a.dbl("h", 5));
            if (name == QLatin1String("text")) {
                o.kind = ObjectKind::Text;
                o.fontFamily = a.str("font");
                o.fontSize = a.dbl("size", 9);
                o.bold = a.flag("bold", false);
                o.italic = a.flag("italic", false);
                o.align = alignFrom(a.str("align"), a.str("valign"));
                o.wordWrap = a.flag("wrap", true);
                o.stretch = a.flag("stretch", false);
                o.frame = a.flag("frame", false);
                o.penWidth = a.dbl("frameWidth", 0.2);
                // This also consumes the end tag. A nested element puts the reader in error, which
                // ends the loop and is reported below it.
                o.text = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            } else if (name == QLatin1String("line")) {
                o.kind = ObjectKind::Line;
                o.line = QLineF(a.dbl("x1", 0), a.dbl("y1", 0), a.dbl("x2", 0), a.dbl("y2", 0));
                o.penWidth = a.dbl("width", 0.2);
                o.dashed = a.flag("dash", false);
            } else if (name == QLatin1String("rect")) {
                o.kind = ObjectKind::Rect;
                o.penWidth = a.dbl("width", 0.2);
                const QString fill = a.str("fill");
                // A missing fill leaves the object's default colour, and a word Qt does not know
                // as a colour gives an invalid one, which is painted as no fill.
                if (!fill.isEmpty())
                    o.fill = QColor(fill);
            } else if (name == QLatin1String("picture")) {
                o.kind = ObjectKind::Picture;
                o.pictureFile = a.str("file");
                o.keepAspect = a.flag("keepAspect", true);
                // The trim removes line breaks and indentation around the data. An empty element
                // gives no data, and the engine then turns to the file.
                o.pictureData = QByteArray::fromBase64(r.readElementText().trimmed().toLatin1());
            } else {
                o.kind = ObjectKind::Barcode;
                o.showText = a.flag("showText", true);
                o.text = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            }
            band->objects.append(o);
        } else {
            // Unknown elements are refused rather than skipped, since saving the template again
            // would drop them without notice.
            return fail(QStringLiteral("unknown element <%1>").arg(name.toString()));
        }
        // One check serves all attributes read for this element. It may come after the append
        // because t is thrown away on failure.
        if (!err.isEmpty())
            return fail(err);
    }
    // Broken or cut-off XML also ends the loop, so reaching the end does not yet mean success.
    if (r.hasError())
        return fail(r.errorString());
    if (!sawRoot)
        return fail(QStringLiteral("empty file"));
    *this = t;
    return true;
}

} // namespace zq::printing
