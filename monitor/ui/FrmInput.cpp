/*
 * Takes a quantity from touch keys or the keyboard and hands it back only after checkPadEntry has
 * accepted it. The keys write into edtValue, and confirm() checks that text against Maximum, which
 * has to be set beforehand. Value counts only while Confirmed is true; FormShow clears the text
 * and Confirmed, so an earlier entry is not carried over.
 */
#include "FrmInput.h"

#include "Messenger.h"
#include "MonitorCompletion.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zq::cookboard {

TFrmInput::TFrmInput(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmInput"));
    setWindowTitle(QStringLiteral("完成数量"));

    auto *top = new QVBoxLayout(this);
    lblHeading = new QLabel(QStringLiteral("输入数量"), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    top->addWidget(lblHeading);
    edtValue = new QLineEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    QFont big = edtValue->font();
    big.setPixelSize(24);
    edtValue->setFont(big);
    top->addWidget(edtValue);

    auto *grid = new QGridLayout;
    const QStringList keys{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                           QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                           QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("0"), QStringLiteral("00"), QStringLiteral(".")};
    for (int i = 0; i < keys.size(); ++i) {
        const QString k = keys.at(i);
        QPushButton *b = makeButton(this, QStringLiteral("btnKey%1").arg(i), k);
        b->setMinimumSize(60, 50);
        // A click must not take the focus from edtValue, or typing on the keyboard would stop
        // reaching it.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, k] { typeKey(k); });
        // Three keys to a row: "00" has i = 10 and lands in row 3, column 1. Column 3 is left for
        // the four command buttons below.
        grid->addWidget(b, i / 3, i % 3);
        keyButtons.append(b);
    }
    btnBack = makeButton(this, QStringLiteral("btnBack"), QStringLiteral("←"));
    btnClear = makeButton(this, QStringLiteral("btnClear"), QStringLiteral("取消"));
    btnOK = makeButton(this, QStringLiteral("btnOK"), QStringLiteral("确定"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    int row = 0;
    for (QPushButton *b : {btnBack, btnClear, btnOK, btnClose}) {
        b->setMinimumSize(60, 50);
        b->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(b, row++, 3);
    }
    top->addLayout(grid);

    connect(btnBack, &QPushButton::clicked, this, &TFrmInput::backspace);
    connect(btnClear, &QPushButton::clicked, edtValue, &QLineEdit::clear);
    connect(btnOK, &QPushButton::clicked, this, &TFrmInput::confirm);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Compares the whole caption, so "0" and "00" are different keys; a text without a button gives
// nullptr.
QPushButton *TFrmInput::key(const QString &text) const
{
    for (QPushButton *b : keyButtons)
        if (b->text() == text)
            return b;
    return nullptr;
}

void TFrmInput::FormShow()
{
    // Value is not reset and may still hold the last accepted number, so check Confirmed before
    // reading it.
    Confirmed = false;
    edtValue->clear();
    edtValue->setFocus();
}

// Adds at the end, wherever the cursor is, unless the whole text is selected: "1" and "." give
// "1.", but a refused "4", left selected by confirm(), becomes "2" when 2 is pressed.
void TFrmInput::typeKey(const QString &text)
{
    const QString current = edtValue->text();
    const bool allSelected = !current.isEmpty() && edtValue->selectedText() == current;
    edtValue->setText(allSelected ? text : current + text);
    edtValue->setFocus();
}

void TFrmInput::backspace()
{
    QString t = edtValue->text();
    // On an empty text chop does nothing, so no check is needed.
    t.chop(1);
    edtValue->setText(t);
}

void TFrmInput::confirm()
{
    const zq::monitor::PadEntry entry = zq::monitor::checkPadEntry(edtValue->text(), Maximum);
    switch (entry.outcome) {
    case zq::monitor::PadEntry::Outcome::Accept:
        Value = entry.value;
        Confirmed = true;
        accept();
        return;
    case zq::monitor::PadEntry::Outcome::NotANumber:
        zq::core::Messenger::current().error(entry.message, windowTitle());
        break;
    // Refused without a message: with Maximum 3, an entry of 4 just stays in the field, selected.
    case zq::monitor::PadEntry::Outcome::Stay:
        break;
    }
    // Refused: the next key replaces the text instead of adding to it.
    edtValue->selectAll();
    edtValue->setFocus();
}

void TFrmInput::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        confirm();
        return;
    }
    TFrmBase::keyPressEvent(event);
}

} // namespace zq::cookboard

#include "moc_FrmInput.cpp"
