#pragma once
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPainter;
class QTimer;

// The fingerprint engine: enrolment of a finger in three presses, capture
// outside enrolment, identification of a captured template among stored ones.
// Templates are texts, stored in Hand1..Hand3 of B_User and B_Employee.
//
// Signals are emitted on the thread the engine lives on (the GUI thread).
// An engine whose initEngine() is not 0 has no device: every other call is
// harmless and no signal comes, so a window that holds one always opens.
namespace zq {

class FingerprintEngine : public QObject {
    Q_OBJECT
public:
    explicit FingerprintEngine(QObject *parent = nullptr);

    // 0 = a reader is attached and the engine is ready; anything else = no device.
    virtual int initEngine() = 0;
    virtual void setImageDirection(bool upright) = 0;
    // Starts an enrolment: featureInfo() per press, enrolled() at the end.
    virtual void beginEnroll() = 0;
    virtual void cancelEnroll() = 0;
    // The template of the last capture or enrolment.
    virtual QString getTemplateAsString() const = 0;

    // Template caches for identification; handles are positive.
    virtual int createFPCacheDB() = 0;
    virtual void addRegTemplateStrToFPCacheDB(int cache, int id, const QString &templ) = 0;
    // The id of the matching template, or -1. *score is 8 on entry.
    virtual int identificationFromStrInFPCacheDB(int cache, const QString &templ, int *score,
                                                 int *processed) = 0;
    virtual void freeFPCacheDB(int cache) = 0;

    // Draws the last finger image into the rectangle.
    virtual void printImageAt(QPainter *painter, int x, int y, int width, int height) = 0;

    virtual bool isRegister() const = 0;     // true while an enrolment runs
    virtual int enrollIndex() const = 0;     // presses still needed + 1, during enrolment
    virtual QString sensorSN() const = 0;
    // The stored templates the next captures will be compared with. Readers
    // that compare on the device need them before the finger comes; the
    // others ignore them.
    virtual void setCandidateTemplates(const QStringList &templates) { Q_UNUSED(templates); }

signals:
    // A finger was read outside enrolment (callers take the template from
    // getTemplateAsString()).
    void captured(bool actionResult, const QString &templ);
    void imageReceived();
    // End of an enrolment; false = it failed.
    void enrolled(bool actionResult);
    // Quality of one enrolment press, 0 = good.
    void featureInfo(int quality);
    void fingerTouching();
    void fingerLeaving();
};

// The engine for a new window (parent owns it): the installed factory's, else
// the one the machine settings choose: Fingerprint=libfprint gives a
// LibfprintEngine (FingerprintDevice: part of the reader's name), anything
// else, or no setting, a SimulatedFingerprint.
FingerprintEngine *createFingerprintEngine(QObject *parent);
using FingerprintEngineFactory = std::function<FingerprintEngine *(QObject *parent)>;
// Installs a factory (empty restores the default); returns the previous one.
FingerprintEngineFactory setFingerprintEngineFactory(FingerprintEngineFactory factory);

// One person whose templates take part in an identification: the row key
// (UserID of an operator, E_ID of an employee) and Hand1, Hand2, Hand3.
struct FingerprintRow {
    QString key;
    QStringList hands;
};

// Identification against stored templates: a fresh cache, ids 1, 2, 3 ...
// given to the non-empty templates in row order and Hand1..Hand3 order,
// entry score 8, cache freed. The key of the person found, or nothing.
std::optional<QString> identifyFingerprint(FingerprintEngine &engine, const QList<FingerprintRow> &rows,
                                           const QString &capturedTemplate);
// Offers the non-empty templates of rows to the engine before a capture.
void offerFingerprintRows(FingerprintEngine &engine, const QList<FingerprintRow> &rows);

// An engine without hardware, for tests and demonstrations.
//
// <AppPath>/devices.ini:
//     [Fingerprint]
//     Present=1            ; 1 = a sensor is attached (missing file or key: none)
//     SensorSN=SIM-0001    ; optional
//     Press=left thumb     ; a finger laid on the sensor; the engine takes the
//                          ; value and removes the key (checked every 300 ms
//                          ; once the engine is ready)
// A finger is any non-empty name; the same name always gives the same template.
// An empty name is a poor press (quality 1 in enrolment, a failed capture).
// Enrolment takes three presses of one finger; different fingers make it fail.
class SimulatedFingerprint : public FingerprintEngine {
    Q_OBJECT
public:
    // appDir empty: zq::appDir() when the engine starts.
    explicit SimulatedFingerprint(QObject *parent = nullptr, const QString &appDir = {});

    int initEngine() override;
    void setImageDirection(bool upright) override;
    void beginEnroll() override;
    void cancelEnroll() override;
    QString getTemplateAsString() const override;
    int createFPCacheDB() override;
    void addRegTemplateStrToFPCacheDB(int cache, int id, const QString &templ) override;
    int identificationFromStrInFPCacheDB(int cache, const QString &templ, int *score,
                                         int *processed) override;
    void freeFPCacheDB(int cache) override;
    void printImageAt(QPainter *painter, int x, int y, int width, int height) override;
    bool isRegister() const override { return m_enrolling; }
    int enrollIndex() const override { return m_enrolling ? m_remaining + 1 : 0; }
    QString sensorSN() const override { return m_sensorSN; }

    bool isReady() const { return m_ready; }
    QImage image() const { return m_image; }
    // The template a finger gives.
    static QString templateFor(const QString &finger);

    static constexpr int PressesPerEnrolment = 3;

public slots:
    // A finger laid on the sensor; ignored while the engine is not ready.
    // From another thread the press is queued to the engine's thread.
    void press(const QString &finger);

private:
    void pollDevicesIni();
    QString devicesIni() const;

    QString m_appDir;
    bool m_ready = false;
    bool m_upright = true;
    bool m_enrolling = false;
    int m_remaining = 0;
    QStringList m_enrolFingers;
    QString m_template;
    QString m_sensorSN;
    QImage m_image;
    QTimer *m_poll = nullptr;
    int m_nextCache = 1;
    QHash<int, QList<QPair<int, QString>>> m_caches;
};

} // namespace zq
