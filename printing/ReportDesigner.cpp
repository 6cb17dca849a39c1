/*
 * Edits a print template on screen: bands stacked on a sheet, objects on the bands, a form for the
 * selected item and a live preview. The template inside m_report is the one model; scene items
 * hold copies and are thrown away and built again after an edit. The selection is a pair of
 * indexes, band and object, with -1 for none, and current() turns it into a pointer. An edit
 * changes the template, has the scene rebuilt where the sheet shows it, and calls modelChanged(),
 * which starts the delayed preview. m_updating marks the times when code, not the user, fills
 * widgets or the scene, so that the signals this raises do not write back into the template.
 */
#include "ReportDesigner.h"

#include "ReportPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <QVBoxLayout>

namespace zq::printing {

namespace {

constexpr double kCaption = 5; // mm of caption strip above each band
constexpr double kGap = 2;     // mm between bands
// Keys for QGraphicsItem::data(): the band index and the object index within it. A band's
// rectangle stores -1 as its object index, so one selection handler serves both kinds of item.
constexpr int kBandRole = 0;
constexpr int kObjectRole = 1;

// The names list hands "[Name]" to drops as plain text.
class NameList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    // The standard list mime data is the model's own item format without plain text, and
    // DesignView accepts a drag only when it has text. Only the first item is handed over, and the
    // drag takes ownership of the result.
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        auto *m = new QMimeData;
        if (!items.isEmpty())
            m->setText(items.first()->text());
        return m;
    }
};

// One object of the template on the design sheet.
class ObjectItem : public QGraphicsItem
{
public:
    // Keeps a copy of the object, so an item does not follow later edits; the scene has to be
    // rebuilt to show them. The indexes stored here go stale as soon as bands or objects are
    // inserted or removed, which is another reason to rebuild.
    ObjectItem(ReportDesigner *d, const ReportObject &o, int band, int index)
        : m_d(d), m_o(o)
    {
        setData(kBandRole, band);
        setData(kObjectRole, index);
        setFlags(ItemIsMovable | ItemIsSelectable);
        if (o.kind == ObjectKind::Line) {
            // A line may run in either direction, so its origin is the smallest x and y of its
            // ends and the line is kept relative to that. A line from (40,5) to (10,5) gets origin
            // (10,5) and is drawn from (30,0) to (0,0).
            const QPointF tl(qMin(o.line.x1(), o.line.x2()), qMin(o.line.y1(), o.line.y2()));
            m_origin = tl;
            m_line = o.line.translated(-tl);
        } else {
            m_origin = o.rect.topLeft();
        }
    }
    QPointF originMm() const { return m_origin; }

    QRectF boundingRect() const override
    {
        const double k = ReportDesigner::kScale;
        if (m_o.kind == ObjectKind::Line) {
            QRectF r(m_line.p1() * k, m_line.p2() * k);
            // A horizontal or vertical line has a rectangle without height or width, so 3 scene
            // units on each side give it an area that can be painted and hit by the mouse.
            return r.normalized().adjusted(-3, -3, 3, 3);
        }
        return QRectF(0, 0, m_o.rect.width() * k, m_o.rect.height() * k);
    }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const double k = ReportDesigner::kScale;
        QPen pen(isSelected() ? QColor(0, 90, 200) : QColor(Qt::black));
        // At least one scene unit wide, so hairlines stay visible on the sheet.
        pen.setWidthF(qMax(1.0, m_o.penWidth * k));
        switch (m_o.kind) {
        case ObjectKind::Line:
            p->setPen(pen);
            p->drawLine(QLineF(m_line.p1() * k, m_line.p2() * k));
            break;
        case ObjectKind::Rect:
            p->setPen(pen);
            p->setBrush(m_o.fill.isValid() ? QBrush(m_o.fill) : QBrush(Qt::NoBrush));
            p->drawRect(boundingRect());
            break;
        case ObjectKind::Text:
        case ObjectKind::Barcode:
        case ObjectKind::Picture: {
            QFont f;
            f.setFamilies({m_o.fontFamily.isEmpty() ? defaultFontFamily() : m_o.fontFamily, defaultFontFamily()});
            // The font size is in points: 25.4 / 72 turns it into millimetres and k into scene
            // units. 10 pt are about 3.53 mm. The lower limit of 4 keeps the size valid and the
            // text visible.
            f.setPixelSize(qMax(4, qRound(m_o.fontSize * 25.4 / 72.0 * k)));
            f.setBold(m_o.bold);
            p->setFont(f);
            p->setPen(Qt::black);
            QString t = m_o.text;
            if (m_o.kind == ObjectKind::Picture)
                t = QStringLiteral("图片 %1").arg(m_o.pictureFile);
            else if (m_o.kind == ObjectKind::Barcode)
                t = QStringLiteral("||||| %1").arg(m_o.text);
            p->drawText(boundingRect(), int(m_o.align) | (m_o.wordWrap ? int(Qt::TextWordWrap) : 0), t);
            QPen frame(isSelected() ? QColor(0, 90, 200) : QColor(180, 180, 180));
            frame.setStyle(isSelected() ? Qt::SolidLine : Qt::DotLine);
            p->setPen(frame);
            p->setBrush(Qt::NoBrush);
            p->drawRect(boundingRect());
            break;
        }
        }
    }

protected:
    // Ends a drag, and also a plain click. The work is queued because select() rebuilds the scene
    // and so deletes this item, which must not happen inside its own event handler. The lambda
    // therefore captures values and the designer, never the item itself.
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *ev) override
    {
        QGraphicsItem::mouseReleaseEvent(ev);
        const QPointF mm = pos() / ReportDesigner::kScale;
        // pos() is the object's top left in the scene; the designer works in band terms.
        QMetaObject::invokeMethod(
            m_d, [d = m_d, mm, band = data(kBandRole).toInt(), obj = data(kObjectRole).toInt()] {
                d->select(band, obj);
                // Only the height has to be converted, since bands start at x = 0. The object
                // stays in its band wherever it is dropped: with the band's top at 24 mm, a drop
                // at 30 mm gives y = 6, and one above the band gives a negative y that
                // moveSelectedTo() raises to 0.
                d->moveSelectedTo(QPointF(mm.x(), mm.y() - d->bandTop(band)));
            },
            Qt::QueuedConnection);
    }

private:
    ReportDesigner *m_d;
    ReportObject m_o;
    QPointF m_origin;
    QLineF m_line;
};

} // namespace

// The sheet: takes drops of names from the list.
class DesignView : public QGraphicsView
{
public:
    DesignView(ReportDesigner *d, QGraphicsScene *s) : QGraphicsView(s), m_d(d) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent *ev) override
    {
        if (ev->mimeData()->hasText())
            ev->acceptProposedAction();
    }
    // The base class would pass the move on to the scene, where no item takes drops, and the drag
    // would be refused.
    void dragMoveEvent(QDragMoveEvent *ev) override
    {
        if (ev->mimeData()->hasText())
            ev->acceptProposedAction();
    }
    void dropEvent(QDropEvent *ev) override
    {
        const QPointF mm = mapToScene(ev->position().toPoint()) / ReportDesigner::kScale;
        // With nothing selected, insertName() cannot append to a text and makes a new object. A
        // drop left of the sheet has a negative x, which addObject() reads as no position, so the
        // object then lands at (2,1) in the first band.
        m_d->select(-1, -1);
        m_d->insertName(ev->mimeData()->text(), mm);
        ev->acceptProposedAction();
    }

private:
    ReportDesigner *m_d;
};

// Widgets are created and given their start values before the signals are connected, so this setup
// does not reach the apply functions. The three calls at the end then fill the names, the sheet
// and the form from the template. The edit handlers use nearly all of these widgets, so a new one
// must exist before the connections.
ReportDesigner::ReportDesigner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    // The helpers store the new widget in the member passed by reference and also return it, so it
    // can be created right inside the addWidget() or addRow() call.
    auto mkButton = [this](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto mkSpin = [this](QDoubleSpinBox *&s, const char *name, double min, double max) {
        s = new QDoubleSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(min, max);
        // setValue() rounds to these decimals, so the form shows and hands back lengths in steps
        // of 0.1 mm.
        s->setDecimals(1);
        s->setSingleStep(0.5);
        return s;
    };
    auto mkCheck = [this](QCheckBox *&c, const char *name, const QString &text) {
        c = new QCheckBox(text, this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };

    auto *tools = new QHBoxLayout;
    tools->addWidget(mkButton(btnOpen, "btnOpen", QStringLiteral("打开")));
    tools->addWidget(mkButton(btnSave, "btnSave", QStringLiteral("保存")));
    tools->addWidget(mkButton(btnAddText, "btnAddText", QStringLiteral("文本")));
    tools->addWidget(mkButton(btnAddLine, "btnAddLine", QStringLiteral("直线")));
    tools->addWidget(mkButton(btnAddRect, "btnAddRect", QStringLiteral("矩形")));
    tools->addWidget(mkButton(btnAddPicture, "btnAddPicture", QStringLiteral("图片")));
    cboBandType = new QComboBox(this);
    cboBandType->setObjectName(QStringLiteral("cboBandType"));
    // Each entry carries its BandType as item data, which btnAddBand reads back, so the order here
    // is free except for the start index below.
    for (BandType t : {BandType::Title, BandType::PageHeader, BandType::MasterData, BandType::Detail,
                       BandType::GroupHeader, BandType::GroupFooter, BandType::PageFooter, BandType::Summary})
        cboBandType->addItem(bandTypeCaption(t), int(t));
    cboBandType->setCurrentIndex(2);
    tools->addWidget(cboBandType);
    tools->addWidget(mkButton(btnAddBand, "btnAddBand", QStringLiteral("加栏")));
    tools->addWidget(mkButton(btnDelete, "btnDelete", QStringLiteral("删除")));
    tools->addSpacing(12);
    cboPage = new QComboBox(this);
    cboPage->setObjectName(QStringLiteral("cboPage"));
    // The order is fixed: the cboPage handler and showProperties() use the indexes, 0 to 3 for the
    // presets and 4 for a custom size.
    cboPage->addItems({QStringLiteral("A4 纵向"), QStringLiteral("A4 横向"), QStringLiteral("80mm 卷纸"),
                       QStringLiteral("58mm 卷纸"), QStringLiteral("自定义")});
    tools->addWidget(new QLabel(QStringLiteral("纸张"), this));
    tools->addWidget(cboPage);
    tools->addWidget(new QLabel(QStringLiteral("宽"), this));
    tools->addWidget(mkSpin(spnPageWidth, "spnPageWidth", 20, 1000));
    tools->addWidget(new QLabel(QStringLiteral("高(0=卷纸)"), this));
    tools->addWidget(mkSpin(spnPageHeight, "spnPageHeight", 0, 2000));
    tools->addWidget(new QLabel(QStringLiteral("边距"), this));
    tools->addWidget(mkSpin(spnMargin, "spnMargin", 0, 50));
    tools->addStretch();

    m_scene = new QGraphicsScene(this);
    m_view = new DesignView(this, m_scene);
    m_view->setObjectName(QStringLiteral("viewDesign"));
    m_view->setBackgroundBrush(QColor(0xe8, 0xe8, 0xe8));
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lstNames = new NameList(this);
    lstNames->setObjectName(QStringLiteral("lstNames"));
    lstNames->setDragEnabled(true);

    auto *objBox = new QGroupBox(QStringLiteral("对象"), this);
    auto *objForm = new QFormLayout(objBox);
    edtText = new QPlainTextEdit(this);
    edtText->setObjectName(QStringLiteral("edtText"));
    edtText->setMaximumHeight(70);
    objForm->addRow(QStringLiteral("内容"), edtText);
    objForm->addRow(QStringLiteral("左"), mkSpin(spnX, "spnX", -500, 2000));
    objForm->addRow(QStringLiteral("上"), mkSpin(spnY, "spnY", -500, 2000));
    objForm->addRow(QStringLiteral("宽"), mkSpin(spnW, "spnW", 0, 2000));
    objForm->addRow(QStringLiteral("高"), mkSpin(spnH, "spnH", 0, 2000));
    objForm->addRow(QStringLiteral("字号"), mkSpin(spnFontSize, "spnFontSize", 4, 72));
    cboAlign = new QComboBox(this);
    cboAlign->setObjectName(QStringLiteral("cboAlign"));
    cboAlign->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    objForm->addRow(QStringLiteral("对齐"), cboAlign);
    objForm->addRow(mkCheck(chkBold, "chkBold", QStringLiteral("粗体")));
    objForm->addRow(mkCheck(chkStretch, "chkStretch", QStringLiteral("自动伸展")));

    auto *bandBox = new QGroupBox(QStringLiteral("栏"), this);
    auto *bandForm = new QFormLayout(bandBox);
    bandForm->addRow(QStringLiteral("高度"), mkSpin(spnBandHeight, "spnBandHeight", 1, 1000));
    cboBandDataSet = new QComboBox(this);
    cboBandDataSet->setObjectName(QStringLiteral("cboBandDataSet"));
    // Editable, so a band can name a data set for which no sample was handed over.
    cboBandDataSet->setEditable(true);
    bandForm->addRow(QStringLiteral("数据集"), cboBandDataSet);
    edtGroup = new QLineEdit(this);
    edtGroup->setObjectName(QStringLiteral("edtGroup"));
    bandForm->addRow(QStringLiteral("分组条件"), edtGroup);
    bandForm->addRow(mkCheck(chkCurrentRow, "chkCurrentRow", QStringLiteral("只打印当前行")));
    bandForm->addRow(mkCheck(chkNewPage, "chkNewPage", QStringLiteral("每行后换页")));

    auto *side = new QWidget(this);
    auto *sideLay = new QVBoxLayout(side);
    sideLay->setContentsMargins(0, 0, 0, 0);
    sideLay->addWidget(new QLabel(QStringLiteral("变量和字段（双击或拖入）"), side));
    sideLay->addWidget(lstNames, 1);
    sideLay->addWidget(objBox);
    sideLay->addWidget(bandBox);

    preview = new ReportPreview(this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setZoom(0.6);

    auto *split = new QSplitter(this);
    split->addWidget(side);
    split->addWidget(m_view);
    split->addWidget(preview);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 2);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(tools);
    lay->addWidget(split, 1);

    // Single shot, and start() on a running timer begins the 250 ms anew. Typing ten letters with
    // shorter pauses than that lays the preview out once, after the last letter.
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(250);
    connect(m_previewTimer, &QTimer::timeout, this, &ReportDesigner::refreshPreview);

    connect(btnAddText, &QPushButton::clicked, this, [this] { addObject(ObjectKind::Text); });
    connect(btnAddLine, &QPushButton::clicked, this, [this] { addObject(ObjectKind::Line); });
    connect(btnAddRect, &QPushButton::clicked, this, [this] { addObject(ObjectKind::Rect); });
    connect(btnAddPicture, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("图片"), QString(),
                                                       QStringLiteral("图片 (*.png *.jpg *.bmp)"));
        if (f.isEmpty())
            return;
        // addObject() selects what it adds, so current() below is the new picture. The image bytes
        // go into the template itself; if the file cannot be read, only its name is kept.
        addObject(ObjectKind::Picture);
        if (ReportObject *o = current()) {
            QFile file(f);
            if (file.open(QIODevice::ReadOnly))
                o->pictureData = file.readAll();
            o->pictureFile = QFileInfo(f).fileName();
            modelChanged();
        }
    });
    connect(btnAddBand, &QPushButton::clicked, this,
            [this] { addBand(BandType(cboBandType->currentData().toInt())); });
    connect(btnDelete, &QPushButton::clicked, this, &ReportDesigner::deleteSelected);
    connect(btnSave, &QPushButton::clicked, this, [this] {
        QString f = m_report.fileName();
        // A template that has no file yet asks for a name. Cancelling the dialog leaves f empty,
        // which is not an error and shows no warning.
        if (f.isEmpty())
            f = QFileDialog::getSaveFileName(this, QStringLiteral("保存"), QString(), QStringLiteral("打印格式 (*.rmf)"));
        if (!f.isEmpty() && !save(f))
            QMessageBox::warning(this, QStringLiteral("保存"), m_report.userMessage());
    });
    connect(btnOpen, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("打开"), QFileInfo(m_report.fileName()).path(),
                                                       QStringLiteral("打印格式 (*.rmf)"));
        if (!f.isEmpty() && !load(f))
            QMessageBox::warning(this, QStringLiteral("打开"), m_report.userMessage());
    });
    connect(lstNames, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *it) { insertName(it->text()); });
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &ReportDesigner::onSceneSelection);

    connect(edtText, &QPlainTextEdit::textChanged, this, &ReportDesigner::applyProperties);
    for (QDoubleSpinBox *s : {spnX, spnY, spnW, spnH, spnFontSize, spnBandHeight})
        connect(s, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyProperties);
    for (QCheckBox *c : {chkBold, chkStretch, chkNewPage, chkCurrentRow})
        connect(c, &QCheckBox::toggled, this, &ReportDesigner::applyProperties);
    connect(cboAlign, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyProperties);
    connect(cboBandDataSet, &QComboBox::currentTextChanged, this, &ReportDesigner::applyProperties);
    connect(edtGroup, &QLineEdit::textChanged, this, &ReportDesigner::applyProperties);
    connect(cboPage, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index 4 stands for whatever the spin boxes hold, so choosing it changes nothing.
        if (m_updating || i == 4)
            return;
        PageSetup p = i == 0 ? PageSetup::a4() : i == 1 ? PageSetup::a4(true) : PageSetup::roll(i == 2 ? 80 : 58);
        // The preset replaces the whole page setup, so the template's printer has to be carried
        // over by hand.
        p.printerName = m_report.reportTemplate().page.printerName;
        m_report.reportTemplate().page = p;
        showProperties();
        modelChanged();
    });
    for (QDoubleSpinBox *s : {spnPageWidth, spnPageHeight, spnMargin})
        connect(s, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyPage);

    fillNames();
    rebuildScene();
    showProperties();
}

// The scene is a child object and is deleted by the base class destructor, when the members that
// onSceneSelection() uses are already gone.
ReportDesigner::~ReportDesigner()
{
    // The scene reports the selection of its items while it is torn down.
    m_scene->disconnect(this);
}

// The old selection is dropped first because its indexes belong to the previous template. Sheet,
// form and preview are refreshed on failure too, since a failed load leaves an empty template. The
// preview is laid out at once instead of through the timer, and changed() is not emitted.
bool ReportDesigner::load(const QString &fileName)
{
    const bool ok = m_report.load(fileName);
    m_selBand = m_selObject = -1;
    rebuildScene();
    showProperties();
    refreshPreview();
    return ok;
}

// An empty name saves to the file the template was loaded from or last given.
bool ReportDesigner::save(const QString &fileName)
{
    return m_report.save(fileName.isEmpty() ? m_report.fileName() : fileName);
}

// Replaces the whole set of variables, while setDataSet() adds or replaces a single data set by
// name. Both serve the names list and the preview and are not written into the template.
void ReportDesigner::setVariables(const QVariantMap &variables)
{
    m_variables = variables;
    fillNames();
    modelChanged();
}

void ReportDesigner::setDataSet(const QString &name, const DataSet &sample)
{
    m_samples.insert(name, sample);
    fillNames();
    modelChanged();
}

// Rebuilds the list of tokens and the band's data set choices. A variable CompanyName gives
// [CompanyName]; a data set Items with a column Price gives [Items."Price"] and [COUNT(Items)].
void ReportDesigner::fillNames()
{
    lstNames->clear();
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
        lstNames->addItem(QStringLiteral("[%1]").arg(it.key()));
    const QString current = cboBandDataSet->currentText();
    // Clearing the combo box changes its text. Without the flag applyProperties() would store that
    // empty name in the selected band; the text is put back before the flag is lowered.
    m_updating = true;
    cboBandDataSet->clear();
    // The empty entry lets the user detach a band from its data set.
    cboBandDataSet->addItem(QString());
    for (auto it = m_samples.cbegin(); it != m_samples.cend(); ++it) {
        cboBandDataSet->addItem(it.key());
        for (const QString &c : it.value().columns())
            lstNames->addItem(QStringLiteral("[%1.\"%2\"]").arg(it.key(), c));
        lstNames->addItem(QStringLiteral("[COUNT(%1)]").arg(it.key()));
    }
    cboBandDataSet->setCurrentText(current);
    m_updating = false;
    lstNames->addItem(QStringLiteral("[PAGE#]"));
    lstNames->addItem(QStringLiteral("[TOTALPAGES]"));
}

// Top edge of a band's body on the sheet, in millimetres, below its caption strip. With heights 12
// and 8 the tops are 5 and 5 + 12 + 2 + 5 = 24. Passing the number of bands gives 39, the end of
// the stack, which rebuildScene() uses for the sheet's height.
double ReportDesigner::bandTop(int band) const
{
    const QList<Band> &bands = m_report.reportTemplate().bands;
    double y = kCaption;
    for (int i = 0; i < band && i < bands.size(); ++i)
        y += bands.at(i).height + kGap + kCaption;
    return y;
}

// The caption above a band and the gap below it count as part of the band, so the stack has no
// dead zones: with heights 12 and 8 the bands cover 0 to 19 and 19 to 34. A point in the caption
// gets y = 0. On a miss *inBand is left untouched, and addObject() relies on that for its default
// place.
int ReportDesigner::bandAt(const QPointF &mm, QPointF *inBand) const
{
    const QList<Band> &bands = m_report.reportTemplate().bands;
    for (int i = 0; i < bands.size(); ++i) {
        const double top = bandTop(i);
        if (mm.y() >= top - kCaption && mm.y() < top + bands.at(i).height + kGap) {
            *inBand = QPointF(mm.x(), qMax(0.0, mm.y() - top));
            return i;
        }
    }
    return -1;
}

// Null when no object is selected or an index no longer fits the template. The pointer leads into
// the band's list, so do not keep it across anything that adds or removes bands or objects.
ReportObject *ReportDesigner::current()
{
    QList<Band> &bands = m_report.reportTemplate().bands;
    if (m_selBand < 0 || m_selBand >= bands.size())
        return nullptr;
    QList<ReportObject> &objs = bands[m_selBand].objects;
    if (m_selObject < 0 || m_selObject >= objs.size())
        return nullptr;
    return &objs[m_selObject];
}

// Draws the template from scratch. This deletes all scene items, so no pointer to one may outlive
// the call, and an item's event handler has to queue it.
void ReportDesigner::rebuildScene()
{
    // Clearing the scene and selecting items both raise selectionChanged, which would overwrite
    // m_selBand and m_selObject halfway through. The old value is restored at the end, so the call
    // can be nested in another update.
    const bool was = m_updating;
    m_updating = true;
    m_scene->clear();
    const ReportTemplate &t = m_report.reportTemplate();
    const double w = t.page.printableWidth();
    const double k = kScale;
    for (int i = 0; i < t.bands.size(); ++i) {
        const Band &b = t.bands.at(i);
        const double top = bandTop(i);
        QString caption = bandTypeCaption(b.type);
        if (!b.dataSet.isEmpty())
            caption += QStringLiteral("：") + b.dataSet;
        auto *cap = m_scene->addSimpleText(caption);
        cap->setPos(0, (top - kCaption) * k);
        auto *rect = m_scene->addRect(QRectF(0, top * k, w * k, b.height * k), QPen(QColor(150, 150, 150)),
                                      QBrush(Qt::white));
        rect->setData(kBandRole, i);
        rect->setData(kObjectRole, -1);
        rect->setFlag(QGraphicsItem::ItemIsSelectable);
        // Puts band rectangles below all objects. Otherwise the rectangle of the next band, added
        // later, would cover an object that reaches over its band's lower edge.
        rect->setZValue(-1);
        if (i == m_selBand && m_selObject < 0)
            rect->setSelected(true);
        for (int j = 0; j < b.objects.size(); ++j) {
            auto *item = new ObjectItem(this, b.objects.at(j), i, j);
            // Object positions are relative to the band: an object at (2,1) in a band whose top is
            // 24 mm sits at 25 mm on the sheet. mouseReleaseEvent() does the reverse.
            item->setPos(item->originMm().x() * k, (top + item->originMm().y()) * k);
            m_scene->addItem(item);
            if (i == m_selBand && j == m_selObject)
                item->setSelected(true);
        }
    }
    m_scene->setSceneRect(QRectF(-10, -5, (w + 20) * k, (bandTop(int(t.bands.size())) + 20) * k));
    m_updating = was;
}

// Takes over a selection made by the user; changes made by rebuildScene() are ignored. If several
// items are selected, the form shows just the first in the list. The sheet is not rebuilt here, so
// the clicked item survives and can be dragged.
void ReportDesigner::onSceneSelection()
{
    if (m_updating)
        return;
    const QList<QGraphicsItem *> sel = m_scene->selectedItems();
    if (sel.isEmpty()) {
        m_selBand = m_selObject = -1;
    } else {
        m_selBand = sel.first()->data(kBandRole).toInt();
        m_selObject = sel.first()->data(kObjectRole).toInt();
    }
    showProperties();
}

// Selects by index, (-1, -1) for nothing and (band, -1) for the band itself. The indexes are not
// checked here; current() and the other users check them. Do not call it directly from a scene
// item's event handler, as it rebuilds the scene.
void ReportDesigner::select(int band, int object)
{
    m_selBand = band;
    m_selObject = object;
    rebuildScene();
    showProperties();
}

// Fills the form from the template. The flag is needed because each setter raises a signal, and
// applyProperties() would then write back all fields while half of them still show the previous
// object. It is lowered at the end, not restored, so a caller that needs it raised must raise it
// again.
void ReportDesigner::showProperties()
{
    m_updating = true;
    const PageSetup &p = m_report.reportTemplate().page;
    spnPageWidth->setValue(p.width);
    spnPageHeight->setValue(p.height);
    spnMargin->setValue(p.marginLeft);
    // Recognises the preset from the measurements, as the template does not store which one was
    // chosen: 210 x 297 is entry 0, a roll 80 wide is entry 2, and anything else stays at 4,
    // custom.
    int preset = 4;
    if (qFuzzyCompare(p.width, 210) && qFuzzyCompare(p.height, 297))
        preset = 0;
    else if (qFuzzyCompare(p.width, 297) && qFuzzyCompare(p.height, 210))
        preset = 1;
    else if (p.isRoll() && qFuzzyCompare(p.width, 80))
        preset = 2;
    else if (p.isRoll() && qFuzzyCompare(p.width, 58))
        preset = 3;
    cboPage->setCurrentIndex(preset);

    const ReportObject *o = current();
    for (QWidget *wdg : std::initializer_list<QWidget *>{edtText, spnX, spnY, spnW, spnH, spnFontSize, chkBold,
                                                         chkStretch, cboAlign})
        wdg->setEnabled(o != nullptr);
    if (o) {
        edtText->setPlainText(o->text);
        const QRectF r = o->kind == ObjectKind::Line ? QRectF(o->line.p1(), o->line.p2()) : o->rect;
        spnX->setValue(r.x());
        spnY->setValue(r.y());
        spnW->setValue(r.width());
        spnH->setValue(r.height());
        spnFontSize->setValue(o->fontSize);
        chkBold->setChecked(o->bold);
        chkStretch->setChecked(o->stretch);
        cboAlign->setCurrentIndex(o->align & Qt::AlignHCenter ? 1 : o->align & Qt::AlignRight ? 2 : 0);
    } else {
        edtText->clear();
    }
    const QList<Band> &bands = m_report.reportTemplate().bands;
    const bool haveBand = m_selBand >= 0 && m_selBand < bands.size();
    for (QWidget *wdg : std::initializer_list<QWidget *>{spnBandHeight, cboBandDataSet, chkNewPage, chkCurrentRow,
                                                         edtGroup})
        wdg->setEnabled(haveBand);
    if (haveBand) {
        const Band &b = bands.at(m_selBand);
        spnBandHeight->setValue(b.height);
        cboBandDataSet->setCurrentText(b.dataSet);
        chkNewPage->setChecked(b.newPageAfter);
        chkCurrentRow->setChecked(b.currentRowOnly);
        edtGroup->setText(b.groupExpr);
    }
    m_updating = false;
}

// The counterpart of showProperties(): any edited field writes the whole form back, so the form
// has to show the current selection before the user can edit it.
void ReportDesigner::applyProperties()
{
    if (m_updating)
        return;
    QList<Band> &bands = m_report.reportTemplate().bands;
    if (ReportObject *o = current()) {
        o->text = edtText->toPlainText();
        if (o->kind == ObjectKind::Line)
            o->line = QLineF(spnX->value(), spnY->value(), spnX->value() + spnW->value(), spnY->value() + spnH->value());
        else
            o->rect = QRectF(spnX->value(), spnY->value(), spnW->value(), spnH->value());
        o->fontSize = spnFontSize->value();
        o->bold = chkBold->isChecked();
        o->stretch = chkStretch->isChecked();
        const Qt::Alignment h = cboAlign->currentIndex() == 1 ? Qt::AlignHCenter
                                : cboAlign->currentIndex() == 2 ? Qt::AlignRight : Qt::AlignLeft;
        // The form offers only the horizontal alignment, so the vertical part is kept: choosing
        // centre for right plus bottom gives centre plus bottom.
        o->align = h | (o->align & Qt::AlignVertical_Mask);
    } else if (m_selBand >= 0 && m_selBand < bands.size()) {
        Band &b = bands[m_selBand];
        b.height = spnBandHeight->value();
        b.dataSet = cboBandDataSet->currentText().trimmed();
        b.newPageAfter = chkNewPage->isChecked();
        b.currentRowOnly = chkCurrentRow->isChecked();
        b.groupExpr = edtGroup->text();
    } else {
        return;
    }
    // Queued, so the sheet is redrawn after the widget's signal has been dealt with. The template
    // itself is already up to date at this point.
    QMetaObject::invokeMethod(this, &ReportDesigner::rebuildScene, Qt::QueuedConnection);
    modelChanged();
}

void ReportDesigner::applyPage()
{
    if (m_updating)
        return;
    PageSetup &p = m_report.reportTemplate().page;
    p.width = spnPageWidth->value();
    p.height = spnPageHeight->value();
    // One field sets all four margins, while showProperties() displays the left one.
    p.marginLeft = p.marginRight = p.marginTop = p.marginBottom = spnMargin->value();
    // Keeps room between the margins: a width of 60 with margins of 50 is not above 101, so it
    // becomes 110 and leaves 10 mm.
    if (p.width <= 2 * p.marginLeft + 1)
        p.width = 2 * p.marginLeft + 10;
    m_updating = true;
    // Editing by hand shows custom even when the size happens to match a preset; the next
    // showProperties() works out the preset again.
    cboPage->setCurrentIndex(4);
    m_updating = false;
    QMetaObject::invokeMethod(this, &ReportDesigner::rebuildScene, Qt::QueuedConnection);
    modelChanged();
}

// To be called after every change of the template. It drops pages already laid out, so the next
// print or export prepares them anew, restarts the preview delay and tells listeners.
void ReportDesigner::modelChanged()
{
    m_report.clearPrepared();
    m_previewTimer->start();
    emit changed();
}

// Lays out a copy of the template in a Report of its own, so the sample data and variables stay
// out of m_report. An empty template yields no pages, which empties the preview.
void ReportDesigner::refreshPreview()
{
    Report r;
    r.setReportTemplate(m_report.reportTemplate());
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
        r.setVariable(it.key(), it.value());
    for (auto it = m_samples.cbegin(); it != m_samples.cend(); ++it)
        r.setDataSet(it.key(), it.value());
    r.prepare();
    preview->setPages(r.pages());
}

void ReportDesigner::addBand(BandType type)
{
    Band b;
    b.type = type;
    b.height = type == BandType::Title ? 12 : 8;
    if ((type == BandType::MasterData || type == BandType::Detail) && !m_samples.isEmpty())
        b.dataSet = m_samples.firstKey();
    QList<Band> &bands = m_report.reportTemplate().bands;
    // Keep the usual order: after the selected band, or at the end.
    const int at = (m_selBand >= 0 && m_selBand < bands.size()) ? m_selBand + 1 : int(bands.size());
    bands.insert(at, b);
    select(at, -1);
    modelChanged();
}

// Adds an object of default size and selects it; callers fetch it with current() afterwards. A
// negative x in sceneMm means no position was given: the object then goes to (2,1) in the selected
// band. A point on the sheet picks the band under it instead.
void ReportDesigner::addObject(ObjectKind kind, const QPointF &sceneMm)
{
    QList<Band> &bands = m_report.reportTemplate().bands;
    int band = m_selBand;
    QPointF at(2, 1);
    if (sceneMm.x() >= 0) {
        const int hit = bandAt(sceneMm, &at);
        if (hit >= 0)
            band = hit;
    }
    // An object needs a band, so an empty template first gets a title band. Without a usable
    // selection or hit the first band is taken.
    if (bands.isEmpty()) {
        Band b;
        b.type = BandType::Title;
        b.height = 12;
        bands << b;
    }
    if (band < 0 || band >= bands.size())
        band = 0;
    ReportObject o;
    o.kind = kind;
    o.rect = QRectF(at.x(), at.y(), kind == ObjectKind::Text ? 40 : 30, kind == ObjectKind::Text ? 6 : 10);
    if (kind == ObjectKind::Line)
        o.line = QLineF(at.x(), at.y(), at.x() + 40, at.y());
    if (kind == ObjectKind::Text)
        o.text = QStringLiteral("文本");
    Band &b = bands[band];
    b.objects << o;
    if (kind != ObjectKind::Line)
        b.height = qMax(b.height, o.rect.bottom());
    select(band, int(b.objects.size()) - 1);
    modelChanged();
}

// Without a position, as on a double click, the token is appended to the selected text object. In
// all other cases a new text object is made, whose default text is then replaced by the token.
void ReportDesigner::insertName(const QString &token, const QPointF &sceneMm)
{
    ReportObject *o = current();
    if (o && o->kind == ObjectKind::Text && sceneMm.x() < 0) {
        o->text += token;
        showProperties();
        rebuildScene();
        modelChanged();
        return;
    }
    addObject(ObjectKind::Text, sceneMm);
    // Fetched again because addObject() has extended the lists, so a pointer from before could be
    // stale.
    if (ReportObject *n = current()) {
        n->text = token;
        showProperties();
        rebuildScene();
        modelChanged();
    }
}

// Removes the selected object or, if the band itself is selected, the band with everything on it.
// The selection is cleared because the indexes behind the removed entry move down by one and would
// point at a neighbour.
void ReportDesigner::deleteSelected()
{
    QList<Band> &bands = m_report.reportTemplate().bands;
    if (m_selBand < 0 || m_selBand >= bands.size())
        return;
    if (m_selObject >= 0 && m_selObject < bands[m_selBand].objects.size())
        bands[m_selBand].objects.removeAt(m_selObject);
    else
        bands.removeAt(m_selBand);
    select(-1, -1);
    modelChanged();
}

// Takes the new top left corner relative to the selected object's band and keeps it from going
// above or left of the band. The size is unchanged.
void ReportDesigner::moveSelectedTo(const QPointF &mm)
{
    ReportObject *o = current();
    if (!o)
        return;
    const QPointF inBand(qMax(0.0, mm.x()), qMax(0.0, mm.y()));
    if (o->kind == ObjectKind::Line) {
        const QPointF tl(qMin(o->line.x1(), o->line.x2()), qMin(o->line.y1(), o->line.y2()));
        // Shifts both ends by the same amount, so length and direction stay. Moving a line from
        // (40,5) to (10,5) to the corner (12,6) shifts it by (2,1), giving (42,6) to (12,6).
        o->line.translate(inBand - tl);
    } else {
        o->rect.moveTopLeft(inBand);
        Band &b = m_report.reportTemplate().bands[m_selBand];
        b.height = qMax(b.height, o->rect.bottom());
    }
    showProperties();
    QMetaObject::invokeMethod(this, &ReportDesigner::rebuildScene, Qt::QueuedConnection);
    modelChanged();
}

} // namespace zq::printing

#include "moc_ReportDesigner.cpp"
