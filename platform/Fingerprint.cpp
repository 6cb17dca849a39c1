/*
 * Chooses a fingerprint engine, runs identification against stored templates, and supplies an
 * engine that works from a settings file instead of a device. In the simulated engine a timer
 * started by initEngine() polls devices.ini and hands each finger name to press(), which either
 * counts it towards a running enrolment or reports a capture. Templates are hashes of the finger
 * name, so matching is plain text equality. initEngine() has to succeed first, because press() and
 * beginEnroll() do nothing until m_ready is set.
 */
#include "Fingerprint.h"

#include "AppPaths.h"
#include "IniFile.h"
#include "LibfprintEngine.h"
#include "Registry.h"

#include <QCryptographicHash>
#include <QPainter>
#include <QThread>
#include <QTimer>

namespace zq {

namespace {

const QString Section = QStringLiteral("Fingerprint");
constexpr int PollMs = 300;
constexpr int NoDevice = 1;

// A function-local static is built on first use, so installing a factory does not depend on the
// order in which other globals are initialised.
FingerprintEngineFactory &factorySlot()
{
    static FingerprintEngineFactory factory;
    return factory;
}

// A ridge-like picture that differs from finger to finger.
QImage fingerImage(const QString &finger, bool upright)
{
    QImage img(152, 200, QImage::Format_Grayscale8);
    img.fill(Qt::white);
    if (finger.isEmpty())
        return img;
    const QByteArray h = QCryptographicHash::hash(finger.toUtf8(), QCryptographicHash::Sha256);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // quint8 keeps the remainders positive: the centre falls in x 50..101 and y 60..139, and the
    // ring step below is 5..8 pixels.
    const QPointF centre(50 + quint8(h[0]) % 52, 60 + quint8(h[1]) % 80);
    const int step = 5 + quint8(h[2]) % 4;
    for (int r = step, i = 0; r < 160; r += step, ++i) {
        p.setPen(QPen(Qt::black, 1 + (quint8(h[3 + i % 28]) & 1)));
        p.drawEllipse(centre, r * (0.7 + (quint8(h[4]) % 30) / 100.0), r);
    }
    p.end();
    return upright ? img : img.mirrored(false, true);
}

} // namespace

FingerprintEngine::FingerprintEngine(QObject *parent)
    : QObject(parent)
{
}

FingerprintEngine *createFingerprintEngine(QObject *parent)
{
    if (const auto &factory = factorySlot())
        return factory(parent);
    if (Registry::read(QStringLiteral("Fingerprint")).trimmed().compare(QLatin1String("libfprint"), Qt::CaseInsensitive) == 0)
        return new LibfprintEngine(parent, Registry::read(QStringLiteral("FingerprintDevice")).trimmed());
    return new SimulatedFingerprint(parent);
}

FingerprintEngineFactory setFingerprintEngineFactory(FingerprintEngineFactory factory)
{
    auto old = std::move(factorySlot());
    factorySlot() = std::move(factory);
    return old;
}

std::optional<QString> identifyFingerprint(FingerprintEngine &engine, const QList<FingerprintRow> &rows,
                                           const QString &capturedTemplate)
{
    const int cache = engine.createFPCacheDB();
    QHash<int, QString> keyOfId;
    int next = 1;
    for (const FingerprintRow &row : rows) {
        for (int hand = 0; hand < qMin<int>(3, row.hands.size()); ++hand) {
            const QString &templ = row.hands.at(hand);
            if (templ.isEmpty())
                continue;
            engine.addRegTemplateStrToFPCacheDB(cache, next, templ);
            // Several ids can lead to one person: with Hand1 and Hand3 filled in the first row,
            // ids 1 and 2 both map to its key, and the next row starts at 3.
            keyOfId.insert(next, row.key);
            ++next;
        }
    }
    int score = 8;
    int processed = 0;
    const int id = engine.identificationFromStrInFPCacheDB(cache, capturedTemplate, &score, &processed);
    engine.freeFPCacheDB(cache);
    const auto it = keyOfId.constFind(id);
    if (id == -1 || it == keyOfId.cend())
        return std::nullopt;
    return *it;
}

void offerFingerprintRows(FingerprintEngine &engine, const QList<FingerprintRow> &rows)
{
    QStringList templates;
    for (const FingerprintRow &row : rows)
        for (int hand = 0; hand < qMin<int>(3, row.hands.size()); ++hand)
            if (!row.hands.at(hand).isEmpty())
                templates.append(row.hands.at(hand));
    engine.setCandidateTemplates(templates);
}

SimulatedFingerprint::SimulatedFingerprint(QObject *parent, const QString &appDir)
    : FingerprintEngine(parent)
    , m_appDir(appDir)
{
}

QString SimulatedFingerprint::devicesIni() const
{
    return (m_appDir.isEmpty() ? zq::appDir() : m_appDir) + QStringLiteral("/devices.ini");
}

// SHA-256 makes the text depend on the name alone, so a template stored in an earlier run still
// matches. Names are case-sensitive here.
QString SimulatedFingerprint::templateFor(const QString &finger)
{
    if (finger.isEmpty())
        return {};
    const QByteArray h = QCryptographicHash::hash(finger.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("SIMFP1:") + QString::fromLatin1(h.toHex().toUpper());
}

int SimulatedFingerprint::initEngine()
{
    // A repeated call keeps the running timer; without this a second one would poll the same file.
    if (m_ready)
        return 0;
    const IniFile ini(devicesIni());
    // Nothing has been changed yet, so a later call can still succeed once the file says
    // Present=1.
    if (ini.value(Section, QStringLiteral("Present")).trimmed() != QLatin1String("1"))
        return NoDevice;
    m_ready = true;
    m_sensorSN = ini.value(Section, QStringLiteral("SensorSN"), QStringLiteral("SIM-0001"));
    m_poll = new QTimer(this);
    m_poll->setInterval(PollMs);
    connect(m_poll, &QTimer::timeout, this, &SimulatedFingerprint::pollDevicesIni);
    m_poll->start();
    return 0;
}

void SimulatedFingerprint::pollDevicesIni()
{
    IniFile ini(devicesIni());
    if (!ini.contains(Section, QStringLiteral("Press")))
        return;
    const QString finger = ini.value(Section, QStringLiteral("Press")).trimmed();
    // Removed and saved before press(), so one entry counts as one press and the next tick does
    // not read it again.
    ini.removeKey(Section, QStringLiteral("Press"));
    ini.save();
    press(finger);
}

void SimulatedFingerprint::setImageDirection(bool upright)
{
    m_upright = upright;
}

void SimulatedFingerprint::beginEnroll()
{
    if (!m_ready)
        return;
    m_enrolling = true;
    m_remaining = PressesPerEnrolment;
    m_enrolFingers.clear();
}

void SimulatedFingerprint::cancelEnroll()
{
    m_enrolling = false;
    m_remaining = 0;
    m_enrolFingers.clear();
}

QString SimulatedFingerprint::getTemplateAsString() const
{
    return m_template;
}

void SimulatedFingerprint::press(const QString &finger)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, finger] { press(finger); }, Qt::QueuedConnection);
        return;
    }
    if (!m_ready)
        return;
    emit fingerTouching();
    m_image = fingerImage(finger, m_upright);
    emit imageReceived();
    if (m_enrolling) {
        if (finger.isEmpty()) {
            emit featureInfo(1);
        } else {
            m_enrolFingers.append(finger);
            // Counted down before featureInfo(), so a slot asking enrollIndex() after the first
            // good press gets 2 + 1 = 3.
            --m_remaining;
            emit featureInfo(0);
            // A slot may have cancelled the enrolment meanwhile.
            if (m_enrolling && m_remaining == 0) {
                // State is reset before enrolled() goes out, so a slot sees isRegister() false and
                // may call beginEnroll() without its fresh state being wiped.
                m_enrolling = false;
                // True only if every press equals the first: three of one name give 3 == 3, one
                // odd press gives at most 2. On failure m_template keeps its earlier value.
                const bool ok = m_enrolFingers.count(m_enrolFingers.first()) == m_enrolFingers.size();
                if (ok)
                    m_template = templateFor(m_enrolFingers.first());
                m_enrolFingers.clear();
                emit enrolled(ok);
            }
        }
    } else {
        // An empty name also empties the template, so a failed capture does not leave the previous
        // finger's behind.
        m_template = templateFor(finger);
        emit captured(!finger.isEmpty(), m_template);
    }
    emit fingerLeaving();
}

int SimulatedFingerprint::createFPCacheDB()
{
    const int handle = m_nextCache++;
    m_caches.insert(handle, {});
    return handle;
}

void SimulatedFingerprint::addRegTemplateStrToFPCacheDB(int cache, int id, const QString &templ)
{
    const auto it = m_caches.find(cache);
    if (it != m_caches.end())
        it->append({id, templ});
}

int SimulatedFingerprint::identificationFromStrInFPCacheDB(int cache, const QString &templ, int *score,
                                                          int *processed)
{
    // The first equal template in insertion order wins, and count includes it: a hit on the second
    // of five gives 2.
    int count = 0;
    int found = -1;
    const auto it = m_caches.constFind(cache);
    if (it != m_caches.cend() && !templ.isEmpty()) {
        for (const auto &[id, stored] : *it) {
            ++count;
            if (stored == templ) {
                found = id;
                break;
            }
        }
    }
    if (processed)
        *processed = count;
    // Without a match the caller's score stays as passed in.
    if (score && found != -1)
        *score = 100;
    return found;
}

void SimulatedFingerprint::freeFPCacheDB(int cache)
{
    m_caches.remove(cache);
}

void SimulatedFingerprint::printImageAt(QPainter *painter, int x, int y, int width, int height)
{
    // The picture is stretched to the rectangle; its proportions are not kept.
    if (painter && !m_image.isNull())
        painter->drawImage(QRect(x, y, width, height), m_image);
}

} // namespace zq

#include "moc_Fingerprint.cpp"
