/*
 * Shows a small black always-on-top window with the company telephone and name, slides it up from
 * below the primary screen's bottom right corner, and closes it by itself. The constructor starts
 * a 100 ms timer, showEvent places the window and restarts the count, and each tick moves or
 * closes it. The global pointer follows the newest instance.
 */
#include "FrmTX.h"

#include "CanYinPublic.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TFrmTX *FrmTX = nullptr;

TFrmTX::TFrmTX(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmTX"));
    setWindowTitle(QStringLiteral("提醒"));
    // Closing also frees the object, so holders must not keep their pointer after the timer has
    // closed it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(353, 138);
    setStyleSheet(QStringLiteral("background: black;"));

    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(QStringLiteral("color: lime; font-size: 30px; font-weight: bold;"));
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: bold;"));
    layout->addWidget(Label1, 3);
    layout->addWidget(Label3, 2);
    // The restaurant's telephone number above its name.
    if (zq::core::golPub) {
        Label1->setText(zq::core::golPub->CompanyTel);
        Label3->setText(zq::core::golPub->CompanyName);
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TFrmTX::Timer1Timer);
    Timer1->start();
    FrmTX = this;
}

TFrmTX::~TFrmTX()
{
    // If a newer reminder has taken over the global pointer, destroying the older one must leave
    // it alone.
    if (FrmTX == this)
        FrmTX = nullptr;
}

void TFrmTX::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    Ticks = 0;
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1024, 768);
    // The top edge starts exactly at the screen's bottom, so the window is out of sight until the
    // first tick.
    move(screen.width() - width(), screen.height());
}

void TFrmTX::Timer1Timer()
{
    ++Ticks;
    // Tick 131 closes it, about 13.1 seconds after showing.
    if (Ticks > 130) {
        Timer1->stop();
        close();
        return;
    }
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1024, 768);
    // On a 768 pixel high screen the limit is 768 - 138 - 20 = 610: y runs 768, 748 and so on to
    // 608, then stays.
    if (y() > screen.height() - height() - 20)
        move(x(), y() - 20);
}

#include "moc_FrmTX.cpp"
