#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>

namespace zqtest {

// A Mifare Classic 1K as a contactless PC/SC reader shows it, connected to
// vpcd's port: length-prefixed messages, one byte for power and ATR requests,
// longer ones the storage card commands of class FF. Only sector 8 is kept.
class MifareEmulator {
public:
    QByteArray uid = QByteArray::fromHex("5A510001");
    QByteArray keyA = QByteArray::fromHex("FFFFFFFFFFFF");
    QByteArray access = QByteArray::fromHex("FF078069");
    QByteArray keyB = QByteArray::fromHex("FFFFFFFFFFFF");
    QByteArray data = QByteArray(48, char(0xFF));
    std::atomic<int> beeps{0};
    // Leaves the reader after this many block writes (-1: stays).
    std::atomic<int> pullAfterWrites{-1};

    ~MifareEmulator() { pull(); }

    // Lays the card on the reader listening on port, once pcscd sees it.
    bool insert(quint16 port);
    // Takes it away, once pcscd sees it gone.
    void pull();
    QByteArray sector() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return data;
    }
    // Until pcscd sees the card on the reader (or off it).
    static bool settled(bool present);

private:
    bool readFull(char *buf, size_t n);
    void reply(const QByteArray &payload);
    void serve();
    QByteArray answer(const QByteArray &apdu, bool *leave);

    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QByteArray m_loaded;
    bool m_auth = false;
};

// A pcscd of the test's own with the vpcd driver as its one reader, in a mount
// namespace of its own (pcscd keeps its socket in /run/pcscd), so the machine's
// pcscd is left alone; where namespaces are not allowed, in /run/pcscd itself
// once no other pcscd uses it. Needs root; skipReason() says why not.
class VirtualPcsc {
public:
    VirtualPcsc() = default;
    ~VirtualPcsc();
    // Starts pcscd and points this process's PC/SC client at it (before its first call).
    bool start();
    QString skipReason() const { return m_skip; }
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    MifareEmulator &card() { return m_card; }

private:
    QTemporaryDir m_dir;
    QProcess m_pcscd;
    quint16 m_port = 0;
    MifareEmulator m_card;
    QString m_skip;
    QString m_error;
};

} // namespace zqtest
