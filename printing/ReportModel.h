#pragma once
#include <QByteArray>
#include <QColor>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

// The print template model and its file format (our own XML; files keep the
// ".rmf" suffix). All lengths are millimetres, font sizes points.
//
// <report version="1">
//   <page width="80" height="0" left="3" top="3" right="3" bottom="3" landscape="0" printer=""/>
//   <band type="masterData" height="8" dataSet="RMDBDataSet1" range="all|current"
//         newPage="0" group="" link="DetailField=MasterField">
//     <text x="0" y="0" w="74" h="6" font="WenQuanYi Zen Hei" size="10" bold="1" italic="0"
//           align="left|center|right" valign="top|center|bottom" wrap="1" stretch="1"
//           frame="0" frameWidth="0.2">[RMDBDataSet1."C_Name"]</text>
//     <line x1="0" y1="7" x2="74" y2="7" width="0.3" dash="0"/>
//     <rect x="0" y="0" w="74" h="8" width="0.3" fill=""/>
//     <picture x="0" y="0" w="20" h="20" file="img/logo.png" keepAspect="1">base64...</picture>
//     <barcode x="0" y="0" w="60" h="12" showText="1">[RMDBDataSet1."BNo"]</barcode>
//   </band>
// </report>
//
// A page height of 0 means a paper roll: each page is as long as what is printed
// on it, and only bands with newPage="1" (or the end of the report) end a page.
namespace zq::printing {

enum class BandType {
    Title,        // once, at the top of the first page
    PageHeader,   // top of every page
    MasterData,   // once per row of its data set
    Detail,       // once per row of its data set, inside each row of the master band above
    GroupHeader,  // before the first row of each group of the master band that follows
    GroupFooter,  // after the last row of each group of the master band before it
    PageFooter,   // bottom of every page (right after the content on a roll)
    Summary       // once, after all data
};

QString bandTypeName(BandType t);             // XML name: "title", "pageHeader", ...
bool bandTypeFromName(const QString &name, BandType *t);
QString bandTypeCaption(BandType t);          // caption shown in the designer

enum class ObjectKind { Text, Line, Rect, Picture, Barcode };

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QRectF rect;              // text, rect, picture, barcode: box in the band (mm)
    QLineF line;              // line: end points in the band (mm)
    QString text;             // text and barcode: text with [expressions]
    QString fontFamily;       // empty: the default (Chinese-capable) family
    double fontSize = 9;
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool stretch = false;     // the band grows when the text needs more height
    bool frame = false;       // text: box around it
    double penWidth = 0.2;    // line, rect, text frame
    bool dashed = false;
    QColor fill;              // rect: invalid = no fill
    QString pictureFile;      // picture: file (relative to the template's folder or <AppPath>)
    QByteArray pictureData;   // picture: embedded image bytes (PNG/JPEG), preferred over the file
    bool keepAspect = true;
    bool showText = true;     // barcode: human-readable line under the bars
};

struct Band {
    BandType type = BandType::MasterData;
    double height = 8;
    QString dataSet;          // masterData, detail: the data set the band runs over
    bool currentRowOnly = false; // masterData, detail: only the data set's current row
    bool newPageAfter = false;   // start a new page after each printing of this band
    QString groupExpr;        // groupHeader: the group's expression, e.g. [RMDS."TName"]
    QString linkDetailField;  // detail: field of the detail rows ...
    QString linkMasterField;  // ... that must equal this field of the master row
    QList<ReportObject> objects;
};

struct PageSetup {
    double width = 210;       // mm
    double height = 297;      // mm; 0 = paper roll (page grows with its content)
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QString printerName;      // printer the template is set up for (empty: the caller's choice)

    bool isRoll() const { return height <= 0; }
    double printableWidth() const { return width - marginLeft - marginRight; }

    static PageSetup a4(bool landscape = false);
    static PageSetup roll(double widthMm); // 58 or 80 mm rolls, 3 mm margins
};

struct ReportTemplate {
    PageSetup page;
    QList<Band> bands;        // document order matters for data sections (see ReportEngine)

    bool isEmpty() const { return bands.isEmpty(); }
    // Band lookup helpers for callers and the designer.
    int indexOf(BandType t) const;

    QByteArray toXml() const;
    // Parses the XML; on failure returns false and sets *error (line and column).
    bool fromXml(const QByteArray &xml, QString *error);
};

} // namespace zq::printing
