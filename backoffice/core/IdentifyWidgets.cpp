/*
 * Builds the widgets that identify a person by card or finger and paints the engine's pictures
 * into a label. make only wires them up: the timer is not started and the engine not initialised,
 * so the caller starts the timer and calls startFingerIdentification.
 */
#include "IdentifyWidgets.h"
#include "Fingerprint.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace zq::core {

IdentifyWidgets IdentifyWidgets::make(QWidget *owner, const QString &placeholder)
{
    IdentifyWidgets w;
    w.edit = new QLineEdit(owner);
    w.edit->setObjectName(QStringLiteral("Edit1"));
    w.edit->setPlaceholderText(placeholder);
    w.edit->setEchoMode(QLineEdit::Password);
    w.image = new QLabel(owner);
    w.image->setObjectName(QStringLiteral("imgFinger"));
    w.image->setFixedSize(64, 80);
    w.image->setVisible(false);
    w.timer = new QTimer(owner);
    w.timer->setObjectName(QStringLiteral("Timer1"));
    w.timer->setInterval(1000);
    w.engine = zq::createFingerprintEngine(owner);
    w.engine->setObjectName(QStringLiteral("ZKFPEngX"));
    // The pointers are captured by value because w is a local that is returned by copy. With the
    // label as context, the connection ends when the label is destroyed.
    QObject::connect(w.engine, &zq::FingerprintEngine::imageReceived, w.image,
                     [engine = w.engine, image = w.image] { showFingerImage(engine, image); });
    return w;
}

bool startFingerIdentification(zq::FingerprintEngine *engine, QLabel *image)
{
    // Zero means success; otherwise the picture stays hidden and the engine is left unconfigured.
    if (engine->initEngine() != 0)
        return false;
    engine->setImageDirection(true);
    image->setVisible(true);
    if (engine->isRegister())
        engine->cancelEnroll();
    return true;
}

void showFingerImage(zq::FingerprintEngine *engine, QLabel *image)
{
    QPixmap pm(image->size());
    pm.fill(Qt::white);
    QPainter p(&pm);
    engine->printImageAt(&p, 0, 0, pm.width(), pm.height());
    // Painting must end before the pixmap is handed to the label.
    p.end();
    image->setPixmap(pm);
}

} // namespace zq::core
