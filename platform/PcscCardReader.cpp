/*
 * Reads, writes and re-keys one sector of a contactless card through PC/SC. The card operations
 * hand a lambda to the gate; it builds a Session, picks a reader, connects and sends commands in a
 * fixed order: serial, load key, authenticate, then the blocks. A Session lives for one operation,
 * so no card handle or context is kept between calls. Results travel in shared buffers, because
 * the lambda may still be running after the caller has been told Timeout.
 */
#include "PcscCardReader.h"

#include "CardText.h"

#include <winscard.h>
#include <wintypes.h>

#include <QList>

#include <memory>

namespace zq {

namespace {

constexpr quint8 Sector = 8;
constexpr quint8 FirstBlock = Sector * 4;      // 32
// The trailer holds the sector's keys, so the data loops stop before it and only changeKey touches
// it.
constexpr quint8 TrailerBlock = FirstBlock + 3; // 35
constexpr int BlockSize = 16;

// Separates a card that is absent or silent (NoCard) from other connect failures, which connect
// reports as NoDriver.
bool cardMissing(LONG rv)
{
    return rv == LONG(SCARD_E_NO_SMARTCARD) || rv == LONG(SCARD_W_REMOVED_CARD)
        || rv == LONG(SCARD_W_UNPOWERED_CARD) || rv == LONG(SCARD_W_UNRESPONSIVE_CARD)
        || rv == LONG(SCARD_W_RESET_CARD);
}

// One session with the chosen reader: context, card handle, and the commands.
class Session {
public:
    ~Session()
    {
        // The card handle belongs to the context, so it is let go first. Both are zero unless
        // their calls succeeded, which makes a half-built session fine to destroy.
        if (m_card)
            SCardDisconnect(m_card, SCARD_LEAVE_CARD);
        if (m_context)
            SCardReleaseContext(m_context);
    }

    // card::Ok, NoDriver when pcscd or the reader is missing.
    int establish(const QString &wanted, QString *chosen)
    {
        if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &m_context) != SCARD_S_SUCCESS) {
            m_context = 0;
            return card::NoDriver;
        }
        const QStringList names = list(m_context);
        for (const QString &name : names) {
            // The first match in pcscd's order wins, ignoring case; an empty name matches the
            // first reader listed.
            if (wanted.isEmpty() || name.contains(wanted, Qt::CaseInsensitive)) {
                *chosen = name;
                return card::Ok;
            }
        }
        return card::NoDriver;
    }

    int connect(const QString &reader)
    {
        DWORD protocol = 0;
        const QByteArray name = reader.toUtf8();
        // Shared mode leaves the reader open to other programs, and offering both protocols lets
        // the card's own be chosen.
        const LONG rv = SCardConnect(m_context, name.constData(), SCARD_SHARE_SHARED,
                                     SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &m_card, &protocol);
        if (rv != SCARD_S_SUCCESS) {
            m_card = 0;
            return cardMissing(rv) ? card::NoCard : card::NoDriver;
        }
        // SCardTransmit needs the header of the protocol actually negotiated, so this must be set
        // before the first send.
        m_pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        return card::Ok;
    }

    // Sends one command; fail when it does not come back with 90 00 (or the card
    // went away: status NoCard is kept in *gone).
    bool send(const QByteArray &apdu, QByteArray *answer = nullptr, bool *gone = nullptr)
    {
        // Room for 256 data bytes and the two status bytes.
        unsigned char rx[258];
        DWORD rxLen = sizeof rx;
        const LONG rv = SCardTransmit(m_card, m_pci, reinterpret_cast<const unsigned char *>(apdu.constData()),
                                      DWORD(apdu.size()), nullptr, rx, &rxLen);
        if (rv != SCARD_S_SUCCESS) {
            // The reader answered for the card before: a card that does not
            // answer now has left the field.
            if (gone)
                *gone = true;
            return false;
        }
        // The length test comes first because rxLen is unsigned: with fewer than two bytes, rxLen
        // - 2 would wrap to a huge index. A refusal by status leaves *gone alone, so callers can
        // report their own step's error instead of NoCard.
        if (rxLen < 2 || rx[rxLen - 2] != 0x90 || rx[rxLen - 1] != 0x00)
            return false;
        if (answer)
            *answer = QByteArray(reinterpret_cast<const char *>(rx), int(rxLen - 2));
        return true;
    }

    // Asks twice: first for the size, then for the names. A reader plugged in between can make the
    // second call fail, which gives an empty list.
    static QStringList list(SCARDCONTEXT context)
    {
        DWORD size = 0;
        if (SCardListReaders(context, nullptr, nullptr, &size) != SCARD_S_SUCCESS || size == 0)
            return {};
        QByteArray buffer(int(size), '\0');
        if (SCardListReaders(context, nullptr, buffer.data(), &size) != SCARD_S_SUCCESS)
            return {};
        QStringList names;
        // The names arrive zero-separated with an extra zero at the end: "A\0B\0\0" splits into A,
        // B and two empty pieces, which are dropped.
        for (const QByteArray &n : buffer.left(int(size)).split('\0'))
            if (!n.isEmpty())
                names.append(QString::fromUtf8(n));
        return names;
    }

private:
    SCARDCONTEXT m_context = 0;
    SCARDHANDLE m_card = 0;
    const SCARD_IO_REQUEST *m_pci = SCARD_PCI_T1;
};

QByteArray apdu(std::initializer_list<quint8> head, const QByteArray &body = {})
{
    QByteArray a;
    for (quint8 b : head)
        a.append(char(b));
    a.append(body);
    return a;
}

// Connects to the card on the reader, reads its serial and opens sector 8 with key.
int openSector(Session &s, const QString &wanted, const QByteArray &key, quint8 keyCode, QByteArray *serial)
{
    QString reader;
    if (const int st = s.establish(wanted, &reader); st != card::Ok)
        return st;
    if (const int st = s.connect(reader); st != card::Ok)
        return st;
    QByteArray uid;
    bool gone = false;
    if (!s.send(apdu({0xFF, 0xCA, 0x00, 0x00, 0x00}), &uid, &gone))
        return gone ? card::NoCard : card::SerialError;
    // Set before the key steps, so a caller still learns the serial of a card that its key does
    // not open. Longer serials are cut to four bytes.
    if (serial)
        *serial = uid.left(4);
    if (key.size() != cardtext::KeySize)
        return card::LoadKeyError;
    if (!s.send(apdu({0xFF, 0x82, 0x00, 0x00, 0x06}, key), nullptr, &gone))
        return gone ? card::NoCard : card::LoadKeyError;
    if (!s.send(apdu({0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, FirstBlock, keyCode, 0x00}), nullptr, &gone))
        return gone ? card::NoCard : card::AuthError;
    return card::Ok;
}

// Needs a session that openSector has opened. Blocks 32, 33 and 34 give 3 x 16 = 48 bytes; *data
// is set only once all three have arrived.
int readBlocks(Session &s, QByteArray *data)
{
    QByteArray all;
    for (quint8 block = FirstBlock; block < TrailerBlock; ++block) {
        QByteArray one;
        bool gone = false;
        if (!s.send(apdu({0xFF, 0xB0, 0x00, block, BlockSize}), &one, &gone))
            return gone ? card::NoCard : card::ReadError;
        if (one.size() != BlockSize)
            return card::ReadError;
        all.append(one);
    }
    *data = all;
    return card::Ok;
}

} // namespace

PcscCardReader::PcscCardReader(const QString &readerName, KeyType keyType, int timeoutMs)
    : m_readerName(readerName)
    , m_keyType(keyType)
    , m_timeoutMs(timeoutMs)
{
}

QStringList PcscCardReader::readers()
{
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return {};
    // Being static, this has no gate and asks pcscd on the caller's own thread.
    const QStringList names = Session::list(context);
    SCardReleaseContext(context);
    return names;
}

// Looks only for the reader and never connects, so Ok says nothing about a card being present.
int PcscCardReader::probe(quint32 *deviceNumber)
{
    const QString wanted = m_readerName;
    const int st = m_gate.call(
        [wanted] {
            Session s;
            QString reader;
            return s.establish(wanted, &reader);
        },
        m_timeoutMs, card::Timeout);
    if (deviceNumber)
        *deviceNumber = st == card::Ok ? 1 : 0;
    return st;
}

int PcscCardReader::read(const QByteArray &key, QByteArray *data, QByteArray *serial)
{
    const QString wanted = m_readerName;
    const quint8 keyCode = m_keyType == KeyType::A ? 0x60 : 0x61;
    // Shared with the lambda and not references to the caller's variables, which may be gone when
    // a late worker writes its answer.
    auto got = std::make_shared<QByteArray>();
    auto uid = std::make_shared<QByteArray>();
    const int st = m_gate.call(
        [=] {
            Session s;
            if (const int st = openSector(s, wanted, key, keyCode, uid.get()); st != card::Ok)
                return st;
            return readBlocks(s, got.get());
        },
        m_timeoutMs, card::Timeout);
    // After Timeout the worker may still be writing to uid, so it is not read. With any other
    // status the worker has finished or is done with it, and uid is empty if the serial was never
    // read.
    if (serial && st != card::Timeout)
        *serial = *uid;
    if (data && st == card::Ok)
        *data = *got;
    return st;
}

int PcscCardReader::write(const QByteArray &key, const QByteArray &data, QByteArray *serial)
{
    // Refused before the reader is touched, so *serial stays unchanged too.
    if (data.size() != cardtext::SectorSize)
        return card::SendShort;
    const QString wanted = m_readerName;
    const quint8 keyCode = m_keyType == KeyType::A ? 0x60 : 0x61;
    auto uid = std::make_shared<QByteArray>();
    const int st = m_gate.call(
        [=] {
            Session s;
            if (const int st = openSector(s, wanted, key, keyCode, uid.get()); st != card::Ok)
                return st;
            // Block i takes bytes i * 16 to i * 16 + 15, so block 33 gets bytes 16 to 31. A
            // failure stops here, and blocks already written keep their new bytes.
            for (int i = 0; i < 3; ++i) {
                const quint8 block = quint8(FirstBlock + i);
                if (!s.send(apdu({0xFF, 0xD6, 0x00, block, BlockSize}, data.mid(i * BlockSize, BlockSize))))
                    return int(card::WriteError);
            }
            // Written only when the card gives the bytes back: a card pulled
            // between blocks never counts as written.
            QByteArray back;
            if (readBlocks(s, &back) != card::Ok || back != data)
                return int(card::WriteError);
            return int(card::Ok);
        },
        m_timeoutMs, card::Timeout);
    if (serial && st != card::Timeout)
        *serial = *uid;
    return st;
}

int PcscCardReader::changeKey(const QByteArray &oldKey, const QByteArray &newKey, QByteArray *serial)
{
    // Checked before anything else, because the trailer built below is the right length only with
    // a key of full size.
    if (newKey.size() != cardtext::KeySize)
        return card::LoadKeyError;
    const QString wanted = m_readerName;
    auto uid = std::make_shared<QByteArray>();
    const int st = m_gate.call(
        [=] {
            // Key A is used here whatever key type the reader was constructed with.
            Session s;
            // The trailer's key A is what the cards open with.
            if (const int st = openSector(s, wanted, oldKey, 0x60, uid.get()); st != card::Ok)
                return st;
            QByteArray trailer;
            bool gone = false;
            if (!s.send(apdu({0xFF, 0xB0, 0x00, TrailerBlock, BlockSize}), &trailer, &gone))
                return int(gone ? card::NoCard : card::ReadError);
            if (trailer.size() != BlockSize)
                return int(card::ReadError);
            // Key A never reads back; the access bits and key B stay as they are.
            const QByteArray next = newKey + trailer.mid(6, 10);
            // Sent as one whole block: the new key replaces bytes 0 to 5, and bytes 6 to 15 are
            // those just read.
            if (!s.send(apdu({0xFF, 0xD6, 0x00, TrailerBlock, BlockSize}, next)))
                return int(card::WriteError);
            // Re-keyed only when the sector now opens with the new key.
            if (!s.send(apdu({0xFF, 0x82, 0x00, 0x00, 0x06}, newKey))
                || !s.send(apdu({0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, FirstBlock, 0x60, 0x00})))
                return int(card::WriteError);
            // The new key was loaded and authenticated in this same session, so Ok means the card
            // itself accepted it.
            return int(card::Ok);
        },
        m_timeoutMs, card::Timeout);
    if (serial && st != card::Timeout)
        *serial = *uid;
    return st;
}

void PcscCardReader::beep(int milliseconds)
{
    const QString wanted = m_readerName;
    // The buzzer command counts tenths of a second; readers without one refuse it.
    const quint8 tenths = quint8(qBound(1, (milliseconds + 99) / 100, 255));
    // Shares the gate with the card calls, so while one of them hangs the beep is skipped. The
    // wait lasts until the command is answered or the timeout passes, and the outcome is dropped.
    // For 150 ms, (150 + 99) / 100 gives 2 tenths; zero still gives 1.
    m_gate.call(
        [=] {
            Session s;
            QString reader;
            // The command travels over a card connection, so without a card on the reader there is
            // no beep.
            if (s.establish(wanted, &reader) != card::Ok || s.connect(reader) != card::Ok)
                return 0;
            s.send(apdu({0xFF, 0x00, 0x40, 0x00, 0x04, tenths, 0x00, 0x01, 0x01}));
            return 0;
        },
        m_timeoutMs, card::Timeout);
}

} // namespace zq
