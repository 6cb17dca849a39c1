#pragma once
#include "Db.h"
#include "DelayProxy.h"

#include <QElapsedTimer>

namespace bench {

// What one timed call cost: its time, the statements and prepares the Db sent
// (as Db::counters() counts them) and, behind the delay relay, the round trips
// the network carried.
struct Sample {
    qint64 ns = 0;
    qint64 statements = 0;
    qint64 prepares = 0;
    qint64 roundTrips = 0;
};

class Meter {
public:
    Meter(zq::Db &db, const DelayProxy *proxy) : m_db(db), m_proxy(proxy) {}
    void start()
    {
        m_sent = m_db.counters();
        m_roundTrips = m_proxy ? m_proxy->roundTrips() : 0;
        m_timer.start();
    }
    Sample stop() const
    {
        Sample s;
        s.ns = m_timer.nsecsElapsed();
        const zq::Db::Counters now = m_db.counters();
        s.statements = now.statements - m_sent.statements;
        s.prepares = now.prepares - m_sent.prepares;
        // Every chunk of the call was read by the relay before its answer came back.
        s.roundTrips = m_proxy ? m_proxy->roundTrips() - m_roundTrips : 0;
        return s;
    }

private:
    zq::Db &m_db;
    const DelayProxy *m_proxy;
    zq::Db::Counters m_sent;
    qint64 m_roundTrips = 0;
    QElapsedTimer m_timer;
};

} // namespace bench
