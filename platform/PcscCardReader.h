#pragma once
#include "CardReader.h"
#include "OffThread.h"

#include <QString>
#include <QStringList>

// A Mifare Classic reader behind pcsc-lite (pcscd), spoken to with the storage
// card commands that contactless PC/SC readers take (class FF: get UID, load
// key, authenticate, read and update binary, the buzzer command where the
// reader has one). Every call runs off the caller's thread (see OffThread.h).
//
// Sector 8 is blocks 32..34 (data) and 35 (trailer). Statuses: no pcscd or no
// matching reader 23, no card 8, UID not read 9, key not loaded 11, wrong key
// 12, a block not read 13, a block not written or the card pulled while
// writing 14, data not 48 bytes 25, no answer in time 24.
namespace zq {

class PcscCardReader : public CardReader {
public:
    enum class KeyType { A, B };

    // readerName: part of the reader's name to pick among several (empty: the
    // first reader pcscd lists).
    explicit PcscCardReader(const QString &readerName = {}, KeyType keyType = KeyType::A,
                            int timeoutMs = 5000);

    int probe(quint32 *deviceNumber = nullptr) override;
    int read(const QByteArray &key, QByteArray *data, QByteArray *serial = nullptr) override;
    int write(const QByteArray &key, const QByteArray &data, QByteArray *serial = nullptr) override;
    int changeKey(const QByteArray &oldKey, const QByteArray &newKey,
                  QByteArray *serial = nullptr) override;
    void beep(int milliseconds) override;

    // The readers pcscd lists now (empty when pcscd is not running).
    static QStringList readers();

private:
    QString m_readerName;
    KeyType m_keyType;
    int m_timeoutMs;
    OffThreadGate m_gate;
};

} // namespace zq
