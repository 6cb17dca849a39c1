/*
 * Shows a month calendar in Chinese with weeks starting on Monday, in a window that keeps itself
 * maximised. The constructor publishes the instance through a global pointer and the destructor
 * withdraws it. Both showing and activating the window end in maximise(), which handles an MDI
 * child as well as a top-level window.
 */
#include "FrmCDate.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFrmCDate *FrmCDate = nullptr;

TFrmCDate::TFrmCDate(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmCDate"));
    setWindowTitle(QStringLiteral("万年历"));
    auto *layout = new QVBoxLayout(this);
    Calendar1 = new QCalendarWidget(this);
    Calendar1->setObjectName(QStringLiteral("Calendar1"));
    Calendar1->setGridVisible(true);
    Calendar1->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    Calendar1->setFirstDayOfWeek(Qt::Monday);
    layout->addWidget(Calendar1, 1);
    auto *panel = new QHBoxLayout;
    panel->addStretch();
    sptHelp = new QPushButton(QStringLiteral("帮助(&F1)"), this);
    sptHelp->setObjectName(QStringLiteral("sptHelp"));
    sptHelp->setAutoDefault(false);
    cbtClose = new QPushButton(QStringLiteral("关闭"), this);
    cbtClose->setObjectName(QStringLiteral("cbtClose"));
    cbtClose->setAutoDefault(false);
    panel->addWidget(sptHelp);
    panel->addWidget(cbtClose);
    layout->addLayout(panel);
    connect(sptHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(cbtClose, &QPushButton::clicked, this, &QWidget::close);
    FrmCDate = this;
}

TFrmCDate::~TFrmCDate()
{
    // A later instance may have replaced the pointer, and destroying an older one must not clear
    // it.
    if (FrmCDate == this)
        FrmCDate = nullptr;
}

void TFrmCDate::FormShow()
{
    TFrmBase::FormShow();
    // Deferred to the event loop so that the show in progress finishes before the window state
    // changes; the timer is dropped if this object dies first.
    QTimer::singleShot(0, this, &TFrmCDate::maximise);
}

void TFrmCDate::changeEvent(QEvent *e)
{
    TFrmBase::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        maximise();
}

void TFrmCDate::maximise()
{
    // Within an MDI area the wrapping subwindow carries the maximised state, not this widget.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        if (!sub->isMaximized())
            sub->showMaximized();
    } else if (isWindow() && !isMaximized()) {
        showMaximized();
    }
}

#include "moc_FrmCDate.cpp"
