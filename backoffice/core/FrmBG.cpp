/*
 * Keeps a picture stretched over the viewport of the MDI area, below the module windows. The
 * picture is drawn by designPicture until showEvent finds a loadable main.jpg, after which
 * m_ownPicture stops fill from drawing it again. An event filter on the viewport repeats fill and
 * lower on each resize.
 */
#include "FrmBG.h"

#include "AppPaths.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTimer>

TFrmBG *FrmBG = nullptr;

TFrmBG::TFrmBG(QMdiArea *area) : QWidget(area->viewport()), m_area(area)
{
    setObjectName(QStringLiteral("FrmBG"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3600000);
    area->viewport()->installEventFilter(this);
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
        // Qt also reports a null window when the active one is merely deactivated, so the list
        // must be empty as well.
        if (!w && m_area->subWindowList().isEmpty() && onActivate)
            onActivate();
    });
    fill();
    lower();
    show();
    // The first instance takes the global pointer; the destructor clears it only if it is its own.
    if (!FrmBG)
        FrmBG = this;
}

TFrmBG::~TFrmBG()
{
    if (FrmBG == this)
        FrmBG = nullptr;
}

QPixmap TFrmBG::designPicture(const QSize &size)
{
    QPixmap pm(size.isValid() && !size.isEmpty() ? size : QSize(800, 600));
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0xE8, 0xF0, 0xFA));
    g.setColorAt(1, QColor(0xB8, 0xCC, 0xE4));
    p.fillRect(pm.rect(), g);
    QFont f = p.font();
    f.setFamilies({QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("SimSun")});
    // A fourteenth of the height, at least 24 pixels: 600 gives 42, while 300 would give 21 and is
    // raised to 24.
    f.setPixelSize(qMax(24, pm.height() / 14));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(pm.rect().adjusted(0, 0, -40, -40), Qt::AlignRight | Qt::AlignBottom,
               QApplication::applicationDisplayName());
    return pm;
}

void TFrmBG::fill()
{
    setGeometry(m_area->viewport()->rect());
    Image1->setGeometry(rect());
    if (!m_ownPicture)
        Image1->setPixmap(designPicture(size()));
}

void TFrmBG::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    const QString picture = zq::appFile(QStringLiteral("main.jpg"));
    // Tried at each show until a picture loads; a damaged main.jpg keeps the drawn one.
    if (!m_ownPicture && QFileInfo::exists(picture)) {
        QPixmap pm(picture);
        if (!pm.isNull()) {
            Image1->setPixmap(pm);
            m_ownPicture = true;
        }
    }
}

bool TFrmBG::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_area->viewport() && e->type() == QEvent::Resize) {
        fill();
        lower();
    }
    return QWidget::eventFilter(watched, e);
}

#include "moc_FrmBG.cpp"
