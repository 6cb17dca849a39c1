/*
 * Builds the message box and records which button ended it. FormShow, run by the base at each
 * show, clears the answer, centres the box and focuses the refusing button. The caller sets the
 * text and, if wanted, reveals the confirming button beforehand, then reads Confirmed afterwards.
 */
#include "FrmBaseDLG.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFrmBaseDLG::TFrmBaseDLG(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseDLG"));
    setWindowTitle(QStringLiteral("信息提示"));
    // No border icons: title only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(420, 220);

    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    // Plain text keeps characters such as "<" in a message from being read as markup.
    lblMsg->setTextFormat(Qt::PlainText);
    lblMsg->setStyleSheet(QStringLiteral("color: #ff0000; font-weight: bold; font-size: 20px;"));
    lblMsg->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    bsSkinSpeedButton1 = new QPushButton(QStringLiteral("确定"), this);
    bsSkinSpeedButton1->setObjectName(QStringLiteral("bsSkinSpeedButton1"));
    bsSkinSpeedButton1->setVisible(false);
    sbtClose = new QPushButton(QStringLiteral("退出"), this);
    sbtClose->setObjectName(QStringLiteral("sbtClose"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bsSkinSpeedButton1);
    buttons->addWidget(sbtClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblMsg, 1);
    layout->addLayout(buttons);

    connect(bsSkinSpeedButton1, &QPushButton::clicked, this, [this] {
        // Set before accept(), which ends a modal exec().
        Confirmed = true;
        accept();
    });
    connect(sbtClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmBaseDLG::FormShow()
{
    TFrmBase::FormShow();
    // A box shown again must not carry over an earlier answer.
    Confirmed = false;
    QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    if (scr) {
        // move() places the frame, so the frame is what gets centred: 420 x 250 on a free area of
        // 1920 x 1040 at (0, 0) goes to (750, 395).
        QRect r = frameGeometry();
        r.moveCenter(scr->availableGeometry().center());
        move(r.topLeft());
    }
    // A stray Space or Enter then refuses instead of confirming.
    sbtClose->setFocus();
}

#include "moc_FrmBaseDLG.cpp"
