/*
 * Edits the station's settings in a tabbed dialog. The constructor builds the widgets, FormShow
 * fills them through PosSettings and the confirm button writes them back, so a new setting needs a
 * line in both methods under the same key. Lists are stored as item positions, check boxes are
 * paired with PosSettings::checkKeys() by position, and colours are kept as integers in m_colours
 * beside the frames that show them.
 */
#include "FrmBasePosSet.h"

#include "PosSettings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zq::pos {

namespace {

// The order of the items is part of the stored format, because the form saves the current index
// and not the text. Inserting or reordering items changes what existing settings mean; a new item
// belongs at the end.
QComboBox *combo(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

QCheckBox *check(QWidget *parent, const QString &name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

// An index read from a numeric key; out of the list's range reads as its first item.
void setIndex(QComboBox *c, int index)
{
    // For the four ports, 3 selects com4, while 4 or -1 falls back to com1. Without the check an
    // index outside the list would leave the box with no selection, and saving would then write
    // -1.
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : 0);
}

} // namespace

TFrmBasePosSet::TFrmBasePosSet(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBasePosSet"));
    setWindowTitle(QStringLiteral("参数设置"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Every tab in view: the form grows to its tab row rather than hiding tabs
    // behind scroll arrows.
    PageControl1->setUsesScrollButtons(false);
    // Elided captions would let the tab row shrink again, so the full text is kept as well.
    PageControl1->setElideMode(Qt::ElideNone);

    // 通用
    auto *general = new QWidget;
    auto *g = new QFormLayout(general);
    // The start screen turns the stored index into a skin number by adding 1, so the first item is
    // skin 1 and the fifth skin 5.
    ComboBox1 = combo(general, "ComboBox1",
                      {QStringLiteral("灰黑"), QStringLiteral("紫灰"), QStringLiteral("幕白"), QStringLiteral("绿白"),
                       QStringLiteral("灰白")});
    g->addRow(QStringLiteral("主题"), ComboBox1);
    // ComboBox2Change recognises the last item by its text, so a changed caption has to be changed
    // there too.
    ComboBox2 = combo(general, "ComboBox2",
                      {QStringLiteral("无"), QStringLiteral("有钱箱接打印机"), QStringLiteral("外部程序")});
    g->addRow(QStringLiteral("钱箱"), ComboBox2);
    edtpath = new QLineEdit(general);
    edtpath->setObjectName(QStringLiteral("edtpath"));
    BitBtn1 = new QPushButton(QStringLiteral("选择文件"), general);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edtpath, 1);
    pathRow->addWidget(BitBtn1);
    g->addRow(QString(), pathRow);
    auto spin = [&](const char *name) {
        auto *s = new QSpinBox(general);
        s->setObjectName(QLatin1String(name));
        // The spin box clamps whatever FormShow sets: a stored 1500 shows as 999, and a confirm
        // then writes 999.
        s->setRange(0, 999);
        return s;
    };
    Edit1 = spin("Edit1");
    Edit2 = spin("Edit2");
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("宽"), general));
    sizeRow->addWidget(Edit1);
    sizeRow->addWidget(new QLabel(QStringLiteral("高"), general));
    sizeRow->addWidget(Edit2);
    g->addRow(QStringLiteral("出品按钮"), sizeRow);
    Edit3 = new QLineEdit(general);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    // Only the two arrow buttons change the number, which keeps it a whole number within the
    // limits of stepStation.
    Edit3->setReadOnly(true);
    UpDown3Up = new QPushButton(QStringLiteral("▲"), general);
    UpDown3Up->setObjectName(QStringLiteral("UpDown3Up"));
    UpDown3Down = new QPushButton(QStringLiteral("▼"), general);
    UpDown3Down->setObjectName(QStringLiteral("UpDown3Down"));
    auto *posRow = new QHBoxLayout;
    posRow->addWidget(Edit3, 1);
    posRow->addWidget(UpDown3Up);
    posRow->addWidget(UpDown3Down);
    g->addRow(QStringLiteral("本机号"), posRow);
    PageControl1->addTab(general, QStringLiteral("通用"));

    // 打印设置
    auto *printing = new QWidget;
    auto *p = new QVBoxLayout(printing);
    ComboBox3 = combo(printing, "ComboBox3", {QStringLiteral("无"), QStringLiteral("打印小票")});
    p->addWidget(ComboBox3);
    cbPrintBill = check(printing, QStringLiteral("cbPrintBill"), QStringLiteral("按出品打印"));
    p->addWidget(cbPrintBill);
    auto *kitchen = new QGroupBox(QStringLiteral("简易厨打设置"), printing);
    auto *k = new QVBoxLayout(kitchen);
    cbPrintChupin1 = check(kitchen, QStringLiteral("cbPrintChupin1"), QStringLiteral("打印机一"));
    cbPrintChupin2 = check(kitchen, QStringLiteral("cbPrintChupin2"), QStringLiteral("打印机二"));
    cbPrintChupin3 = check(kitchen, QStringLiteral("cbPrintChupin3"), QStringLiteral("打印机三"));
    bsSkinCheckRadioBox6 = check(kitchen, QStringLiteral("bsSkinCheckRadioBox6"), QStringLiteral("按出品数量打印"));
    for (QCheckBox *c : {cbPrintChupin1, cbPrintChupin2, cbPrintChupin3, bsSkinCheckRadioBox6})
        k->addWidget(c);
    k->addWidget(new QLabel(QStringLiteral("每1份打印1张，例如： 3份打印3张"), kitchen));
    p->addWidget(kitchen);
    p->addStretch(1);
    PageControl1->addTab(printing, QStringLiteral("打印设置"));

    // 客户显示屏
    auto *display = new QWidget;
    auto *d = new QFormLayout(display);
    ComboBox4 = combo(display, "ComboBox4",
                      {QStringLiteral("无"), QStringLiteral("DIY-PDLED8"), QStringLiteral("DIY-PDVFD8CV"),
                       QStringLiteral("隆宝IC-851A"), QStringLiteral("隆宝IC-851B"), QStringLiteral("中崎ZQ-8DL系列"),
                       QStringLiteral("唯拓VFD210C"), QStringLiteral("唯拓VFD210E"), QStringLiteral("唯拓VFD8CV"),
                       QStringLiteral("中崎LCD系列")});
    d->addRow(QStringLiteral("型号"), ComboBox4);
    ComboBox5 = combo(display, "ComboBox5",
                      {QStringLiteral("com1"), QStringLiteral("com2"), QStringLiteral("com3"), QStringLiteral("com4")});
    d->addRow(QStringLiteral("端口"), ComboBox5);
    PageControl1->addTab(display, QStringLiteral("客户显示屏"));

    // 颜色设置
    auto *colours = new QWidget;
    auto *c = new QGridLayout(colours);
    const QStringList pairs = {QStringLiteral("功能键颜色"), QStringLiteral("出品颜色"), QStringLiteral("类别颜色"),
                               QStringLiteral("套餐颜色"), QStringLiteral("点单功能键"), QStringLiteral("其他功能键")};
    // Twelve frames in six rows, each row holding a colour and its font colour. For i = 5 the
    // frame is Panel6 in row 2, so it is the font colour of the third caption and sits in column
    // 3; i = 4 is Panel5, the colour itself, in column 1.
    for (int i = 0; i < 12; ++i) {
        auto *f = new QFrame(colours);
        f->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        f->setFrameShape(QFrame::Box);
        // setPanelColour paints through the palette's Window role, which a plain frame fills in
        // only with this flag on.
        f->setAutoFillBackground(true);
        f->setMinimumSize(60, 30);
        // A QFrame has no double-click signal, so the form catches the event itself.
        f->installEventFilter(this);
        Panels << f;
        // m_colours grows in step with Panels; both are indexed by panel number minus 1, and
        // setPanelColour checks the range against Panels alone.
        m_colours << 0;
        const int row = i / 2;
        if (i % 2 == 0)
            c->addWidget(new QLabel(pairs.at(row), colours), row, 0);
        else
            c->addWidget(new QLabel(QStringLiteral("字体"), colours), row, 2);
        c->addWidget(f, row, i % 2 == 0 ? 1 : 3);
    }
    PageControl1->addTab(colours, QStringLiteral("颜色设置"));

    // 其他设置
    auto *other = new QWidget;
    auto *o = new QVBoxLayout(other);
    bsSkinCheckRadioBox5 = check(other, QStringLiteral("bsSkinCheckRadioBox5"), QStringLiteral("显示出品备注"));
    bsSkinCheckRadioBox7 = check(other, QStringLiteral("bsSkinCheckRadioBox7"), QStringLiteral("显示广告屏"));
    bsSkinCheckRadioBox8 = check(other, QStringLiteral("bsSkinCheckRadioBox8"), QStringLiteral("只显示快餐出品"));
    bsSkinCheckRadioBox9 = check(other, QStringLiteral("bsSkinCheckRadioBox9"), QStringLiteral("显示菜价"));
    bsSkinCheckRadioBox10 = check(other, QStringLiteral("bsSkinCheckRadioBox10"), QStringLiteral("只显出品品注"));
    cbCBLX = check(other, QStringLiteral("cbCBLX"), QStringLiteral("练习模式"));
    for (QCheckBox *b : {bsSkinCheckRadioBox5, bsSkinCheckRadioBox7, bsSkinCheckRadioBox8, bsSkinCheckRadioBox9,
                         bsSkinCheckRadioBox10, cbCBLX})
        o->addWidget(b);
    o->addStretch(1);
    PageControl1->addTab(other, QStringLiteral("其他设置"));

    bsSkinSpeedButton1 = new QPushButton(QStringLiteral("确定"), this);
    bsSkinSpeedButton1->setObjectName(QStringLiteral("bsSkinSpeedButton1"));
    // Keeps Enter in an edit from pressing a button and so saving or closing the form by accident.
    bsSkinSpeedButton1->setAutoDefault(false);
    sbtClose = new QPushButton(QStringLiteral("退出"), this);
    sbtClose->setObjectName(QStringLiteral("sbtClose"));
    sbtClose->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bsSkinSpeedButton1);
    buttons->addWidget(sbtClose);
    auto *v = new QVBoxLayout(this);
    v->addWidget(PageControl1, 1);
    v->addLayout(buttons);

    connect(bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmBasePosSet::bsSkinSpeedButton1Click);
    connect(sbtClose, &QPushButton::clicked, this, &TFrmBasePosSet::sbtCloseClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmBasePosSet::BitBtn1Click);
    // Fires only when the index really changes, which is why FormShow also calls the slot itself.
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TFrmBasePosSet::ComboBox2Change);
    connect(UpDown3Up, &QPushButton::clicked, this, [this] { stepStation(1); });
    connect(UpDown3Down, &QPushButton::clicked, this, [this] { stepStation(-1); });
}

// The position in this list ties a box to its key, not its name: the box at index i is loaded from
// and saved to checkKeys().at(i). Adding, removing or moving a box here needs the same change in
// checkKeys(); a list shorter than the keys would be read past its end.
QList<QCheckBox *> TFrmBasePosSet::checkBoxes() const
{
    return {cbPrintBill,          cbPrintChupin1,       cbPrintChupin2,        cbPrintChupin3,
            bsSkinCheckRadioBox5, bsSkinCheckRadioBox6, bsSkinCheckRadioBox7, bsSkinCheckRadioBox8,
            bsSkinCheckRadioBox9, bsSkinCheckRadioBox10, cbCBLX};
}

// n counts from 1 as in the panel names, and anything outside the list reads as 0.
int TFrmBasePosSet::panelColour(int n) const
{
    return n >= 1 && n <= m_colours.size() ? m_colours.at(n - 1) : 0;
}

// Keeps the number and the frame's fill together, so what is shown is what a confirm writes. A
// number outside the panels is ignored.
void TFrmBasePosSet::setPanelColour(int n, int colour)
{
    if (n < 1 || n > Panels.size())
        return;
    // The integer is stored as it came, so an untouched colour is written back exactly as it was
    // read.
    m_colours[n - 1] = colour;
    QPalette pal = Panels.at(n - 1)->palette();
    pal.setColor(QPalette::Window, QColor(ColourValue::red(colour), ColourValue::green(colour), ColourValue::blue(colour)));
    Panels.at(n - 1)->setPalette(pal);
}

// Every field is loaded afresh at each showing, so changes left unconfirmed earlier are dropped.
void TFrmBasePosSet::FormShow()
{
    PageControl1->setCurrentIndex(0);
    // The theme is a text key: empty or absent reads as 幕白 (stored skin 2).
    const QString title = PosSettings::text(QStringLiteral("title"));
    bool ok = false;
    const int theme = title.toInt(&ok);
    // A title that isn't a number selects index 1, which the start screen maps to skin 2, the same
    // skin it applies for an empty title. A number outside the list goes through setIndex and ends
    // at index 0.
    setIndex(ComboBox1, ok ? theme : 1);
    setIndex(ComboBox2, PosSettings::integer(QStringLiteral("MoneyBox")));
    setIndex(ComboBox3, PosSettings::integer(QStringLiteral("print")));
    setIndex(ComboBox4, PosSettings::integer(QStringLiteral("KMonitor")));
    setIndex(ComboBox5, PosSettings::integer(QStringLiteral("KMonitorPort")));
    const QString path = PosSettings::text(QStringLiteral("MoneyBoxFile"));
    // A value equal to the key's own name counts as no path and shows as an empty edit.
    edtpath->setText(path == QLatin1String("MoneyBoxFile") ? QString() : path);
    for (int i = 1; i <= 12; ++i)
        setPanelColour(i, PosSettings::integer(QStringLiteral("panel%1").arg(i)));
    Edit1->setValue(PosSettings::integer(QStringLiteral("KCsetButtonWidth")));
    Edit2->setValue(PosSettings::integer(QStringLiteral("KCsetButtonHeight")));
    // A stored number is pulled into 0 to 100 before it is shown: 250 becomes 100 and -3 becomes
    // 0.
    Edit3->setText(QString::number(qBound(0, PosSettings::integer(QStringLiteral("KCsetPosIndex")), 100)));
    // Needed when the drawer index was already the current one: no change signal comes then, and
    // the path row would keep its old visibility.
    ComboBox2Change();
    const QStringList keys = PosSettings::checkKeys();
    // Fetched once in the same order as the keys; the loop runs over the keys and relies on a box
    // for each.
    const QList<QCheckBox *> boxes = checkBoxes();
    for (int i = 0; i < keys.size(); ++i)
        boxes.at(i)->setChecked(PosSettings::check(keys.at(i)));
}

// Writes the whole form, changed or not, and closes only after the last key. The keys must match
// those in FormShow.
void TFrmBasePosSet::bsSkinSpeedButton1Click()
{
    PosSettings::write(QStringLiteral("title"), QString::number(ComboBox1->currentIndex()));
    PosSettings::write(QStringLiteral("MoneyBox"), QString::number(ComboBox2->currentIndex()));
    PosSettings::write(QStringLiteral("print"), QString::number(ComboBox3->currentIndex()));
    PosSettings::write(QStringLiteral("KMonitor"), QString::number(ComboBox4->currentIndex()));
    PosSettings::write(QStringLiteral("KMonitorPort"), QString::number(ComboBox5->currentIndex()));
    // Written even while the edit is hidden, so the path survives switching the drawer to another
    // kind and back.
    PosSettings::write(QStringLiteral("MoneyBoxFile"), edtpath->text());
    PosSettings::write(QStringLiteral("KCsetButtonWidth"), QString::number(Edit1->value()));
    PosSettings::write(QStringLiteral("KCsetButtonHeight"), QString::number(Edit2->value()));
    PosSettings::write(QStringLiteral("KCsetPosIndex"), Edit3->text());
    for (int i = 1; i <= 12; ++i)
        PosSettings::write(QStringLiteral("panel%1").arg(i), QString::number(panelColour(i)));
    // Mirrors the loading loop in FormShow, with the same pairing by position.
    const QStringList keys = PosSettings::checkKeys();
    const QList<QCheckBox *> boxes = checkBoxes();
    for (int i = 0; i < keys.size(); ++i)
        PosSettings::writeCheck(keys.at(i), boxes.at(i)->isChecked());
    accept();
}

void TFrmBasePosSet::sbtCloseClick()
{
    reject();
}

void TFrmBasePosSet::BitBtn1Click()
{
    // The dialog starts from the present path. Cancelling returns an empty string, and the old
    // path then stays.
    const QString file = QFileDialog::getOpenFileName(this, QString(), edtpath->text(), QStringLiteral("所有文件 (*)"));
    if (!file.isEmpty())
        edtpath->setText(file);
}

// The program path matters only for the external program, so its edit and button are shown for
// that item alone. The text stays in the hidden edit.
void TFrmBasePosSet::ComboBox2Change()
{
    const bool external = ComboBox2->currentText() == QStringLiteral("外部程序");
    edtpath->setVisible(external);
    BitBtn1->setVisible(external);
}

// n is the panel number from 1, not the list index. The picker opens on the panel's present
// colour, split into its three parts, and the choice is packed back the same way.
void TFrmBasePosSet::Panel1DblClick(int n)
{
    const int v = panelColour(n);
    const QColor chosen = QColorDialog::getColor(QColor(ColourValue::red(v), ColourValue::green(v), ColourValue::blue(v)), this);
    // A cancelled picker returns an invalid colour, which must not overwrite the old one.
    if (chosen.isValid())
        setPanelColour(n, ColourValue::toInt(chosen.red(), chosen.green(), chosen.blue()));
}

// The result stops at the limits instead of wrapping: 100 and one step up stays 100, 0 and one
// step down stays 0. The value is only in the edit until the form is confirmed.
void TFrmBasePosSet::stepStation(int delta)
{
    Edit3->setText(QString::number(qBound(0, Edit3->text().toInt() + delta, 100)));
}

bool TFrmBasePosSet::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        // The cast serves only to compare addresses; an object that isn't one of the panels gives
        // -1 and goes on to the base class.
        const int n = int(Panels.indexOf(static_cast<QFrame *>(o)));
        if (n >= 0) {
            // List index to panel number: the first frame, index 0, is panel 1.
            Panel1DblClick(n + 1);
            return true;
        }
    }
    return TFrmBase::eventFilter(o, e);
}

} // namespace zq::pos

#include "moc_FrmBasePosSet.cpp"
