/*
 * Runs a modal entry box with on-screen keys and hands the entered text back to the caller.
 * SoftKeypadInput() drives it from start to end: the constructor builds the keys, their clicks go
 * through keyPressed() and backPressed() into edtKw, and okPressed() or reject() ends the dialog.
 * A physical keyboard writes into edtKw directly, after eventFilter() has picked out Enter and
 * Escape. ResultOk tells an accepted entry from an abandoned one.
 */
#include "FrmSoftKeypad.h"

#include "AdminGate.h"

#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TFrmBasePosBillDiscount::TFrmBasePosBillDiscount(QWidget *parent, Kind kind) : TFrmBase(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("FrmBasePosBillDiscount"));
    setWindowTitle(QStringLiteral("软键盘"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *root = new QVBoxLayout(this);
    edtKw = new QLineEdit(this);
    edtKw->setObjectName(QStringLiteral("edtKw"));
    QFont f = edtKw->font();
    f.setPointSize(20);
    edtKw->setFont(f);
    // Typing on a keyboard is held to what the keys give: digits and points, and
    // for a code also letters and the dash.
    const QString allowed = kind == Kind::Code ? QStringLiteral("[0-9A-Za-z.\\-]*") : QStringLiteral("[0-9.]*");
    // The validator filters typing and pasting only. setText() does not consult it, so the keys
    // and the initial text are taken as given.
    edtKw->setValidator(new QRegularExpressionValidator(QRegularExpression(allowed), edtKw));
    edtKw->installEventFilter(this);
    root->addWidget(edtKw);

    auto *grid = new QGridLayout;
    const char *texts[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "00", "."};
    for (int i = 0; i < 12; ++i) {
        const QString t = QString::fromLatin1(texts[i]);
        auto *b = new QPushButton(t, this);
        b->setObjectName(QStringLiteral("btnKey") + (t == QLatin1String(".") ? QStringLiteral("Dot") : t));
        b->setToolTip(t);
        b->setMinimumSize(64, 52);
        // Focus stays in edtKw while keys are clicked, so a physical keyboard can be used in
        // between.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        QFont bf = b->font();
        bf.setPointSize(16);
        b->setFont(bf);
        connect(b, &QPushButton::clicked, this, [this, b] { keyPressed(b->toolTip()); });
        // Three keys to a row: the "0" has index 9 and lands in row 3, column 0.
        grid->addWidget(b, i / 3, i % 3);
        keys << b;
    }
    btnBack = new QPushButton(QStringLiteral("←"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton *b : {btnBack, btnOk, btnExit}) {
        b->setMinimumSize(64, 52);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    grid->addWidget(btnBack, 0, 3);
    // Spans rows 1 and 2, between the back key in row 0 and the exit key in row 3.
    grid->addWidget(btnOk, 1, 3, 2, 1);
    grid->addWidget(btnExit, 3, 3);
    root->addLayout(grid);

    if (kind == Kind::Code) {
        auto *letters = new QGridLayout;
        for (int i = 0; i < 26; ++i) {
            const QString t(QChar(u'A' + i));
            auto *b = new QPushButton(t, this);
            b->setObjectName(QStringLiteral("btnKey") + t);
            b->setToolTip(t);
            b->setMinimumSize(40, 40);
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this, b] { keyPressed(b->toolTip()); });
            // Nine letters to a row: "Z" has index 25 and lands in row 2, column 7.
            letters->addWidget(b, i / 9, i % 9);
            letterKeys << b;
        }
        root->addLayout(letters);
    }
    connect(btnBack, &QPushButton::clicked, this, &TFrmBasePosBillDiscount::backPressed);
    connect(btnOk, &QPushButton::clicked, this, &TFrmBasePosBillDiscount::okPressed);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmBasePosBillDiscount::keyPressed(const QString &text)
{
    // Keys append at the end, whatever is selected; the form of the number is not checked here.
    edtKw->setText(edtKw->text() + text);
    edtKw->setCursorPosition(edtKw->text().size());
}

void TFrmBasePosBillDiscount::backPressed()
{
    // Deletes at the end, wherever the cursor stood, to match keyPressed(). An empty entry stays
    // empty.
    QString t = edtKw->text();
    if (!t.isEmpty())
        t.chop(1);
    edtKw->setText(t);
    edtKw->setCursorPosition(t.size());
}

void TFrmBasePosBillDiscount::okPressed()
{
    // An empty entry keeps the dialog open, so an empty result of SoftKeypadInput() can only mean
    // that the keypad was left.
    if (edtKw->text().isEmpty()) {
        zq::core::showNumberedMessage(QStringLiteral("1078"), false, this);
        return;
    }
    // Set before accept() ends the dialog: SoftKeypadInput() goes by this flag, not by the result
    // of exec().
    ResultOk = true;
    accept();
}

bool TFrmBasePosBillDiscount::eventFilter(QObject *o, QEvent *e)
{
    if (o == edtKw && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Enter takes the same way as the button, so the check for an empty entry holds for both.
        // Returning true keeps the line edit and the dialog from handling the key again.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            okPressed();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return TFrmBase::eventFilter(o, e);
}

QString TFrmBasePosBillDiscount::SoftKeypadInput(const QString &initial, QWidget *parent, Kind kind)
{
    // The keys add to the initial text: "12" and then the key "5" gives "125".
    TFrmBasePosBillDiscount dlg(parent, kind);
    if (!initial.isEmpty())
        dlg.edtKw->setText(initial);
    dlg.exec();
    return dlg.ResultOk ? dlg.edtKw->text() : QString();
}

#include "moc_FrmSoftKeypad.cpp"
