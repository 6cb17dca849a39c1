#pragma once
#include "CallerId.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QThread;

// Caller ID from a voice modem on a serial port. The modem is set up with the
// caller-ID command voice modems take (AT+VCID=1, else AT#CID=1) and reports
// RING and the caller's lines (DATE = MMDD, TIME = hhmm, NMBR = ..., NAME = ...,
// NMBR = P private, NMBR = O unavailable). They reach receivers as the box's
// events: 1 port opened, 2 port lost, 11 ring, 21 caller (p1 number, p2 name,
// p3 date and time). A port that goes away is opened again once it is back.
namespace zq {

// Turns the modem's lines into events; no port involved.
class ModemLineParser {
public:
    // One line as the modem sent it (without its line end); the events it completes.
    QList<CallerEvent> feed(const QByteArray &line);
    // The caller lines gathered so far as one event (none when no number or name came).
    QList<CallerEvent> flush();
    bool pending() const { return m_haveNumber || m_haveName; }

    static constexpr quint16 Handle = 1;

private:
    void reset();

    QString m_date, m_time, m_number, m_name;
    bool m_haveNumber = false;
    bool m_haveName = false;
    bool m_private = false;
    bool m_unavailable = false;
};

class ModemCallerId : public CallerId {
    Q_OBJECT
public:
    // device: the serial device (a ports.ini name already resolved).
    explicit ModemCallerId(const QString &device, qint32 baudRate = 115200, QObject *parent = nullptr);
    ~ModemCallerId() override;

    // Starts serving the port on a thread of its own; false when no port is set.
    // A port missing at start is looked for again every second.
    bool open() override;
    void close() override;
    bool isOpen() const override { return m_thread != nullptr; }

    // How long the caller's lines may pause before they count as complete.
    static constexpr int QuietMs = 400;
    static constexpr int ReopenMs = 1000;

private:
    QString m_device;
    qint32 m_baudRate;
    QThread *m_thread = nullptr;
};

} // namespace zq
