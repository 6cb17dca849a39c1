#pragma once
#include <QString>

class QLabel;
class QLineEdit;
class QTimer;
class QWidget;

namespace zq {
class FingerprintEngine;
}

namespace zq::core {

// What a window watches to tell who is in front of it: a masked field for the
// text of a read-only card (a credential), a one-second card poll, the
// fingerprint engine and a small picture of the last finger, hidden until
// identification starts. Object names Edit1, Timer1, ZKFPEngX and imgFinger.
struct IdentifyWidgets {
    QLineEdit *edit = nullptr;
    QLabel *image = nullptr;
    QTimer *timer = nullptr;
    zq::FingerprintEngine *engine = nullptr;

    // Made as children of owner; the picture follows the engine's images.
    static IdentifyWidgets make(QWidget *owner, const QString &placeholder);
};

// Starts finger identification (leaving an enrolment that runs): true when a
// device answered, the picture then shown.
bool startFingerIdentification(zq::FingerprintEngine *engine, QLabel *image);

// The engine's last finger picture in image, on white.
void showFingerImage(zq::FingerprintEngine *engine, QLabel *image);

} // namespace zq::core
