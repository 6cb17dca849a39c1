/*
 * Runs a one-line entry dialog that takes text from the keyboard or from on-screen keys and can
 * hold it to a numeric maximum. Both kinds of input end up in edtInput, and okPressed reads the
 * result from there. okPressed is the only place that sets Confirmed, after its checks have
 * passed; FormShow resets it for the next use. A caller has to set the tool tip that carries the
 * maximum before showing the dialog, because FormShow copies it to lblMax.
 */
#include "FrmBaseInput.h"

#include "AdminGate.h"
#include "Messenger.h"
#include "Money.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace zq::core;

TFrmBaseInput::TFrmBaseInput(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseInput"));
    setWindowTitle(QStringLiteral("输入"));

    auto *top = new QVBoxLayout(this);
    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    QFont big = lblPrompt->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lblPrompt->setFont(big);
    top->addWidget(lblPrompt);

    auto *row = new QHBoxLayout;
    lblContent = new QLabel(QStringLiteral("内容"), this);
    lblContent->setObjectName(QStringLiteral("lblContent"));
    edtInput = new QLineEdit(this);
    edtInput->setObjectName(QStringLiteral("edtInput"));
    edtInput->setFont(big);
    row->addWidget(lblContent);
    row->addWidget(edtInput, 1);
    top->addLayout(row);

    auto *pad = new QGridLayout;
    auto makeKey = [this](const QString &caption, const QString &name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // A key that took the focus would make edtInput drop its selection, and keyPressed could
        // no longer tell that the whole text was marked for replacement.
        b->setFocusPolicy(Qt::NoFocus);
        // Push buttons in a QDialog are auto-default, so Enter in the edit box could also click
        // one of them. With that off, Enter reaches okPressed only through returnPressed.
        b->setAutoDefault(false);
        b->setMinimumSize(56, 44);
        return b;
    };
    for (int d = 0; d <= 9; ++d) {
        btnDigit[d] = makeKey(QString::number(d), QStringLiteral("btn%1").arg(d));
        // The lambda captures this copy by value, so each button keeps its own digit after the
        // loop has moved on.
        const QString text = QString::number(d);
        connect(btnDigit[d], &QPushButton::clicked, this, [this, text] { keyPressed(text); });
    }
    btnPoint = makeKey(QStringLiteral("."), QStringLiteral("btnPoint"));
    btnZeros = makeKey(QStringLiteral("00"), QStringLiteral("btnZeros"));
    btnBack = makeKey(QStringLiteral("←"), QStringLiteral("btnBack"));
    connect(btnPoint, &QPushButton::clicked, this, [this] { keyPressed(QStringLiteral(".")); });
    connect(btnZeros, &QPushButton::clicked, this, [this] { keyPressed(QStringLiteral("00")); });
    connect(btnBack, &QPushButton::clicked, this, &TFrmBaseInput::backPressed);
    // Digits run from the top left: 1 lands at row 0, column 0, 5 at row 1, column 1, and 9 at row
    // 2, column 2. 0 goes below them.
    for (int d = 1; d <= 9; ++d)
        pad->addWidget(btnDigit[d], (d - 1) / 3, (d - 1) % 3);
    pad->addWidget(btnDigit[0], 3, 0);
    pad->addWidget(btnPoint, 3, 1);
    pad->addWidget(btnZeros, 3, 2);
    pad->addWidget(btnBack, 0, 3, 4, 1);
    top->addLayout(pad);

    auto *bar = new QHBoxLayout;
    lblMax = new QLabel(this);
    lblMax->setObjectName(QStringLiteral("lblMax"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnCancel = new QPushButton(QStringLiteral("取消(F5)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOk = new QPushButton(QStringLiteral("确定(F4)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    for (QPushButton *b : {btnClose, btnCancel, btnOk})
        b->setAutoDefault(false);
    bar->addWidget(lblMax, 1);
    bar->addWidget(btnClose);
    bar->addWidget(btnCancel);
    bar->addWidget(btnOk);
    top->addLayout(bar);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmBaseInput::cancelPressed);
    connect(btnOk, &QPushButton::clicked, this, &TFrmBaseInput::okPressed);
    connect(edtInput, &QLineEdit::returnPressed, this, &TFrmBaseInput::okPressed);
    // Shortcuts of the whole dialog: they act before the edit box sees the key.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QDialog::reject);
    auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, &TFrmBaseInput::okPressed);
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, &TFrmBaseInput::cancelPressed);
}

// Only the exact text "0" is turned into no maximum. okPressed treats an empty result as no limit
// at all.
QString TFrmBaseInput::maximum() const
{
    const QString m = toolTip().trimmed();
    return m == QLatin1String("0") ? QString() : m;
}

void TFrmBaseInput::FormShow()
{
    Confirmed = false;
    lblMax->setText(maximum());
    edtInput->setFocus();
}

// A key replaces the text when all of it is selected and is otherwise added at the end, wherever
// the cursor stands. With "12" in the box, pressing 5 gives "5" if it was selected and "125" if
// not.
void TFrmBaseInput::keyPressed(const QString &text)
{
    const QString current = edtInput->text();
    if (!current.isEmpty() && edtInput->selectedText() == current)
        edtInput->setText(text);
    else
        edtInput->setText(current + text);
    edtInput->deselect();
    edtInput->setCursorPosition(edtInput->text().size());
}

// Removes the last character regardless of the cursor position; on an empty text chop does
// nothing.
void TFrmBaseInput::backPressed()
{
    QString t = edtInput->text();
    t.chop(1);
    edtInput->setText(t);
    edtInput->setCursorPosition(t.size());
}

// Clears the entry and leaves the dialog open. Leaving without a result goes through reject, by
// the close button or Escape.
void TFrmBaseInput::cancelPressed()
{
    edtInput->clear();
}

void TFrmBaseInput::okPressed()
{
    // A trigger that arrives after the dialog has closed is ignored, so Confirmed cannot turn true
    // behind a rejected dialog.
    if (!isVisible())
        return;
    const QString text = edtInput->text();
    if (text.isEmpty()) {
        showNumberedMessage(QStringLiteral("1076"), false, this);
        return;
    }
    const QString max = maximum();
    // The text has to be a number only when there is a maximum; without one, any non-empty text is
    // accepted as it stands.
    if (!max.isEmpty()) {
        const auto amount = zq::Money::parseRounded(text.trimmed());
        const auto limit = zq::Money::parseRounded(max);
        if (!amount || !limit) {
            // Names the value that failed to parse: the typed text, or the maximum when the typed
            // text was fine.
            Messenger::current().error(QStringLiteral("“%1”不是有效的数值").arg(amount ? max : text),
                                       QStringLiteral("提示"));
            return;
        }
        // The limit itself is allowed: with a maximum of 100, 100 passes and 101 brings message
        // 1081 and keeps the dialog open.
        if (*limit < *amount) {
            showNumberedMessage(QStringLiteral("1081"), false, this);
            return;
        }
    }
    // Set before accept(), which emits its signals at once, so a slot connected to them already
    // sees the result.
    Confirmed = true;
    accept();
}

#include "moc_FrmBaseInput.cpp"
