/*
 * Sets up a frameless progress bar that stays above other windows, centred on the primary screen;
 * the caller advances the bar through its public pointer.
 */
#include "FrmInitSys.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TFrmInitSys::TFrmInitSys(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmInitSys"));
    // Needs an instance created with new, and no use of the pointer after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(485, 63);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bsSkinGauge1 = new QProgressBar(this);
    bsSkinGauge1->setObjectName(QStringLiteral("bsSkinGauge1"));
    bsSkinGauge1->setMinimumHeight(63);
    layout->addWidget(bsSkinGauge1);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

#include "moc_FrmInitSys.cpp"
