#include "ModemCallerId.h"

#include <QSerialPort>
#include <QThread>
#include <QTimer>

namespace zq {

namespace {

constexpr int EvOpened = 1;
constexpr int EvLost = 2;
constexpr int EvRing = 11;
constexpr int EvCaller = 21;
constexpr int MaxLine = 256;

CallerEvent plainEvent(int id)
{
    CallerEvent e;
    e.handle = ModemLineParser::Handle;
    e.id = id;
    return e;
}

} // namespace

void ModemLineParser::reset()
{
    m_date.clear();
    m_time.clear();
    m_number.clear();
    m_name.clear();
    m_haveNumber = m_haveName = m_private = m_unavailable = false;
}

QList<CallerEvent> ModemLineParser::flush()
{
    if (!pending())
        return {};
    CallerEvent e = plainEvent(EvCaller);
    QString name = m_name;
    // A withheld number is no number to look up; the name says why it is missing.
    if (m_private || m_unavailable) {
        if (name.isEmpty() || name == QLatin1String("P") || name == QLatin1String("O"))
            name = m_private ? QStringLiteral("私人号码") : QStringLiteral("号码不详");
    }
    e.text[0] = m_number;
    e.text[1] = name;
    QString when;
    if (m_date.size() == 4)
        when = m_date.left(2) + QLatin1Char('-') + m_date.mid(2);
    if (m_time.size() == 4)
        when += (when.isEmpty() ? QString() : QStringLiteral(" ")) + m_time.left(2) + QLatin1Char(':') + m_time.mid(2);
    e.text[2] = when;
    reset();
    return {e};
}

QList<CallerEvent> ModemLineParser::feed(const QByteArray &raw)
{
    const QByteArray line = raw.trimmed();
    if (line.isEmpty())
        return {};
    if (line == "RING") {
        QList<CallerEvent> out = flush();
        out.append(plainEvent(EvRing));
        return out;
    }
    const int eq = line.indexOf('=');
    if (eq < 0)
        return {};
    const QByteArray tag = line.left(eq).trimmed().toUpper();
    // Names come in the modem's character set; anything not UTF-8 shows as Latin-1.
    QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
    if (tag == "DATE") {
        m_date = value;
    } else if (tag == "TIME") {
        m_time = value;
    } else if (tag == "NMBR" || tag == "DDN_NMBR") {
        if (value == QLatin1String("P") || value.compare(QLatin1String("PRIVATE"), Qt::CaseInsensitive) == 0) {
            m_private = true;
            value.clear();
        } else if (value == QLatin1String("O")
                   || value.compare(QLatin1String("UNAVAILABLE"), Qt::CaseInsensitive) == 0) {
            m_unavailable = true;
            value.clear();
        } else {
            // Only digits and the dialling signs make a number to look up.
            QString digits;
            for (QChar c : value)
                if (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('*') || c == QLatin1Char('#'))
                    digits.append(c);
            value = digits;
        }
        m_number = value;
        m_haveNumber = true;
    } else if (tag == "NAME") {
        m_name = value;
        m_haveName = true;
    } else {
        return {};
    }
    if (m_haveNumber && m_haveName)
        return flush();
    return {};
}

namespace {

// Serves the port on the box's thread: opens and sets up the modem, reads its
// lines, opens it again after it went away.
class ModemWorker : public QObject {
    Q_OBJECT
public:
    ModemWorker(const QString &device, qint32 baud) : m_device(device), m_baud(baud) {}

    void start()
    {
        m_port = new QSerialPort(this);
        m_reopen = new QTimer(this);
        m_reopen->setInterval(ModemCallerId::ReopenMs);
        connect(m_reopen, &QTimer::timeout, this, &ModemWorker::tryOpen);
        m_quiet = new QTimer(this);
        m_quiet->setSingleShot(true);
        m_quiet->setInterval(ModemCallerId::QuietMs);
        connect(m_quiet, &QTimer::timeout, this, [this] { emitAll(m_parser.flush()); });
        m_setup = new QTimer(this);
        m_setup->setSingleShot(true);
        connect(m_setup, &QTimer::timeout, this, &ModemWorker::nextSetupStep);
        connect(m_port, &QSerialPort::readyRead, this, &ModemWorker::readLines);
        connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
            // A pty whose other end is gone reads as an error, a USB modem pulled
            // out as a lost resource: either way the port is opened anew.
            if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError
                || e == QSerialPort::DeviceNotFoundError)
                lost();
        });
        tryOpen();
        if (!m_port->isOpen())
            m_reopen->start();
    }

    void stop()
    {
        if (m_port && m_port->isOpen())
            m_port->close();
    }

signals:
    void event(const zq::CallerEvent &event);

private:
    void tryOpen()
    {
        m_port->setPortName(m_device);
        m_port->setBaudRate(m_baud);
        m_port->setDataBits(QSerialPort::Data8);
        m_port->setParity(QSerialPort::NoParity);
        m_port->setStopBits(QSerialPort::OneStop);
        m_port->setFlowControl(QSerialPort::NoFlowControl);
        if (!m_port->open(QIODevice::ReadWrite))
            return;
        m_reopen->stop();
        m_buffer.clear();
        emit event(plainEvent(EvOpened));
        m_step = 0;
        nextSetupStep();
    }

    void lost()
    {
        if (!m_port->isOpen())
            return;
        m_port->close();
        m_setup->stop();
        emitAll(m_parser.flush());
        emit event(plainEvent(EvLost));
        m_reopen->start();
    }

    // Reset, then caller ID on; the second spelling only when the first is refused.
    void nextSetupStep()
    {
        static const char *const steps[] = {"ATZ\r", "AT+VCID=1\r", "AT#CID=1\r"};
        if (m_step >= 3 || !m_port->isOpen())
            return;
        m_port->write(steps[m_step]);
        ++m_step;
        // A modem that does not answer is still listened to; the next step follows in time.
        m_setup->start(m_step == 1 ? 1500 : 3000);
    }

    // m_step counts the commands sent: after the reset anything goes on, after
    // the first caller-ID command only a refusal tries the second.
    void answer(const QByteArray &line)
    {
        if (m_step == 0 || m_step > 3 || (line != "OK" && line != "ERROR"))
            return;
        if (m_step == 1 || (m_step == 2 && line == "ERROR")) {
            nextSetupStep();
            return;
        }
        m_setup->stop();
        m_step = 4;   // set up, as far as the modem can be
    }

    void readLines()
    {
        m_buffer.append(m_port->readAll());
        for (;;) {
            int end = -1;
            for (int i = 0; i < m_buffer.size(); ++i) {
                if (m_buffer.at(i) == '\r' || m_buffer.at(i) == '\n') {
                    end = i;
                    break;
                }
            }
            if (end < 0)
                break;
            const QByteArray line = m_buffer.left(end).trimmed();
            m_buffer.remove(0, end + 1);
            if (line.isEmpty())
                continue;
            answer(line);
            emitAll(m_parser.feed(line));
            if (m_parser.pending())
                m_quiet->start();
            else
                m_quiet->stop();
        }
        // A modem that sends no line ends is no modem we understand.
        if (m_buffer.size() > MaxLine)
            m_buffer.clear();
    }

    void emitAll(const QList<CallerEvent> &events)
    {
        for (const CallerEvent &e : events)
            emit event(e);
    }

    QString m_device;
    qint32 m_baud;
    QSerialPort *m_port = nullptr;
    QTimer *m_reopen = nullptr;
    QTimer *m_quiet = nullptr;
    QTimer *m_setup = nullptr;
    QByteArray m_buffer;
    ModemLineParser m_parser;
    int m_step = 0;
};

} // namespace

ModemCallerId::ModemCallerId(const QString &device, qint32 baudRate, QObject *parent)
    : CallerId(parent)
    , m_device(device)
    , m_baudRate(baudRate)
{
    qRegisterMetaType<zq::CallerEvent>();
}

ModemCallerId::~ModemCallerId()
{
    close();
}

bool ModemCallerId::open()
{
    if (m_thread)
        return true;
    if (m_device.isEmpty())
        return false;
    auto *thread = new QThread;
    auto *worker = new ModemWorker(m_device, m_baudRate);
    worker->moveToThread(thread);
    connect(worker, &ModemWorker::event, this, &ModemCallerId::deliver, Qt::QueuedConnection);
    connect(thread, &QThread::started, worker, &ModemWorker::start);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    thread->start();
    m_thread = thread;
    return true;
}

void ModemCallerId::close()
{
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

} // namespace zq

#include "ModemCallerId.moc"
#include "moc_ModemCallerId.cpp"
