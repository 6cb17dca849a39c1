// The bill screen's widgets: built in code, every named part a member with
// that name as its objectName so tests and the look can find it.
#include "FrmBasePosBill.h"

#include "BillLineDelegate.h"
#include "HeldScroll.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zq::pos {

namespace {

// Sets the objectName and hands back the same pointer with its own type T, so a widget can be
// created, named and stored in a typed member in one expression. The name is read as Latin-1, so
// keep it to plain ASCII.
template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Common factory for the form's push buttons. The parent is normally left null, and the button
// gets its owner when it is added to a layout that belongs to a widget. A button that is created
// but never laid out would have no owner.
QPushButton *button(const QString &text, const char *name, QWidget *parent = nullptr)
{
    auto *b = named(new QPushButton(text, parent), name);
    // Without this a tap would move the keyboard focus onto the button. Refusing focus leaves the
    // cursor in whatever line edit the cashier is using, such as edtKw or Edit1, while the
    // on-screen keys are pressed.
    b->setFocusPolicy(Qt::NoFocus);
    // A default only. Rows that need bigger keys call setMinimumHeight again afterwards, for
    // example 52 for the line keys and 54 for the payment keypad.
    b->setMinimumHeight(40);
    return b;
}

// A scroll area whose inner widget places its buttons itself (menu panels).
QScrollArea *buttonArea(const char *name, QWidget **inner, Qt::ScrollBarPolicy horizontal = Qt::ScrollBarAlwaysOff)
{
    auto *area = named(new QScrollArea, name);
    area->setHorizontalScrollBarPolicy(horizontal);
    // The vertical policy follows from the horizontal one: with the default AlwaysOff the area
    // scrolls vertically as needed, and with any other horizontal policy the vertical bar is
    // switched off. An area that should show neither bar has to set the vertical policy itself
    // afterwards, as TypeStrip does.
    area->setVerticalScrollBarPolicy(horizontal == Qt::ScrollBarAlwaysOff ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The inner widget keeps the size it is given instead of following the viewport. Code that
    // places buttons in it must therefore also resize it, because the scroll range is derived from
    // that size; at the initial 10 by 10 nothing scrolls and buttons outside that square are
    // clipped.
    area->setWidgetResizable(false);
    area->setFrameShape(QFrame::NoFrame);
    *inner = new QWidget;
    (*inner)->resize(10, 10);
    // The scroll area takes ownership of the inner widget here. The pointer handed back through
    // inner is for placing buttons only and must not be deleted by the caller while the area
    // lives.
    area->setWidget(*inner);
    return area;
}

QLabel *valueLabel(const char *name)
{
    auto *l = named(new QLabel, name);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

} // namespace

// Creates the status widgets but puts them in no layout and gives them no parent, so the caller
// still has to place them. Only Timer1 is owned by the form from the start.
void TFrmBasePosBill::buildStatusBar()
{
    bsSkinStatusPanel1 = valueLabel("bsSkinStatusPanel1");
    bsSkinStatusPanel2 = valueLabel("bsSkinStatusPanel2");
    bsSkinStatusPanel3 = valueLabel("bsSkinStatusPanel3");
    bsSkinStatusPanel4 = valueLabel("bsSkinStatusPanel4");
    bsSkinEdit1 = named(new QLineEdit, "bsSkinEdit1");
    bsSkinEdit1->setMaximumWidth(140);
    bsSkinStatusPanel2->setMinimumWidth(220);
    // A QLabel has no clicked signal, so anything the form wants to know about this panel, a press
    // for instance, has to come through its eventFilter.
    bsSkinStatusPanel2->installEventFilter(this);
    // A timer is not a widget and no layout will ever adopt it, so the form is passed as parent to
    // tie its lifetime to the screen. It is set to tick once a second but is not started here.
    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmBasePosBill::Timer1Timer);
}

// Builds the fixed-width bill column from top to bottom: the line list, the unit and price row,
// the amount due beside the info tabs, and the line keys. Only the list has a stretch factor, so
// it takes the spare height. Signals are connected at the end, when every widget they involve
// exists. The returned PLeft has no parent until the caller places it.
QWidget *TFrmBasePosBill::buildLeft()
{
    PLeft = named(new QWidget, "PLeft");
    PLeft->setFixedWidth(350);
    auto *v = new QVBoxLayout(PLeft);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(3);

    DBCtrlGrid1 = named(new QListWidget, "DBCtrlGrid1");
    // setItemDelegate does not take ownership, so the list is also passed as the delegate's
    // parent; otherwise the delegate would leak.
    DBCtrlGrid1->setItemDelegate(new BillLineDelegate(DBCtrlGrid1));
    DBCtrlGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The vertical scroll bar counts in rows rather than pixels, so one step moves by one whole
    // bill line. Code that sets the bar's value must use row numbers.
    DBCtrlGrid1->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    DBCtrlGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBCtrlGrid1->setFocusPolicy(Qt::NoFocus);
    DBCtrlGrid1->setStyleSheet(QStringLiteral("QListWidget { background: #20303f; border: 1px solid #0d1720; }"));
    v->addWidget(DBCtrlGrid1, 1);

    auto *units = new QHBoxLayout;
    // The three unit keys start without captions. They are told apart by the numbers 1 to 3 that
    // their click handlers pass to sbtUnitClick.
    sbtUnit1 = button(QString(), "sbtUnit1");
    sbtUnit2 = button(QString(), "sbtUnit2");
    sbtUnit3 = button(QString(), "sbtUnit3");
    sbtPrice = button(QStringLiteral("价格"), "sbtPrice");
    sbtPror = button(QStringLiteral("▲"), "sbtPror");
    sbtNext = button(QStringLiteral("▼"), "sbtNext");
    for (QPushButton *b : {sbtUnit1, sbtUnit2, sbtUnit3, sbtPrice, sbtPror, sbtNext})
        units->addWidget(b);
    v->addLayout(units);

    auto *mid = new QHBoxLayout;
    gbReceivable = named(new QGroupBox(QStringLiteral("应收款")), "gbReceivable");
    auto *gv = new QVBoxLayout(gbReceivable);
    lblTotal1 = valueLabel("lblTotal1");
    lblTotal1->setText(QStringLiteral("0"));
    lblTotal1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotal1->setStyleSheet(QStringLiteral("font-size: 30px; font-weight: bold; color: #d40000;"));
    gv->addWidget(lblTotal1);
    // PLeft is 350 wide with margins of 2 on each side, which leaves 346. This box takes 120 of
    // that, and the tabs beside it get the remainder less the layout spacing. Widening one
    // squeezes the other.
    gbReceivable->setFixedWidth(120);
    mid->addWidget(gbReceivable);

    bsSkinPageControl1 = named(new QTabWidget, "bsSkinPageControl1");
    // Dark texts on a light ground of its own, whatever the skin.
    bsSkinPageControl1->setStyleSheet(QStringLiteral("QTabWidget::pane, QTabWidget > QStackedWidget > QWidget { background: #f4f4f4; }"
                                                     " QLabel { color: #202020; font-size: 12px; }"));
    // In so narrow a space the tab bar could otherwise show small arrow buttons and hide a tab
    // behind them. With this off both tabs stay in view and their captions may be shortened
    // instead.
    bsSkinPageControl1->setUsesScrollButtons(false);
    auto *info = new QWidget;
    auto *ig = new QGridLayout(info);
    ig->setContentsMargins(4, 2, 4, 2);
    ig->setVerticalSpacing(1);
    lblBNo = valueLabel("lblBNo");
    lblXDate = valueLabel("lblXDate");
    lblVIP = valueLabel("lblVIP");
    lblRemark = valueLabel("lblRemark");
    lblDisCount = valueLabel("lblDisCount");
    const QStringList captions = {QStringLiteral("流水号"), QStringLiteral("开单时间"), QStringLiteral("会员卡号"),
                                  QStringLiteral("单注"), QStringLiteral("金额折扣")};
    // Must stay in the same order and of the same length as captions, since the loop pairs them by
    // index: i = 2 puts the caption 会员卡号 and lblVIP together on row 2. The loop runs to
    // captions.size(), so a caption without a value would read past the end of this list.
    const QList<QLabel *> values = {lblBNo, lblXDate, lblVIP, lblRemark, lblDisCount};
    for (int i = 0; i < captions.size(); ++i) {
        ig->addWidget(new QLabel(captions.at(i)), i, 0);
        ig->addWidget(values.at(i), i, 1);
    }
    bsSkinPageControl1->addTab(info, QStringLiteral("点单信息"));
    auto *last = new QWidget;
    auto *lg = new QGridLayout(last);
    lblLastGath = valueLabel("lblLastGath");
    lblLastTotal = valueLabel("lblLastTotal");
    lg->addWidget(new QLabel(QStringLiteral("实收款")), 0, 0);
    lg->addWidget(lblLastGath, 0, 1);
    lg->addWidget(new QLabel(QStringLiteral("应收款")), 1, 0);
    lg->addWidget(lblLastTotal, 1, 1);
    bsSkinPageControl1->addTab(last, QStringLiteral("上一单收银信息"));
    mid->addWidget(bsSkinPageControl1, 1);
    v->addLayout(mid);

    auto *lineKeys = new QGridLayout;
    sbtAdd = button(QStringLiteral("加一"), "sbtAdd");
    bsSkinSpeedButton45 = button(QStringLiteral("数量"), "bsSkinSpeedButton45");
    sbtRedure = button(QStringLiteral("减一"), "sbtRedure");
    sbtdelete = button(QStringLiteral("删除"), "sbtdelete");
    bsSkinSpeedButton27 = button(QStringLiteral("赠送"), "bsSkinSpeedButton27");
    sbtChupinType = button(QStringLiteral("会员"), "sbtChupinType");
    const QList<QPushButton *> keys = {sbtAdd, bsSkinSpeedButton45, sbtRedure, sbtdelete, bsSkinSpeedButton27, sbtChupinType};
    for (int i = 0; i < keys.size(); ++i) {
        keys.at(i)->setMinimumHeight(52);
        // Fills three columns row by row: index 4, bsSkinSpeedButton27, gives 4 / 3 = row 1 and 4
        // % 3 = column 1. Changing the order in keys moves the keys on screen but not their
        // handlers, which are connected by member.
        lineKeys->addWidget(keys.at(i), i / 3, i % 3);
    }
    v->addLayout(lineKeys);

    connect(sbtUnit1, &QPushButton::clicked, this, [this] { sbtUnitClick(1); });
    connect(sbtUnit2, &QPushButton::clicked, this, [this] { sbtUnitClick(2); });
    connect(sbtUnit3, &QPushButton::clicked, this, [this] { sbtUnitClick(3); });
    connect(sbtPrice, &QPushButton::clicked, this, &TFrmBasePosBill::sbtPriceClick);
    connect(sbtPror, &QPushButton::clicked, this, &TFrmBasePosBill::sbtProrClick);
    connect(sbtNext, &QPushButton::clicked, this, &TFrmBasePosBill::sbtNextClick);
    connect(sbtAdd, &QPushButton::clicked, this, &TFrmBasePosBill::sbtAddClick);
    connect(bsSkinSpeedButton45, &QPushButton::clicked, this, &TFrmBasePosBill::bsSkinSpeedButton45Click);
    connect(sbtRedure, &QPushButton::clicked, this, &TFrmBasePosBill::sbtRedureClick);
    connect(sbtdelete, &QPushButton::clicked, this, &TFrmBasePosBill::sbtdeleteClick);
    connect(bsSkinSpeedButton27, &QPushButton::clicked, this, &TFrmBasePosBill::bsSkinSpeedButton27Click);
    connect(sbtChupinType, &QPushButton::clicked, this, &TFrmBasePosBill::sbtChupinTypeClick);
    // Fires for taps as well as for selection changes made in code, and with row -1 when the list
    // has no current line. The row number is dropped, so refreshCurrentLine has to find the
    // current line itself and cope with there being none.
    connect(DBCtrlGrid1, &QListWidget::currentRowChanged, this, [this](int) { refreshCurrentLine(); });
    return PLeft;
}

// Stacks three button areas: the type strip with its arrows, the dish area that takes the spare
// height, and a fixed-height area for SPJGWay. The areas start empty; m_typeInner, m_dishInner and
// m_wayInner are kept so that buttons can be placed in them later.
QWidget *TFrmBasePosBill::buildPicturePage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);

    auto *strip = new QHBoxLayout;
    bsSkinSpeedButton6 = button(QStringLiteral("◀"), "bsSkinSpeedButton6");
    bsSkinSpeedButton1 = button(QStringLiteral("▶"), "bsSkinSpeedButton1");
    TypeStrip = buttonArea("TypeStrip", &m_typeInner, Qt::ScrollBarAlwaysOff);
    // buttonArea has just chosen AsNeeded for the vertical bar. In a strip only 48 pixels high
    // such a bar would cover part of the buttons, so it is switched off too.
    TypeStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TypeStrip->setFixedHeight(48);
    bsSkinSpeedButton6->setFixedSize(36, 48);
    bsSkinSpeedButton1->setFixedSize(36, 48);
    strip->addWidget(bsSkinSpeedButton6);
    strip->addWidget(TypeStrip, 1);
    strip->addWidget(bsSkinSpeedButton1);
    v->addLayout(strip);
    // The horizontal bar is hidden but still holds the range and position, so it can be driven
    // from the arrows. The sign sets the direction: -92 moves towards the start of the strip and
    // 92 towards its end.
    zq::widgets::makeHeldScroll(bsSkinSpeedButton6, TypeStrip->horizontalScrollBar(), -92);
    zq::widgets::makeHeldScroll(bsSkinSpeedButton1, TypeStrip->horizontalScrollBar(), 92);

    ChuPin = buttonArea("ChuPin", &m_dishInner);
    // Events inside a scroll area arrive at its viewport, not at the area itself. The form's
    // eventFilter must therefore compare the watched object with ChuPin->viewport(), not with
    // ChuPin.
    ChuPin->viewport()->installEventFilter(this);
    v->addWidget(ChuPin, 1);

    SPJGWay = buttonArea("SPJGWay", &m_wayInner);
    SPJGWay->setFixedHeight(84);
    v->addWidget(SPJGWay);
    return page;
}

// Builds the search page: the box edtKw, a stack of two on-screen pads, the result table and the
// step and confirm keys. Both pads send their text to bsSkinSpeedButton21Click, while typing and
// other changes to the box reach edtKwChange through textChanged.
QWidget *TFrmBasePosBill::buildCodePage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    edtKw = named(new QLineEdit, "edtKw");
    edtKw->setMinimumHeight(40);
    edtKw->installEventFilter(this);
    bsSkinSpeedButton2 = button(QStringLiteral("退格"), "bsSkinSpeedButton2");
    sbtPadSwitch = button(QStringLiteral("字母"), "sbtPadSwitch");
    top->addWidget(new QLabel(QStringLiteral("编号/助记码")));
    top->addWidget(edtKw, 1);
    top->addWidget(bsSkinSpeedButton2);
    top->addWidget(sbtPadSwitch);
    v->addLayout(top);

    KeyPads = named(new QStackedWidget, "KeyPads");
    auto *letters = new QWidget;
    auto *lg = new QGridLayout(letters);
    lg->setSpacing(2);
    QStringList letterKeys;
    for (char c = 'A'; c <= 'Z'; ++c)
        letterKeys << QString(QLatin1Char(c));
    letterKeys << QStringLiteral(".");
    for (int i = 0; i < letterKeys.size(); ++i) {
        auto *k = button(letterKeys.at(i), "bsSkinSpeedButton21");
        // Replaces the name given one line earlier, so the keys are found as key_A to key_Z and
        // key_. for the dot; no widget keeps the name bsSkinSpeedButton21.
        k->setObjectName(QStringLiteral("key_") + letterKeys.at(i));
        k->setMinimumHeight(46);
        // The text is copied into the lambda because letterKeys is a local list that is gone by
        // the time a key is pressed.
        connect(k, &QPushButton::clicked, this, [this, t = letterKeys.at(i)] { bsSkinSpeedButton21Click(t); });
        // Twenty-seven keys in rows of nine: A is at row 0, column 0, and the dot at index 26
        // lands at row 2, column 8, filling the grid exactly.
        lg->addWidget(k, i / 9, i % 9);
    }
    auto *digits = new QWidget;
    auto *dg = new QGridLayout(digits);
    dg->setSpacing(2);
    const QStringList digitKeys = {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("4"),
                                   QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("2"),
                                   QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("."), QStringLiteral(" ")};
    for (int i = 0; i < digitKeys.size(); ++i) {
        const QString t = digitKeys.at(i);
        // The blank key shows 空格 but sends a real space, because t is what the lambda captures.
        // Its objectName uses the word blank for the same reason: a trailing space would be hard
        // to find or read.
        auto *k = button(t == QLatin1String(" ") ? QStringLiteral("空格") : t, "key");
        k->setObjectName(QStringLiteral("digit_") + (t == QLatin1String(" ") ? QStringLiteral("blank") : t));
        k->setMinimumHeight(46);
        connect(k, &QPushButton::clicked, this, [this, t] { bsSkinSpeedButton21Click(t); });
        dg->addWidget(k, i / 3, i % 3);
    }
    // The order of these two calls fixes the page numbers that the switch key relies on: 0 is the
    // letters and 1 is the digits.
    KeyPads->addWidget(letters);
    KeyPads->addWidget(digits);
    KeyPads->setFixedHeight(160);
    v->addWidget(KeyPads);
    connect(sbtPadSwitch, &QPushButton::clicked, this, [this] {
        // Reads the page shown before the press: coming from the digits (1) it goes to the letters
        // (0), and the other way round. After a press the caption names the pad that the next
        // press will bring, not the one on view.
        const bool toLetters = KeyPads->currentIndex() == 1;
        KeyPads->setCurrentIndex(toLetters ? 0 : 1);
        sbtPadSwitch->setText(toLetters ? QStringLiteral("数字") : QStringLiteral("字母"));
    });

    // Starts with four columns and no rows. Code that fills it must keep to the header order:
    // number, name, barcode, mnemonic code.
    Grid = named(new QTableWidget(0, 4), "Grid");
    Grid->setHorizontalHeaderLabels(
        {QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("条码"), QStringLiteral("助记码")});
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->setVisible(false);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setColumnWidth(1, 220);
    Grid->setFocusPolicy(Qt::NoFocus);
    v->addWidget(Grid, 1);

    auto *foot = new QHBoxLayout;
    bsSkinSpeedButton15 = button(QStringLiteral("上一个"), "bsSkinSpeedButton15");
    bsSkinSpeedButton22 = button(QStringLiteral("下一个"), "bsSkinSpeedButton22");
    bsSkinSpeedButton25 = button(QStringLiteral("确定"), "bsSkinSpeedButton25");
    foot->addWidget(bsSkinSpeedButton15);
    foot->addWidget(bsSkinSpeedButton22);
    foot->addStretch();
    foot->addWidget(bsSkinSpeedButton25);
    v->addLayout(foot);

    // textChanged, unlike textEdited, is also emitted when code alters the text, so edtKwChange
    // runs for changes made by the on-screen keys as well as for typing.
    connect(edtKw, &QLineEdit::textChanged, this, &TFrmBasePosBill::edtKwChange);
    connect(bsSkinSpeedButton2, &QPushButton::clicked, this, &TFrmBasePosBill::bsSkinSpeedButton2Click);
    // Only the row is passed on, so a tap on any of the four columns does the same.
    connect(Grid, &QTableWidget::cellClicked, this, [this](int row, int) { GridCellClick(row); });
    connect(bsSkinSpeedButton25, &QPushButton::clicked, this, &TFrmBasePosBill::bsSkinSpeedButton25Click);
    connect(bsSkinSpeedButton15, &QPushButton::clicked, this, &TFrmBasePosBill::bsSkinSpeedButton15Click);
    connect(bsSkinSpeedButton22, &QPushButton::clicked, this, &TFrmBasePosBill::bsSkinSpeedButton22Click);
    return page;
}

// Builds the checkout page in two halves sharing the width 3 to 2: amounts, entry boxes, payment
// rows and payment ways on the left, keypad and discount plans on the right. The areas PayWays and
// DisPlans start empty and are filled through m_payInner and m_planInner.
QWidget *TFrmBasePosBill::buildPayPage()
{
    // The style sheet below selects this page as QWidget#PayPage, so the objectName and the
    // selector must be changed together or the light ground is lost.
    auto *page = named(new QWidget, "PayPage");
    // The amounts keep their own dark and red texts in every skin: the page
    // brings the light ground they are drawn for.
    page->setStyleSheet(QStringLiteral("QWidget#PayPage { background: #f4f4f4; } QLabel, QGroupBox { color: #303030; }"));
    auto *h = new QHBoxLayout(page);

    // Left half: amounts, boxes, payment rows
    auto *left = new QVBoxLayout;
    auto *amounts = new QGridLayout;
    lblTotal = valueLabel("lblTotal");
    lblGath = valueLabel("lblGath");
    lblReturn = valueLabel("lblReturn");
    lblML = valueLabel("lblML");
    const QStringList names = {QStringLiteral("应收款"), QStringLiteral("实收"), QStringLiteral("找赎"), QStringLiteral("抹零")};
    const QList<QLabel *> labels = {lblTotal, lblGath, lblReturn, lblML};
    for (int i = 0; i < labels.size(); ++i) {
        auto *caption = new QLabel(names.at(i));
        caption->setStyleSheet(QStringLiteral("font-size: 18px;"));
        labels.at(i)->setText(QStringLiteral("0"));
        labels.at(i)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A widget's own sheet wins over the page's QLabel rule, so these colours hold. Index 0,
        // the amount due, is red, index 2, the change, is blue, and the other two are dark grey.
        labels.at(i)->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: bold; color: %1;")
                                        .arg(i == 0 ? QStringLiteral("#d40000") : i == 2 ? QStringLiteral("#006ad4")
                                                                                         : QStringLiteral("#202020")));
        // Two amounts per row, each taking a caption column and a value column. For i = 3 that
        // gives row 1, caption in column 2 and value in column 3.
        amounts->addWidget(caption, i / 2, (i % 2) * 2);
        amounts->addWidget(labels.at(i), i / 2, (i % 2) * 2 + 1);
    }
    left->addLayout(amounts);

    auto *boxes = new QHBoxLayout;
    Edit1 = named(new QLineEdit, "Edit1");
    Edit2 = named(new QLineEdit, "Edit2");
    for (QLineEdit *e : {Edit1, Edit2}) {
        e->setMinimumHeight(44);
        e->setStyleSheet(QStringLiteral("font-size: 22px;"));
        // Both boxes share the form's eventFilter, which has to tell them apart by the watched
        // object. Only Edit1 also has its textChanged connected, so edits to Edit2 trigger no
        // recalculation from here.
        e->installEventFilter(this);
    }
    boxes->addWidget(new QLabel(QStringLiteral("实收")));
    boxes->addWidget(Edit1, 2);
    boxes->addWidget(new QLabel(QStringLiteral("牌号")));
    boxes->addWidget(Edit2, 1);
    left->addLayout(boxes);

    auto *gbRows = named(new QGroupBox(QStringLiteral("收款金额")), "gbPayRows");
    auto *rv = new QVBoxLayout(gbRows);
    DBGridPay = named(new QTableWidget(0, 4), "DBGridPay");
    DBGridPay->setHorizontalHeaderLabels(
        {QStringLiteral("收款方式"), QStringLiteral("汇率"), QStringLiteral("原币额"), QStringLiteral("金额")});
    DBGridPay->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridPay->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridPay->verticalHeader()->setVisible(false);
    DBGridPay->horizontalHeader()->setStretchLastSection(true);
    DBGridPay->setFocusPolicy(Qt::NoFocus);
    rv->addWidget(DBGridPay);
    lblPaySum = valueLabel("lblPaySum");
    lblPaySum->setAlignment(Qt::AlignRight);
    rv->addWidget(lblPaySum);
    left->addWidget(gbRows, 1);

    auto *ways = new QHBoxLayout;
    PayWays = buttonArea("PayWays", &m_payInner);
    PayWays->setFixedHeight(150);
    bsSkinSpeedButton46 = button(QStringLiteral("▲"), "bsSkinSpeedButton46");
    bsSkinSpeedButton48 = button(QStringLiteral("▼"), "bsSkinSpeedButton48");
    auto *wayKeys = new QVBoxLayout;
    wayKeys->addWidget(bsSkinSpeedButton46);
    wayKeys->addWidget(bsSkinSpeedButton48);
    ways->addWidget(PayWays, 1);
    ways->addLayout(wayKeys);
    left->addLayout(ways);
    // These arrows have no clicked connection of their own; the scroll bar and a signed step are
    // all they are given. A step of 50 is a third of the 150-pixel height of PayWays.
    zq::widgets::makeHeldScroll(bsSkinSpeedButton46, PayWays->verticalScrollBar(), -50);
    zq::widgets::makeHeldScroll(bsSkinSpeedButton48, PayWays->verticalScrollBar(), 50);
    h->addLayout(left, 3);

    // Right half: keypad and discount plans
    auto *right = new QVBoxLayout;
    gbKeys = named(new QGroupBox(QStringLiteral("收款")), "gbKeys");
    auto *kg = new QGridLayout(gbKeys);
    kg->setSpacing(3);
    const QStringList keyTexts = {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("100"),
                                  QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("50"),
                                  QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("20"),
                                  QStringLiteral("0"), QStringLiteral("00"), QStringLiteral(".")};
    // Fifteen keys in rows of four: 100, 50 and 20 fall in the last column, and the dot at index
    // 14 lands at row 3, column 2. That leaves row 3, column 3 free for the clear key added after
    // the loop, so another entry in keyTexts would collide with it.
    for (int i = 0; i < keyTexts.size(); ++i) {
        const QString t = keyTexts.at(i);
        auto *k = button(t, "payKey");
        k->setObjectName(QStringLiteral("payKey_") + t);
        k->setMinimumHeight(54);
        k->setStyleSheet(QStringLiteral("font-size: 20px;"));
        // Splits the keys by meaning: 20, 50 and 100 go to bsSkinSpeedButton41Click, while digits,
        // 00 and the dot go to bsSkinSpeedButton38Click. The handler's number is misleading, as
        // the toolbar button bsSkinSpeedButton41 is not connected to it and scrolls SPJGWay
        // instead.
        const bool note = t == QLatin1String("20") || t == QLatin1String("50") || t == QLatin1String("100");
        if (note)
            connect(k, &QPushButton::clicked, this, [this, t] { bsSkinSpeedButton41Click(t); });
        else
            connect(k, &QPushButton::clicked, this, [this, t] { bsSkinSpeedButton38Click(t); });
        // Keeps the keys in keyTexts order for later use. The list is only appended to, so
        // building the page a second time would add a second set.
        payKeys << k;
        kg->addWidget(k, i / 4, i % 4);
    }
    bsSkinSpeedButton47 = button(QStringLiteral("清除"), "bsSkinSpeedButton47");
    kg->addWidget(bsSkinSpeedButton47, 3, 3);
    bsSkinSpeedButton30 = button(QStringLiteral("确定"), "bsSkinSpeedButton30");
    bsSkinSpeedButton28 = button(QStringLiteral("开钱箱"), "bsSkinSpeedButton28");
    bsSkinSpeedButton29 = button(QStringLiteral("取消"), "bsSkinSpeedButton29");
    bsSkinSpeedButton30->setMinimumHeight(60);
    bsSkinSpeedButton30->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    kg->addWidget(bsSkinSpeedButton28, 4, 0, 1, 2);
    kg->addWidget(bsSkinSpeedButton29, 4, 2, 1, 2);
    kg->addWidget(bsSkinSpeedButton30, 5, 0, 1, 4);
    right->addWidget(gbKeys);

    auto *gbPlans = named(new QGroupBox(QStringLiteral("折扣")), "gbPlans");
    auto *pv = new QHBoxLayout(gbPlans);
    DisPlans = buttonArea("DisPlans", &m_planInner);
    DisPlans->setFixedHeight(110);
    bsSkinSpeedButton50 = button(QStringLiteral("▲"), "bsSkinSpeedButton50");
    bsSkinSpeedButton49 = button(QStringLiteral("▼"), "bsSkinSpeedButton49");
    auto *planKeys = new QVBoxLayout;
    planKeys->addWidget(bsSkinSpeedButton50);
    planKeys->addWidget(bsSkinSpeedButton49);
    pv->addWidget(DisPlans, 1);
    pv->addLayout(planKeys);
    right->addWidget(gbPlans);
    right->addStretch();
    zq::widgets::makeHeldScroll(bsSkinSpeedButton50, DisPlans->verticalScrollBar(), -50);
    zq::widgets::makeHeldScroll(bsSkinSpeedButton49, DisPlans->verticalScrollBar(), 50);
    h->addLayout(right, 2);

    connect(bsSkinSpeedButton47, &QPushButton::clicked, this, &TFrmBasePosBill::bsSkinSpeedButton47Click);
    connect(bsSkinSpeedButton30, &QPushButton::clicked, this, &TFrmBasePosBill::bsSkinSpeedButton30Click);
    connect(bsSkinSpeedButton28, &QPushButton::clicked, this, &TFrmBasePosBill::bsSkinSpeedButton28Click);
    connect(bsSkinSpeedButton29, &QPushButton::clicked, this, &TFrmBasePosBill::bsSkinSpeedButton29Click);
    connect(Edit1, &QLineEdit::textChanged, this, &TFrmBasePosBill::Edit1Change);
    return page;
}

// Builds the three pages in tab order, which fixes their indexes: 0 for pictures, 1 for codes and
// 2 for payment. Code that switches or tests pages by index depends on this order.
QWidget *TFrmBasePosBill::buildRight()
{
    bsSkinPageControl2 = named(new QTabWidget, "bsSkinPageControl2");
    bsSkinPageControl2->addTab(buildPicturePage(), QStringLiteral("图像模式"));
    bsSkinPageControl2->addTab(buildCodePage(), QStringLiteral("编号模式"));
    bsSkinPageControl2->addTab(buildPayPage(), QStringLiteral("结账收银"));
    // Connected only after the tabs are in. Adding the first tab already emits currentChanged,
    // which would otherwise call the handler while the code and payment pages do not yet exist.
    connect(bsSkinPageControl2, &QTabWidget::currentChanged, this, &TFrmBasePosBill::bsSkinPageControl2Change);
    return bsSkinPageControl2;
}

// Needs buildRight to have run first, because two of its arrows are tied to the scroll bar of
// SPJGWay, which buildPicturePage creates. The result is left in ptoolse for the caller to place.
void TFrmBasePosBill::buildToolbar()
{
    ptoolse = named(new QWidget, "ptoolse");
    auto *h = new QHBoxLayout(ptoolse);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(3);
    sbtZuoFei = button(QStringLiteral("作废单据"), "sbtZuoFei");
    bsSkinSpeedButton14 = button(QStringLiteral("堂食"), "bsSkinSpeedButton14");
    sbtTaoCan = button(QStringLiteral("外卖"), "sbtTaoCan");
    sbtSongCan = button(QStringLiteral("送餐"), "sbtSongCan");
    dotMenu = button(QStringLiteral("今日特价"), "dotMenu");
    bsSkinSpeedButton23 = button(QStringLiteral("套餐"), "bsSkinSpeedButton23");
    sbtKW = button(QStringLiteral("品注内容"), "sbtKW");
    bsSkinSpeedButton79 = button(QStringLiteral("◀"), "bsSkinSpeedButton79");
    bsSkinSpeedButton41 = button(QStringLiteral("▶"), "bsSkinSpeedButton41");
    bsSkinSpeedButton16 = button(QStringLiteral("上页"), "bsSkinSpeedButton16");
    bsSkinSpeedButton17 = button(QStringLiteral("下页"), "bsSkinSpeedButton17");
    sbtSave = button(QStringLiteral("确定收款"), "sbtSave");
    sbtClose = button(QStringLiteral("退出"), "sbtClose");
    for (QPushButton *b : {sbtZuoFei, bsSkinSpeedButton14, sbtTaoCan, sbtSongCan, dotMenu, bsSkinSpeedButton23, sbtKW,
                           bsSkinSpeedButton79, bsSkinSpeedButton41})
        h->addWidget(b);
    h->addStretch();
    for (QPushButton *b : {bsSkinSpeedButton16, bsSkinSpeedButton17, sbtSave, sbtClose})
        h->addWidget(b);
    // Thirteen keys share a 1024-pixel screen: the skin's wide padding would cut
    // four-character captions, and no key may be narrower than its caption.
    ptoolse->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 4px; }"));
    // Has to come before the loop below: the larger bold font widens the caption, and the loop
    // measures that width.
    sbtSave->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    // Finds the keys because adding them to the layout of ptoolse has already made them its
    // children. A button added after this loop would keep the default minimum size.
    for (QPushButton *b : ptoolse->findChildren<QPushButton *>()) {
        // Style sheets are normally applied when a widget is first shown. Forcing it now makes
        // sizeHint reflect the narrow padding and the fonts set above.
        b->ensurePolished();
        // Takes the larger of a floor and the caption's own width: a key needing 65 pixels gets
        // 72, one needing 90 gets 90, and sbtSave never goes below 120. It is measured once, so a
        // longer caption set later does not raise the minimum.
        b->setMinimumSize(qMax(b == sbtSave ? 120 : 72, b->sizeHint().width()), 52);
    }

    // These toolbar arrows scroll an area on the picture page, 40 pixels at a time. They point
    // left and right, but it is the vertical bar that moves: -40 is up and 40 is down.
    zq::widgets::makeHeldScroll(bsSkinSpeedButton79, SPJGWay->verticalScrollBar(), -40);
    zq::widgets::makeHeldScroll(bsSkinSpeedButton41, SPJGWay->verticalScrollBar(), 40);
    connect(sbtZuoFei, &QPushButton::clicked, this, &TFrmBasePosBill::sbtZuoFeiClick);
    connect(bsSkinSpeedButton14, &QPushButton::clicked, this, &TFrmBasePosBill::bsSkinSpeedButton14Click);
    connect(sbtTaoCan, &QPushButton::clicked, this, &TFrmBasePosBill::sbtTaoCanClick);
    connect(sbtSongCan, &QPushButton::clicked, this, &TFrmBasePosBill::sbtSongCanClick);
    connect(dotMenu, &QPushButton::clicked, this, &TFrmBasePosBill::dotMenuClick);
    connect(bsSkinSpeedButton23, &QPushButton::clicked, this, &TFrmBasePosBill::bsSkinSpeedButton23Click);
    connect(sbtKW, &QPushButton::clicked, this, &TFrmBasePosBill::sbtKWClick);
    connect(bsSkinSpeedButton16, &QPushButton::clicked, this, &TFrmBasePosBill::bsSkinSpeedButton16Click);
    connect(bsSkinSpeedButton17, &QPushButton::clicked, this, &TFrmBasePosBill::bsSkinSpeedButton17Click);
    connect(sbtSave, &QPushButton::clicked, this, &TFrmBasePosBill::sbtSaveClick);
    connect(sbtClose, &QPushButton::clicked, this, &TFrmBasePosBill::sbtCloseClick);
}

} // namespace zq::pos
