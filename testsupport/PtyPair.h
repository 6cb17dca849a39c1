#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace zqtest {

// Two pseudo-terminals joined by socat: what a program writes to portPath()
// (a port device in ports.ini) is read back with read(). Both ends are held open
// by the test, so the writer's open-write-close of the port never hangs up the
// pair.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    // The end a program writes to.
    QString portPath() const;
    // Reads until bytes bytes arrived or timeoutMs passed; what arrived.
    QByteArray read(int bytes, int timeoutMs = 3000);
    // Reads what arrives until nothing more comes for quietMs.
    QByteArray readAll(int quietMs = 300);

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    int m_readFd = -1;
    int m_holdFd = -1;
    bool m_ok = false;
    QString m_error;
};

} // namespace zqtest
