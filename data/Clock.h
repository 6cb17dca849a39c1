#pragma once
#include <QDate>
#include <QDateTime>

namespace zq {

// The local clock, replaceable in tests.
class Clock
{
public:
    virtual ~Clock();
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }

    // The process-wide system clock.
    static Clock &system();
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override;
};

// A clock that stands still until a test moves it.
class FixedClock : public Clock
{
public:
    explicit FixedClock(const QDateTime &start = QDateTime(QDate(2000, 1, 1), QTime(0, 0)))
        : m_now(start)
    {
    }
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &dt) { m_now = dt; }
    void advance(qint64 secs) { m_now = m_now.addSecs(secs); }

private:
    QDateTime m_now;
};

} // namespace zq
