/*
 * Two touch keyboards built from the same key pages. Each page button passes its text to
 * keyPressed of the keyboard that owns it, which appends it to the edit being filled.
 * TFrmBaseKeyBoard is a modal dialog: its settings are read when it is shown, okPressed decides
 * whether it may end with a result, and the static helpers wrap the whole exchange. TFrmInKeyBoard
 * is a frame inside another window that writes straight into its target and has no result; a
 * global pointer tracks the current one.
 */
#include "FrmBaseKeyBoard.h"
#include "DM.h"
#include "PersonCards.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace zq::core;

namespace {

// What the button shows and what it types; the two differ for the space key.
struct Key {
    QString caption;
    QString text;
};

// 26 letters, space and point make 28 keys, four full rows at the 7 per row used below.
QList<Key> letterKeys()
{
    QList<Key> keys;
    for (char c = 'a'; c <= 'z'; ++c)
        keys.append({QString(QLatin1Char(c)), QString(QLatin1Char(c))});
    keys.append({QStringLiteral("空格"), QStringLiteral(" ")});
    keys.append({QStringLiteral("."), QStringLiteral(".")});
    return keys;
}

// The modal keypad takes the ten digits in two rows of 5; the login keyboard adds the point and
// gets rows of 4, 4 and 3.
QList<Key> digitKeys(bool withPoint)
{
    QList<Key> keys;
    for (const char *d : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"})
        keys.append({QString::fromLatin1(d), QString::fromLatin1(d)});
    if (withPoint)
        keys.append({QStringLiteral("."), QStringLiteral(".")});
    return keys;
}

// A page of key buttons; each sends its text to receiver.
template <typename Receiver>
QWidget *keyPage(const QList<Key> &keys, int perRow, Receiver *receiver, const QString &prefix)
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    g->setSpacing(2);
    int i = 0;
    for (const Key &k : keys) {
        auto *b = new QPushButton(k.caption, page);
        // Space and point get words in their object names, such as btnKey_Space; other keys use
        // their text, as in btnKey_a.
        b->setObjectName(prefix + (k.text == QStringLiteral(" ") ? QStringLiteral("Space")
                                   : k.text == QStringLiteral(".") ? QStringLiteral("Point") : k.text));
        // A tap must not take the focus away from the edit being filled.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setMinimumSize(36, 32);
        const QString text = k.text;
        QObject::connect(b, &QPushButton::clicked, receiver, [receiver, text] { receiver->keyPressed(text); });
        // Fills row by row: "j" has index 9, so at 7 per row it lands in row 1, column 2.
        g->addWidget(b, i / perRow, i % perRow);
        ++i;
    }
    return page;
}

} // namespace

TFrmBaseKeyBoard::TFrmBaseKeyBoard(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseKeyBoard"));
    setWindowTitle(QStringLiteral("触摸键盘"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFocusPolicy(Qt::NoFocus);
    PageControl1->addTab(keyPage(letterKeys(), 7, this, QStringLiteral("btnKey_")), QStringLiteral("字母"));
    PageControl1->addTab(keyPage(digitKeys(false), 5, this, QStringLiteral("btnNum_")), QStringLiteral("数字"));
    btnBack = new QPushButton(QStringLiteral("←"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnBack, btnOk, btnClose}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnBack);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClose);
    auto *v = new QVBoxLayout(this);
    v->addWidget(Edit1);
    v->addWidget(PageControl1);
    v->addLayout(buttons);

    connect(btnBack, &QPushButton::clicked, this, &TFrmBaseKeyBoard::backPressed);
    connect(btnOk, &QPushButton::clicked, this, &TFrmBaseKeyBoard::okPressed);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

QLineEdit *TFrmBaseKeyBoard::target() const
{
    // TargetEdit is a plain pointer, so the caller's edit has to outlive the keypad.
    return TargetEdit ? TargetEdit : Edit1;
}

void TFrmBaseKeyBoard::FormShow()
{
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // The title bar and borders count too, and the task bar's strip is not free.
        const QSize frame = frameGeometry().size().expandedTo(size());
        move(placeOnScreen(s->availableGeometry(), frame));
    }
    // Cleared at show, so closing the keypad leaves no result from an earlier round.
    ResultOk = false;
    ResultText.clear();
    if (EmployeeMode) {
        // Employee mode hides the typed text whatever the caller set in Masked.
        Masked = true;
        m_employeeFound = false;
        // Looked up once per show and remembered for okPressed; without DM the employee counts as
        // not found and no password is accepted.
        if (DM)
            m_employeeFound = PersonCards::employeeExists(DM->DBCon, EmployeeAutId);
        setWindowTitle(QStringLiteral("【") + EmployeeName + QStringLiteral("】确认操作"));
    }
    Edit1->setEchoMode(Masked ? QLineEdit::Password : QLineEdit::Normal);
    if (TargetEdit && Masked)
        TargetEdit->setEchoMode(QLineEdit::Password);
}

QPoint TFrmBaseKeyBoard::placeOnScreen(const QRect &available, const QSize &frame)
{
    // A 300 x 250 frame on a free area of 1024 x 728 at (0, 0) goes to (724, 453). A frame larger
    // than the area gives negative values, which the qMax below raises to the area's top left
    // corner.
    const int x = available.x() + available.width() - frame.width();
    const int y = available.y() + available.height() - frame.height() - 25;
    return {qMax(available.x(), x), qMax(available.y(), y)};
}

void TFrmBaseKeyBoard::keyPressed(const QString &text)
{
    QLineEdit *e = target();
    // Keys append at the end, wherever the cursor was.
    e->setText(e->text() + text);
    e->setCursorPosition(int(e->text().size()));
}

void TFrmBaseKeyBoard::backPressed()
{
    QLineEdit *e = target();
    if (!e->text().isEmpty()) {
        e->setText(e->text().chopped(1));
        e->setCursorPosition(int(e->text().size()));
    }
}

void TFrmBaseKeyBoard::okPressed()
{
    const QString typed = target()->text();
    if (EmployeeMode) {
        // The order matters: an unknown employee or a null DM stops the test before DM is used. A
        // refusal empties the edit and leaves the keypad open for another try.
        if (!m_employeeFound || !DM || !PersonCards::checkEmployeePassword(DM->DBCon, EmployeeAutId, typed)) {
            target()->clear();
            return;
        }
    }
    ResultText = typed;
    ResultOk = true;
    accept();
}

QString TFrmBaseKeyBoard::TouchKeyboardInput(bool masked, QLineEdit *target, QWidget *parent)
{
    TFrmBaseKeyBoard kb(parent);
    kb.Masked = masked;
    kb.TargetEdit = target;
    kb.exec();
    // An empty text confirmed with "确定" looks the same to a caller testing isEmpty() as a closed
    // keypad.
    return kb.ResultOk ? kb.ResultText : QString();
}

bool TFrmBaseKeyBoard::ConfirmEmployeePassword(const QString &employeeAutId, const QString &employeeName,
                                               QWidget *parent)
{
    TFrmBaseKeyBoard kb(parent);
    kb.EmployeeMode = true;
    // toInt() turns an id that is not a number into 0, and 0 is then looked up like any other id.
    kb.EmployeeAutId = employeeAutId.toInt();
    kb.EmployeeName = employeeName;
    kb.exec();
    return kb.ResultOk;
}

// ---------------------------------------------------------------------------

namespace zq::core {
QPointer<TFrmInKeyBoard> FrmInKeyBoard;

TFrmInKeyBoard *ShowLoginKeyboard(QWidget *window, QLineEdit *target)
{
    if (FrmInKeyBoard) {
        // Deleted directly instead of closed, so the old keyboard is gone before the new one is
        // built; the QPointer becomes null by itself.
        delete FrmInKeyBoard.data();
    }
    auto *kb = new TFrmInKeyBoard(window, target);
    kb->adjustSize();
    kb->move(0, 0);
    kb->raise();
    // A child added to a window that is already visible stays hidden until shown explicitly.
    kb->show();
    FrmInKeyBoard = kb;
    return kb;
}
} // namespace zq::core

TFrmInKeyBoard::TFrmInKeyBoard(QWidget *parent, QLineEdit *target) : QFrame(parent), Target(target)
{
    setObjectName(QStringLiteral("FrmInKeyBoard"));
    // Closing destroys the keyboard, which in turn clears FrmInKeyBoard.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFocusPolicy(Qt::NoFocus);
    PageControl1->addTab(keyPage(letterKeys(), 7, this, QStringLiteral("btnKey_")), QStringLiteral("字母"));
    PageControl1->addTab(keyPage(digitKeys(true), 4, this, QStringLiteral("btnNum_")), QStringLiteral("数字"));
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnClearAll = new QPushButton(QStringLiteral("清除全部"), this);
    btnClearAll->setObjectName(QStringLiteral("btnClearAll"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnDelete, btnClearAll, btnClose}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnClearAll);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *v = new QVBoxLayout(this);
    v->addWidget(PageControl1);
    v->addLayout(buttons);

    connect(btnDelete, &QPushButton::clicked, this, [this] {
        // Target is a QPointer: once the edit is destroyed, the keys do nothing.
        if (!Target)
            return;
        if (!Target->text().isEmpty())
            Target->setText(Target->text().chopped(1));
        Target->setCursorPosition(int(Target->text().size()));
        // Hands the focus back to the edit, so typing on a real keyboard can go on there.
        Target->setFocus();
    });
    connect(btnClearAll, &QPushButton::clicked, this, [this] {
        if (Target) {
            Target->clear();
            Target->setFocus();
        }
    });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Called by the page buttons through the keyPage template, which needs this name and signature on
// both keyboard classes.
void TFrmInKeyBoard::keyPressed(const QString &text)
{
    if (!Target)
        return;
    Target->setText(Target->text() + text);
    Target->setCursorPosition(int(Target->text().size()));
    Target->setFocus();
}

#include "moc_FrmBaseKeyBoard.cpp"
