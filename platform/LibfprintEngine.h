#pragma once
#include "Fingerprint.h"

#include <QList>
#include <QString>
#include <QStringList>

class QTimer;

// A fingerprint engine over libfprint 2. The reader is driven on a thread of
// its own with its own GLib main context; its answers reach the engine on the
// GUI thread. One reader serves every engine of the process: the engine
// initialised last (and still alive) is the one it captures and enrols for.
//
// Outside enrolment the reader identifies every finger laid on it among the
// templates the engine knows (those offered with setCandidateTemplates() and
// those put into its caches): a match is captured as the stored template's own
// text, so that the caches find it; a finger that matches none is captured as
// an empty template (captured(false, "")), which every cache answers with -1.
// Templates are "FP2:" followed by the print in libfprint's own serialised
// form, base64-encoded. Readers that cannot identify are not used.
//
// libfprint waits on GLib's global main context, which Qt's GUI thread would
// otherwise own: a program that may use this engine calls
// prepareDeviceEventLoop() before its QApplication, and without it the engine
// answers "no device".
namespace zq {

// Before the QApplication: when the machine settings choose libfprint, Qt is
// told to run its event loop without GLib (QT_NO_GLIB), leaving GLib's main
// context to the reader's thread.
void prepareDeviceEventLoop();

class LibfprintEngine : public FingerprintEngine {
    Q_OBJECT
public:
    // deviceName: part of the reader's name or driver to choose among several
    // (empty: the first reader libfprint finds).
    explicit LibfprintEngine(QObject *parent = nullptr, const QString &deviceName = {});
    ~LibfprintEngine() override;

    int initEngine() override;
    void setImageDirection(bool upright) override;
    void beginEnroll() override;
    void cancelEnroll() override;
    QString getTemplateAsString() const override { return m_template; }
    int createFPCacheDB() override;
    void addRegTemplateStrToFPCacheDB(int cache, int id, const QString &templ) override;
    int identificationFromStrInFPCacheDB(int cache, const QString &templ, int *score,
                                         int *processed) override;
    void freeFPCacheDB(int cache) override;
    void printImageAt(QPainter *painter, int x, int y, int width, int height) override;
    bool isRegister() const override { return m_enrolling; }
    int enrollIndex() const override { return m_enrolling ? m_remaining + 1 : 0; }
    QString sensorSN() const override { return m_sensorSN; }
    void setCandidateTemplates(const QStringList &templates) override;

    // An enrolment with no press for this long fails (enrolled(false)).
    void setEnrolTimeout(int milliseconds);
    static constexpr int DefaultEnrolTimeoutMs = 30000;

    // The templates the reader identifies among.
    QStringList gallery() const { return m_gallery; }

    static constexpr int NoDevice = 1;
    static constexpr int ProbeWaitMs = 3000;

private:
    friend class FprintService;
    void addToGallery(const QString &templ);
    // Answers of the reader, on the GUI thread.
    void onCaptured(const QString &templ);
    void onEnrolProgress(int remaining, bool good);
    void onEnrolled(const QString &templ);

    void enrolTimedOut();

    QString m_deviceName;
    QTimer *m_enrolTimer = nullptr;
    bool m_ready = false;
    bool m_enrolling = false;
    int m_remaining = 0;
    QString m_template;
    QString m_sensorSN;
    QStringList m_gallery;
    int m_nextCache = 1;
    QHash<int, QList<QPair<int, QString>>> m_caches;
};

} // namespace zq
