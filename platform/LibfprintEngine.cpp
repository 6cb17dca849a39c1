// GLib's headers come first: Qt's keyword macros would break them.
#include <fprint.h>

#include "LibfprintEngine.h"

#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zq {

namespace {

const QString TemplatePrefix = QStringLiteral("FP2:");

// Turns a print into the text kept as a template. An empty string means libfprint could not
// serialise it; enrolDone() passes that on and onEnrolled() reports a failed enrolment.
QString templateText(FpPrint *print)
{
    guchar *data = nullptr;
    gsize length = 0;
    GError *error = nullptr;
    if (!fp_print_serialize(print, &data, &length, &error)) {
        g_clear_error(&error);
        return {};
    }
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(length));
    g_free(data);
    return TemplatePrefix + QString::fromLatin1(bytes.toBase64());
}

// Reverses templateText(). Null for text without the prefix, with nothing to decode after it, or
// that libfprint cannot read; otherwise the caller owns the print and has to unref it.
FpPrint *printOf(const QString &templ)
{
    if (!templ.startsWith(TemplatePrefix))
        return nullptr;
    const QByteArray bytes = QByteArray::fromBase64(templ.mid(TemplatePrefix.size()).toLatin1());
    if (bytes.isEmpty())
        return nullptr;
    GError *error = nullptr;
    FpPrint *print = fp_print_deserialize(reinterpret_cast<const guchar *>(bytes.constData()), gsize(bytes.size()),
                                          &error);
    g_clear_error(&error);
    return print;
}

} // namespace

// The one reader of the process. Its public side runs on the GUI thread; the
// reader itself is driven on the GLib thread (members marked so), reached
// through g_main_context_invoke.
class FprintService : public QObject {
public:
    // The object belongs to the thread of the first call and the queued answers run there, so that
    // call has to come from the GUI thread.
    static FprintService &instance()
    {
        // Never destroyed: the GLib thread may still be inside the driver at exit.
        static auto *service = new FprintService;
        return *service;
    }

    // Starts the reader's thread once; 0 when a reader is open, else NoDevice.
    int waitReady(const QString &deviceName)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Only the first call starts the thread, so its deviceName decides for the whole
            // process; names passed later are ignored.
            if (!m_started) {
                m_started = true;
                m_wanted = deviceName;
                std::thread([this] { glibThread(); }).detach();
            }
        }
        // The reader answers at once when it is there; the wait keeps windows painted.
        QDeadlineTimer deadline(LibfprintEngine::ProbeWaitMs);
        // A probe still pending when the time is up answers NoDevice, but the thread goes on, so a
        // later call can find the reader ready.
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_probe == Probe::Pending && !deadline.hasExpired()) {
            m_probed.wait_for(lock, std::chrono::milliseconds(10));
            if (m_probe == Probe::Pending && QThread::currentThread() == thread()) {
                // Unlocked while events run: the GLib thread needs the mutex to publish its
                // result, and a slot run here may enter waitReady() again, which would deadlock on
                // this non-recursive mutex.
                lock.unlock();
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                lock.lock();
            }
        }
        return m_probe == Probe::Ready ? 0 : LibfprintEngine::NoDevice;
    }

    QString name() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_name;
    }
    int stages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stages;
    }

    void attach(LibfprintEngine *engine)
    {
        // Removing before appending keeps one entry per engine and moves a known one to the top.
        // Engines therefore also call this to have a changed state or gallery taken up.
        m_engines.removeAll(engine);
        m_engines.append(engine);
        reschedule();
    }
    void detach(LibfprintEngine *engine)
    {
        const bool wasTop = top() == engine;
        m_engines.removeAll(engine);
        if (wasTop)
            reschedule();
    }

    // Tells the reader what the engine on top wants now: its enrolment, else
    // identification among its gallery, else rest.
    void reschedule()
    {
        m_engines.removeAll(nullptr);
        auto *request = new Request;
        // Each request gets a new number. Answers carry the number of the operation they came
        // from, and the GUI side drops those that differ from m_serial, so late results of a
        // replaced operation are not delivered.
        request->serial = ++m_serial;
        if (LibfprintEngine *e = top()) {
            request->kind = e->m_enrolling ? Kind::Enrol : Kind::Identify;
            request->gallery = e->m_gallery;
        }
        // takeRequest() runs on the thread that owns the context. The last argument deletes the
        // request once the call is over, which is why takeRequest() copies it.
        g_main_context_invoke_full(m_context, G_PRIORITY_DEFAULT, &FprintService::takeRequest, request,
                                   [](gpointer p) { delete static_cast<Request *>(p); });
    }

private:
    enum class Probe { Pending, Ready, None };
    enum class Kind { Rest, Identify, Enrol };
    struct Request {
        quint64 serial = 0;
        Kind kind = Kind::Rest;
        QStringList gallery;
    };
    // One operation on the reader, owned by the GLib thread.
    struct Operation {
        quint64 serial = 0;
        Kind kind = Kind::Rest;
        QStringList gallery;
        GPtrArray *prints = nullptr;   // the gallery's prints, parallel to galleryIndex
        // prints can be shorter than gallery, as unusable templates are left out. With a gallery
        // of three whose first entry cannot be read, galleryIndex is [1, 2], and a match at
        // prints[1] means gallery[2].
        QList<int> galleryIndex;
        bool reported = false;
        bool retry = false;
        int matchIndex = -1;
    };

    FprintService()
    {
        m_context = g_main_context_default();
    }

    LibfprintEngine *top() const
    {
        for (qsizetype i = m_engines.size() - 1; i >= 0; --i)
            if (m_engines.at(i))
                return m_engines.at(i);
        return nullptr;
    }

    // ---- GLib thread

    void glibThread()
    {
        // libfprint waits by iterating GLib's global main context, so this
        // thread must own it: Qt's GUI thread must not use it (QT_NO_GLIB, see
        // prepareDeviceEventLoop()).
        GMainContext *global = m_context;
        bool owned = false;
        for (int i = 0; i < 200 && !(owned = g_main_context_acquire(global)); ++i)
            g_usleep(1000);
        if (!owned) {
            qWarning("fingerprint: GLib's main context belongs to Qt's event loop; start with QT_NO_GLIB=1");
            std::lock_guard<std::mutex> lock(m_mutex);
            m_probe = Probe::None;
            m_probed.notify_all();
            return;
        }
        FpContext *fp = fp_context_new();
        GPtrArray *devices = fp_context_get_devices(fp);
        QString wanted;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            wanted = m_wanted;
        }
        for (guint i = 0; devices && i < devices->len; ++i) {
            auto *dev = FP_DEVICE(g_ptr_array_index(devices, i));
            const QString name = QString::fromUtf8(fp_device_get_name(dev));
            const QString driver = QString::fromUtf8(fp_device_get_driver(dev));
            if (!wanted.isEmpty() && !name.contains(wanted, Qt::CaseInsensitive)
                && !driver.contains(wanted, Qt::CaseInsensitive))
                continue;
            // Identification is how a finger is found among the stored ones.
            if (!fp_device_has_feature(dev, FP_DEVICE_FEATURE_IDENTIFY))
                continue;
            // The extra reference keeps the device alive in the list; opened() drops it again for
            // a device that fails to open or is no longer needed.
            m_candidates.append(FP_DEVICE(g_object_ref(dev)));
        }
        openNext();
        GMainLoop *loop = g_main_loop_new(m_context, FALSE);
        g_main_loop_run(loop);   // runs for the life of the process
    }

    void openNext()
    {
        // Candidates are tried one at a time in the order found: opened() comes back here after
        // each failure, until one opens or the list is empty.
        if (m_candidates.isEmpty()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_probe = Probe::None;
            }
            m_probed.notify_all();
            return;
        }
        FpDevice *dev = m_candidates.takeFirst();
        fp_device_open(dev, nullptr, &FprintService::opened, nullptr);
    }

    static void opened(GObject *source, GAsyncResult *result, gpointer)
    {
        auto &self = instance();
        auto *dev = FP_DEVICE(source);
        GError *error = nullptr;
        if (!fp_device_open_finish(dev, result, &error)) {
            g_clear_error(&error);
            g_object_unref(dev);
            self.openNext();
            return;
        }
        // Set before Ready is published, because engines send requests only after that and
        // startNext() needs the device.
        self.m_device = dev;
        for (FpDevice *other : std::as_const(self.m_candidates))
            g_object_unref(other);
        self.m_candidates.clear();
        {
            std::lock_guard<std::mutex> lock(self.m_mutex);
            self.m_name = QString::fromUtf8(fp_device_get_name(dev));
            self.m_stages = fp_device_get_nr_enroll_stages(dev);
            self.m_probe = Probe::Ready;
        }
        self.m_probed.notify_all();
    }

    static gboolean takeRequest(gpointer p)
    {
        auto &self = instance();
        const auto *r = static_cast<Request *>(p);
        // Only the newest request is kept: one still waiting here is overwritten, so three quick
        // changes during an operation lead to a single new start.
        self.m_next = std::make_unique<Request>(*r);
        if (self.m_running) {
            // The running operation ends first; its end starts the next one.
            if (self.m_cancel)
                g_cancellable_cancel(self.m_cancel);
            return G_SOURCE_REMOVE;
        }
        self.startNext();
        return G_SOURCE_REMOVE;
    }

    void startNext()
    {
        if (!m_next || !m_device)
            return;
        auto op = std::make_unique<Operation>();
        op->serial = m_next->serial;
        op->kind = m_next->kind;
        op->gallery = m_next->gallery;
        m_next.reset();
        if (op->kind == Kind::Rest)
            return;
        // A cancelled GCancellable stays cancelled, so each operation gets a fresh one.
        g_clear_object(&m_cancel);
        m_cancel = g_cancellable_new();
        m_running = std::move(op);
        if (m_running->kind == Kind::Enrol) {
            FpPrint *templ = fp_print_new(m_device);
            fp_device_enroll(m_device, templ, m_cancel, &FprintService::enrolProgress, nullptr, nullptr,
                             &FprintService::enrolDone, nullptr);
            return;
        }
        // The array owns its prints, so finish() releases them all with one unref.
        m_running->prints = g_ptr_array_new_with_free_func(g_object_unref);
        for (int i = 0; i < m_running->gallery.size(); ++i) {
            FpPrint *print = printOf(m_running->gallery.at(i));
            if (!print)
                continue;
            if (!fp_print_compatible(print, m_device)) {
                g_object_unref(print);
                continue;
            }
            g_ptr_array_add(m_running->prints, print);
            m_running->galleryIndex.append(i);
        }
        fp_device_identify(m_device, m_running->prints, m_cancel, &FprintService::identifyMatch, nullptr, nullptr,
                           &FprintService::identifyDone, nullptr);
    }

    // Ends the running operation and starts what was asked meanwhile.
    void finish()
    {
        if (m_running && m_running->prints)
            g_ptr_array_unref(m_running->prints);
        // Emptied first, because startNext() may put the next operation into m_running, and an
        // empty m_running tells takeRequest() that the reader is free.
        m_running.reset();
        startNext();
    }

    static void enrolProgress(FpDevice *, gint completed, FpPrint *, gpointer, GError *error)
    {
        auto &self = instance();
        // With five stages and two completed, remaining is 3; qMax() keeps it from going below 0.
        const int remaining = qMax(0, self.stages() - completed);
        const bool good = error == nullptr;
        const quint64 serial = self.m_running ? self.m_running->serial : 0;
        QMetaObject::invokeMethod(&self, [serial, remaining, good] {
            auto &s = instance();
            if (serial == s.m_serial)
                if (LibfprintEngine *e = s.top())
                    e->onEnrolProgress(remaining, good);
        }, Qt::QueuedConnection);
    }

    static void enrolDone(GObject *, GAsyncResult *result, gpointer)
    {
        auto &self = instance();
        GError *error = nullptr;
        FpPrint *print = fp_device_enroll_finish(self.m_device, result, &error);
        // Cancelled means that a newer request replaced this enrolment, so nothing is reported;
        // other failures go out as an empty template.
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        const QString templ = print ? templateText(print) : QString();
        if (print)
            g_object_unref(print);
        g_clear_error(&error);
        const quint64 serial = self.m_running ? self.m_running->serial : 0;
        if (!cancelled) {
            QMetaObject::invokeMethod(&self, [serial, templ] {
                auto &s = instance();
                if (serial == s.m_serial)
                    if (LibfprintEngine *e = s.top())
                        e->onEnrolled(templ);
            }, Qt::QueuedConnection);
        }
        self.finish();
    }

    static void identifyMatch(FpDevice *, FpPrint *match, FpPrint *, gpointer, GError *error)
    {
        auto &self = instance();
        Operation *op = self.m_running.get();
        if (!op)
            return;
        // A press that could not be compared arrives as an error. Noting it as a retry makes
        // identifyDone() report no finger instead of an unknown one.
        if (error) {
            op->retry = true;
            return;
        }
        op->reported = true;
        if (match && op->prints) {
            guint index = 0;
            if (g_ptr_array_find(op->prints, match, &index))
                op->matchIndex = op->galleryIndex.value(int(index), -1);
        }
    }

    static void identifyDone(GObject *, GAsyncResult *result, gpointer)
    {
        auto &self = instance();
        GError *error = nullptr;
        fp_device_identify_finish(self.m_device, result, nullptr, nullptr, &error);
        Operation *op = self.m_running.get();
        // A finger the reader does not hold at all is a finger not recognised.
        const bool unknown = g_error_matches(error, FP_DEVICE_ERROR, FP_DEVICE_ERROR_DATA_NOT_FOUND);
        const bool lost = g_error_matches(error, FP_DEVICE_ERROR, FP_DEVICE_ERROR_REMOVED)
            || g_error_matches(error, FP_DEVICE_ERROR, FP_DEVICE_ERROR_NOT_OPEN);
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_clear_error(&error);
        const quint64 serial = op ? op->serial : 0;
        const bool finger = op && !op->retry && (op->reported || unknown);
        // A matched finger gets the gallery's own text, because the caches compare templates
        // character by character. The empty string tells onCaptured() that nothing matched.
        const QString templ = finger && op->matchIndex >= 0 ? op->gallery.at(op->matchIndex) : QString();
        if (!cancelled && !lost) {
            // Captured or not (a poor press, a time-out), the reader waits for the next finger.
            QMetaObject::invokeMethod(&self, [serial, finger, templ] {
                auto &s = instance();
                if (serial != s.m_serial)
                    return;
                if (LibfprintEngine *e = s.top(); e && finger)
                    e->onCaptured(templ);
                // The serial is checked again because a slot of onCaptured(), or a call during the
                // pause, may have sent a newer request, which a restart here would cancel. Without
                // a finger the 100 ms keep a failing reader from being restarted in a tight loop.
                QTimer::singleShot(finger ? 0 : 100, &s, [&s, serial] {
                    if (serial == s.m_serial)
                        s.reschedule();
                });
            }, Qt::QueuedConnection);
        }
        // Starts only a request that came in meanwhile; the next round of identification is asked
        // for by the queued lambda above.
        self.finish();
    }

    GMainContext *m_context = nullptr;
    // Guards m_started, m_probe, m_wanted, m_name and m_stages. The members grouped further down
    // belong to one thread each and are used without it.
    mutable std::mutex m_mutex;
    std::condition_variable m_probed;
    bool m_started = false;
    Probe m_probe = Probe::Pending;
    QString m_wanted;
    QString m_name;
    int m_stages = 0;
    // GUI thread
    QList<QPointer<LibfprintEngine>> m_engines;
    quint64 m_serial = 0;
    // GLib thread
    FpDevice *m_device = nullptr;
    QList<FpDevice *> m_candidates;
    GCancellable *m_cancel = nullptr;
    std::unique_ptr<Operation> m_running;
    std::unique_ptr<Request> m_next;
};

// Finds the settings file without a QApplication, which does not exist yet: ZQ_REGISTRY names the
// file itself, else registry.ini is taken from the ZQ_APPDIR folder, else from the running
// program's own folder, such as /opt/zq for /opt/zq/prog.
void prepareDeviceEventLoop()
{
    QString registry = qEnvironmentVariable("ZQ_REGISTRY");
    if (registry.isEmpty()) {
        QString dir = qEnvironmentVariable("ZQ_APPDIR");
        if (dir.isEmpty())
            dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
        registry = QDir(dir).filePath(QStringLiteral("registry.ini"));
    }
    const QString choice = IniFile::read(registry, QStringLiteral("zq"), QStringLiteral("Fingerprint")).trimmed();
    // Qt looks at the variable when it creates its event dispatcher, so setting it after the
    // QApplication has no effect. With another choice the environment stays as it is.
    if (choice.compare(QLatin1String("libfprint"), Qt::CaseInsensitive) == 0)
        qputenv("QT_NO_GLIB", "1");
}

LibfprintEngine::LibfprintEngine(QObject *parent, const QString &deviceName)
    : FingerprintEngine(parent)
    , m_deviceName(deviceName)
    , m_enrolTimer(new QTimer(this))
{
    m_enrolTimer->setSingleShot(true);
    m_enrolTimer->setInterval(DefaultEnrolTimeoutMs);
    connect(m_enrolTimer, &QTimer::timeout, this, &LibfprintEngine::enrolTimedOut);
}

void LibfprintEngine::setEnrolTimeout(int milliseconds)
{
    m_enrolTimer->setInterval(milliseconds);
}

void LibfprintEngine::enrolTimedOut()
{
    if (!m_enrolling)
        return;
    // Cleared first so that attach() asks for identification; that request also cancels the
    // enrolment still running on the reader.
    m_enrolling = false;
    m_remaining = 0;
    FprintService::instance().attach(this);
    emit enrolled(false);
}

LibfprintEngine::~LibfprintEngine()
{
    if (m_ready)
        FprintService::instance().detach(this);
}

// Waits up to about 3 s (ProbeWaitMs) for the reader. A failure leaves m_ready false, so the call
// can be repeated; after a success further calls return 0 without attaching again.
int LibfprintEngine::initEngine()
{
    if (m_ready)
        return 0;
    FprintService &service = FprintService::instance();
    if (service.waitReady(m_deviceName) != 0)
        return NoDevice;
    m_ready = true;
    m_sensorSN = service.name();
    service.attach(this);
    return 0;
}

void LibfprintEngine::setImageDirection(bool upright)
{
    Q_UNUSED(upright);
}

void LibfprintEngine::beginEnroll()
{
    if (!m_ready)
        return;
    m_enrolling = true;
    m_remaining = FprintService::instance().stages();
    m_enrolTimer->start();
    FprintService::instance().attach(this);
}

// Ends the enrolment without a signal, unlike the time-out, which emits enrolled(false).
void LibfprintEngine::cancelEnroll()
{
    if (!m_enrolling)
        return;
    m_enrolling = false;
    m_remaining = 0;
    m_enrolTimer->stop();
    if (m_ready)
        FprintService::instance().attach(this);
}

void LibfprintEngine::setCandidateTemplates(const QStringList &templates)
{
    // Empty and repeated templates are dropped and the first occurrence keeps its place: A, "", B,
    // A becomes A, B.
    QStringList next;
    for (const QString &t : templates)
        if (!t.isEmpty() && !next.contains(t))
            next.append(t);
    // An unchanged list must not reach attach(), which would cancel the identification under way
    // and start it again.
    if (next == m_gallery)
        return;
    m_gallery = next;
    // During an enrolment the list is only stored, as a new request would cancel the enrolment;
    // the attach() that ends it sends the new gallery.
    if (m_ready && !m_enrolling)
        FprintService::instance().attach(this);
}

void LibfprintEngine::addToGallery(const QString &templ)
{
    if (templ.isEmpty() || m_gallery.contains(templ))
        return;
    QStringList next = m_gallery;
    next.append(templ);
    setCandidateTemplates(next);
}

void LibfprintEngine::onCaptured(const QString &templ)
{
    // Stored before the signals, so that a slot calling getTemplateAsString() gets this finger's
    // template.
    m_template = templ;
    emit fingerTouching();
    emit imageReceived();
    emit captured(!templ.isEmpty(), templ);
    emit fingerLeaving();
}

void LibfprintEngine::onEnrolProgress(int remaining, bool good)
{
    if (!m_enrolling)
        return;
    m_remaining = remaining;
    m_enrolTimer->start();
    emit fingerTouching();
    emit featureInfo(good ? 0 : 1);
    emit fingerLeaving();
}

void LibfprintEngine::onEnrolled(const QString &templ)
{
    if (!m_enrolling)
        return;
    // Cleared before addToGallery(), which asks the reader again only outside an enrolment.
    m_enrolling = false;
    m_remaining = 0;
    m_enrolTimer->stop();
    if (!templ.isEmpty()) {
        m_template = templ;
        addToGallery(templ);
    }
    // Comes before the signal, so that a slot calling beginEnroll() sends the later request and
    // its enrolment is the one that runs.
    FprintService::instance().attach(this);
    emit enrolled(!templ.isEmpty());
}

int LibfprintEngine::createFPCacheDB()
{
    // Handles count up from 1 and are not reused after freeFPCacheDB(), so an old handle finds
    // nothing.
    const int handle = m_nextCache++;
    m_caches.insert(handle, {});
    return handle;
}

void LibfprintEngine::addRegTemplateStrToFPCacheDB(int cache, int id, const QString &templ)
{
    const auto it = m_caches.find(cache);
    if (it == m_caches.end())
        return;
    it->append({id, templ});
    // The next finger is compared with what was looked for this time.
    addToGallery(templ);
}

// Looks for the exact text, without asking the reader. With entries (7, A) and (9, B), templ B
// returns 9, with *processed 2 and *score 100. An unknown handle or an empty templ returns -1 with
// 0 processed; without a match *score is left as it was.
int LibfprintEngine::identificationFromStrInFPCacheDB(int cache, const QString &templ, int *score, int *processed)
{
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
    if (score && found != -1)
        *score = 100;
    return found;
}

void LibfprintEngine::freeFPCacheDB(int cache)
{
    // The gallery keeps the templates that came in through this cache, so freeing it does not
    // change what the reader looks for.
    m_caches.remove(cache);
}

void LibfprintEngine::printImageAt(QPainter *painter, int x, int y, int width, int height)
{
    // The readers used here match on the device and hand out no image.
    if (painter)
        painter->fillRect(x, y, width, height, Qt::white);
}

} // namespace zq

#include "moc_LibfprintEngine.cpp"
