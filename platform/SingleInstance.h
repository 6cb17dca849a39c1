#pragma once
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace zq {

// One running copy of a program per user and computer: a lock file in the temp
// folder named after the program and the user id, plus a local server under the
// same name through which a second start asks the first to come to the front.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &programName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this object now holds the program's lock (or already held it);
    // false when another copy holds it. The local server starts with the lock.
    bool tryAcquire();
    bool isAcquired() const;
    QString programName() const { return m_name; }

    // Asks a running copy to come to the front; false when none answers.
    static bool notifyRunning(const QString &programName, int timeoutMs = 1000);

    static QString lockFilePath(const QString &programName);
    static QString serverName(const QString &programName);

signals:
    void activationRequested();

private:
    void onNewConnection();

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace zq
