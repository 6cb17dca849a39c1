#pragma once
#include <QByteArray>
#include <QString>

#include <memory>

// The Mifare card reader: probe, read and write the 48 data bytes of sector 8
// with a six-byte key, change that key, beep. Every operation answers a status,
// 0 meaning success (see CardStatus). Card and key bytes: CardText.h.
//
// Two back ends: cards as files (SimulatedCardReader) and Mifare readers behind
// pcscd (PcscCardReader.h). A missing or absent reader never stops a program:
// probe() simply answers that no reader is attached.
namespace zq {

namespace card {
enum Status : int {
    Ok = 0,
    NoCard = 8,          // "请将卡放在感应区"
    SerialError = 9,
    SelectError = 10,
    LoadKeyError = 11,
    AuthError = 12,      // wrong key
    ReadError = 13,
    WriteError = 14,
    NoLibrary = 21,
    LibraryFault = 22,
    NoDriver = 23,       // no reader attached
    Timeout = 24,
    SendShort = 25,
    SendCrc = 26,
    ReceiveShort = 27,
    ReceiveCrc = 28,
};
// The fixed message of a status 8..14 or 21..28; empty for 0 and any other value.
QString statusText(int status);
// True for the statuses that have a fixed message.
bool hasStatusText(int status);
} // namespace card

class CardReader {
public:
    virtual ~CardReader() = default;

    // Status 0 when a reader is attached; deviceNumber (optional) is not used by callers.
    virtual int probe(quint32 *deviceNumber = nullptr) = 0;
    // Reads the 48 data bytes of sector 8 with key (6 bytes) into *data.
    // serial (optional) receives the card's 4-byte serial.
    virtual int read(const QByteArray &key, QByteArray *data, QByteArray *serial = nullptr) = 0;
    // Writes 48 data bytes to sector 8 with key.
    virtual int write(const QByteArray &key, const QByteArray &data, QByteArray *serial = nullptr) = 0;
    // Re-keys sector 8: afterwards it opens with newKey only.
    virtual int changeKey(const QByteArray &oldKey, const QByteArray &newKey,
                          QByteArray *serial = nullptr) = 0;
    virtual void beep(int milliseconds) = 0;
};

// The reader the machine settings choose: CardReader=pcsc gives a PC/SC reader
// (CardReaderName: part of its name, empty for the first one); anything else,
// or no setting, the SimulatedCardReader on <AppPath>.
std::unique_ptr<CardReader> makeConfiguredCardReader();
// The reader of this process: makeConfiguredCardReader() unless a test or a
// program installed another one. Used from the GUI thread only.
CardReader &cardReader();
// Installs a reader (nullptr restores the default); returns the previous one.
std::unique_ptr<CardReader> setCardReader(std::unique_ptr<CardReader> reader);

// The reader and its cards as files, for tests and demonstrations.
//
// <AppPath>/devices.ini, read at every call, so a card can be laid on the
// reader or taken away while a program runs:
//     [CardReader]
//     Present=1             ; 1 = a reader is attached (missing file or key: none)
//     Card=operator7.card   ; file under <AppPath>/devices/ lying on the reader;
//                           ; empty = no card
// A card file (an INI file, written with mode 0600):
//     [Sector8]
//     Key=FFFFFFFFFFFF      ; 12 hex digits
//     Data=...              ; 96 hex digits, the 48 data bytes
//     Serial=1A2B3C4D       ; optional, 8 hex digits
// A named card file that does not exist yet is a blank card (key six 0xFF,
// data all 0xFF); writing or re-keying it creates the file.
//
// Statuses: no reader 23; no card 8; key not 6 bytes 11; wrong key 12; card
// file unreadable or malformed 13; data not 48 bytes 25; file not writable 14.
class SimulatedCardReader : public CardReader {
public:
    // appDir empty: zq::appDir() at each call.
    explicit SimulatedCardReader(const QString &appDir = {});

    int probe(quint32 *deviceNumber = nullptr) override;
    int read(const QByteArray &key, QByteArray *data, QByteArray *serial = nullptr) override;
    int write(const QByteArray &key, const QByteArray &data, QByteArray *serial = nullptr) override;
    int changeKey(const QByteArray &oldKey, const QByteArray &newKey,
                  QByteArray *serial = nullptr) override;
    void beep(int milliseconds) override;

    int beepCount() const { return m_beeps; }

    // Helpers for tests and set-up scripts.
    QString devicesIni() const;
    QString cardsDir() const;
    // Writes devices.ini [CardReader]: present flag and the card on the reader.
    bool setReader(bool present, const QString &cardFile = {});
    // Writes a card file under devices/ with the given key and 48 data bytes.
    bool writeCardFile(const QString &cardFile, const QByteArray &key, const QByteArray &data,
                       const QByteArray &serial = QByteArray::fromHex("5A510001"));

private:
    struct Card;
    int loadCard(Card &card);
    int openWithKey(Card &card, const QByteArray &key, QByteArray *serial);
    int saveCard(const Card &card);
    QString baseDir() const;

    QString m_appDir;
    int m_beeps = 0;
};

} // namespace zq
