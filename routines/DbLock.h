#pragma once
#include <QString>

namespace zq::core {

// The lock file beside a stand-alone database (Data/<name>.lock). Every program
// holds it shared while it is connected; restore, repair and clearing take it
// exclusively, without waiting, so they never swap or empty a file that another
// program is using.
class DbLock {
public:
    // Data/VaskDB101 -> Data/VaskDB101.lock
    static QString pathFor(const QString &databaseFile);

    // This process holds the lock of databaseFile shared until it ends (or
    // releaseShared). Repeated calls keep one hold. False when the file cannot be
    // made or a maintenance run holds it exclusively.
    static bool holdShared(const QString &databaseFile);
    static void releaseShared(const QString &databaseFile);
    static bool holdsShared(const QString &databaseFile);

    // A shared hold of its own (another program, as seen from this one).
    class Shared {
    public:
        explicit Shared(const QString &databaseFile);
        ~Shared();
        Shared(const Shared &) = delete;
        Shared &operator=(const Shared &) = delete;
        bool ok() const { return m_fd >= 0; }

    private:
        int m_fd = -1;
    };

    // The exclusive hold of a maintenance run; ok() false when anyone else holds
    // the lock. This process's own shared hold is turned exclusive for the run and
    // back to shared when it ends.
    class Exclusive {
    public:
        explicit Exclusive(const QString &databaseFile);
        ~Exclusive();
        Exclusive(const Exclusive &) = delete;
        Exclusive &operator=(const Exclusive &) = delete;
        bool ok() const { return m_ok; }

    private:
        int m_fd = -1;
        bool m_own = false;   // the process's shared hold, converted
        bool m_ok = false;
    };
};

} // namespace zq::core
