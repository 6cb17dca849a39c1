#pragma once
#include <QMetaType>
#include <QObject>
#include <QString>

#include <array>
#include <memory>

class QThread;

// The telephone box that reports callers. The box may work on a thread of its
// own; its events reach the receivers of phoneEvent on the thread the CallerId
// object lives on (the GUI thread), queued and in the order they came.
namespace zq {

struct CallerEvent {
    quint16 handle = 0;            // the box that reported
    int id = 0;                    // event number (21: caller number, 22: key)
    std::array<qint64, 4> p{};     // p1..p4 as numbers
    std::array<QString, 3> text;   // event 21: p1..p3 as texts, p1 the caller's number
};

class CallerId : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CallerId() override = default;

    // Starts the box; false when there is none (the caller goes on without one).
    virtual bool open() = 0;
    // Stops recording on the last reported handle, then closes the box.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Handle of the last event (0 before any).
    quint16 lastHandle() const { return m_lastHandle; }

signals:
    void phoneEvent(const zq::CallerEvent &event);

protected:
    // Called on the object's own thread for every event, in order.
    void deliver(const CallerEvent &event);

private:
    quint16 m_lastHandle = 0;
};

// A box simulated on a local socket: the name comes from <appDir>/devices.ini,
// section [CallerId], key Socket. Whatever connects to it writes one event a
// line, fields separated by tabs: handle, id, p1, p2, p3, p4. For event 21 p1..p3
// are texts; for event 22 p1 may be the key itself. The socket is served on a
// thread of its own and only the user running the till may connect.
class SimulatedCallerId : public CallerId {
    Q_OBJECT
public:
    explicit SimulatedCallerId(const QString &appDir = QString(), QObject *parent = nullptr);
    ~SimulatedCallerId() override;

    bool open() override;
    void close() override;
    bool isOpen() const override { return m_thread != nullptr; }

    // The socket name set in devices.ini; empty when no box is configured.
    QString socketName() const;

    // One line of the socket as an event; false for a line that is not one.
    static bool parseLine(const QByteArray &line, CallerEvent *event);

private:
    QString m_appDir;
    QThread *m_thread = nullptr;
};

// The box the machine settings choose: CallerId=modem gives a voice modem on
// the port CallerIdPort (COMn, resolved through <AppPath>/ports.ini; COM1 when
// empty) at CallerIdBaud (115200 when empty); anything else, or no setting, a
// SimulatedCallerId on <AppPath>.
std::unique_ptr<CallerId> makeCallerId(const QString &appDir = QString(), QObject *parent = nullptr);

} // namespace zq

Q_DECLARE_METATYPE(zq::CallerEvent)
