/*
 * Holds the one card reader the program shares and implements a simulated reader on ini files.
 * cardReader() creates the configured reader on first use, and setCardReader() swaps it. In the
 * simulation devices.ini tells whether a reader is present and which card lies on it, while a file
 * under devices/ holds that card's key, data and serial. Reading, writing and changing the key
 * each load the card afresh, check the key and, for a change, save the whole card, so no card
 * contents are kept between calls. Failures come back as status codes, which card::statusText()
 * turns into messages.
 */
#include "CardReader.h"

#include "AppPaths.h"
#include "CardText.h"
#include "IniFile.h"
#include "PcscCardReader.h"
#include "Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace zq {

namespace card {

namespace {
const QHash<int, QString> &texts()
{
    static const QHash<int, QString> t{
        {NoCard, QStringLiteral("请将卡放在感应区")},
        {SerialError, QStringLiteral("读序列吗错误")},
        {SelectError, QStringLiteral("选卡错误")},
        {LoadKeyError, QStringLiteral("装载密码错误")},
        {AuthError, QStringLiteral("密码认证错误")},
        {ReadError, QStringLiteral("读卡错误")},
        {WriteError, QStringLiteral("写卡错误")},
        {NoLibrary, QStringLiteral("没有动态库")},
        {LibraryFault, QStringLiteral("动态库或驱动程序异常")},
        {NoDriver, QStringLiteral("驱动程序错误或尚未安装")},
        {Timeout, QStringLiteral("操作超时，一般是动态库没有反映")},
        {SendShort, QStringLiteral("发送字数不够")},
        {SendCrc, QStringLiteral("发送的CRC错")},
        {ReceiveShort, QStringLiteral("接收的字数不够")},
        {ReceiveCrc, QStringLiteral("接收的CRC错")},
    };
    return t;
}
} // namespace

QString statusText(int status)
{
    // A status without an entry, card::Ok among them, gives a null string; hasStatusText() tells
    // whether there is one.
    return texts().value(status);
}

bool hasStatusText(int status)
{
    return texts().contains(status);
}

} // namespace card

namespace {

// A function-local static is built on first use, so it does not depend on the initialization order
// of other globals.
std::unique_ptr<CardReader> &readerSlot()
{
    static std::unique_ptr<CardReader> reader;
    return reader;
}

const QString ReaderSection = QStringLiteral("CardReader");
const QString SectorSection = QStringLiteral("Sector8");

bool validKey(const QByteArray &key)
{
    return key.size() == cardtext::KeySize;
}

} // namespace

std::unique_ptr<CardReader> makeConfiguredCardReader()
{
    if (Registry::read(QStringLiteral("CardReader")).trimmed().compare(QLatin1String("pcsc"), Qt::CaseInsensitive) == 0)
        return std::make_unique<PcscCardReader>(Registry::read(QStringLiteral("CardReaderName")).trimmed());
    return std::make_unique<SimulatedCardReader>();
}

// The reference holds only as long as the reader stays alive; after setCardReader() it belongs to
// whoever took the returned pointer.
CardReader &cardReader()
{
    auto &slot = readerSlot();
    if (!slot)
        slot = makeConfiguredCardReader();
    return *slot;
}

// The previous reader, or null if none was made yet, passes to the caller, who can put it back
// later. Setting null makes the next cardReader() call build the configured one again.
std::unique_ptr<CardReader> setCardReader(std::unique_ptr<CardReader> reader)
{
    auto old = std::move(readerSlot());
    readerSlot() = std::move(reader);
    return old;
}

// A card file in memory; path is where saveCard() writes it back.
struct SimulatedCardReader::Card {
    QString path;
    QByteArray key;
    QByteArray data;
    QByteArray serial;
};

SimulatedCardReader::SimulatedCardReader(const QString &appDir)
    : m_appDir(appDir)
{
}

QString SimulatedCardReader::baseDir() const
{
    return m_appDir.isEmpty() ? zq::appDir() : m_appDir;
}

QString SimulatedCardReader::devicesIni() const
{
    return baseDir() + QStringLiteral("/devices.ini");
}

QString SimulatedCardReader::cardsDir() const
{
    return baseDir() + QStringLiteral("/devices");
}

// An empty cardFile means a reader with no card on it: loadCard() then reports NoCard.
bool SimulatedCardReader::setReader(bool present, const QString &cardFile)
{
    IniFile ini(devicesIni());
    ini.setValue(ReaderSection, QStringLiteral("Present"), present ? QStringLiteral("1") : QStringLiteral("0"));
    ini.setValue(ReaderSection, QStringLiteral("Card"), cardFile);
    return ini.save();
}

bool SimulatedCardReader::writeCardFile(const QString &cardFile, const QByteArray &key,
                                        const QByteArray &data, const QByteArray &serial)
{
    // Folders in cardFile are cut off, so a/b.ini becomes devices/b.ini. Sizes are not checked
    // here; a key or data of the wrong length shows up as ReadError when the card is loaded.
    Card card{cardsDir() + QLatin1Char('/') + QFileInfo(cardFile).fileName(), key, data, serial};
    return saveCard(card) == card::Ok;
}

// Finds the card lying on the reader and reads its file.
int SimulatedCardReader::loadCard(Card &card)
{
    if (probe() != card::Ok)
        return card::NoDriver;
    const IniFile ini(devicesIni());
    // Only a plain file name: the card never lies outside devices/.
    const QString name = QFileInfo(ini.value(ReaderSection, QStringLiteral("Card")).trimmed()).fileName();
    // fileName() returns the dot names unchanged, and they would point at a folder instead of a
    // card.
    if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
        return card::NoCard;
    card.path = cardsDir() + QLatin1Char('/') + name;
    // A named card without a file counts as a blank one: blank key, a sector of FF bytes and a
    // zero serial. Its file appears only with the first successful write() or changeKey().
    if (!QFileInfo::exists(card.path)) {
        card.key = cardtext::blankKey();
        card.data = QByteArray(cardtext::SectorSize, char(0xFF));
        card.serial = QByteArray(4, '\0');
        return card::Ok;
    }
    const IniFile file(card.path);
    card.key = QByteArray::fromHex(file.value(SectorSection, QStringLiteral("Key")).toLatin1());
    card.data = QByteArray::fromHex(file.value(SectorSection, QStringLiteral("Data")).toLatin1());
    card.serial = QByteArray::fromHex(file.value(SectorSection, QStringLiteral("Serial")).toLatin1());
    // fromHex() skips characters that are not hex digits, so damaged text usually shows as a wrong
    // length. Key and data must fit exactly, while a bad serial is merely replaced by zeros.
    if (card.key.size() != cardtext::KeySize || card.data.size() != cardtext::SectorSize)
        return card::ReadError;
    if (card.serial.size() != 4)
        card.serial = QByteArray(4, '\0');
    return card::Ok;
}

int SimulatedCardReader::saveCard(const Card &card)
{
    // Creates devices/ for the first card; mkpath() also succeeds when the folder is already
    // there.
    if (!QDir().mkpath(QFileInfo(card.path).absolutePath()))
        return card::WriteError;
    IniFile file(card.path);
    file.setValue(SectorSection, QStringLiteral("Key"), QString::fromLatin1(card.key.toHex().toUpper()));
    file.setValue(SectorSection, QStringLiteral("Data"), QString::fromLatin1(card.data.toHex().toUpper()));
    file.setValue(SectorSection, QStringLiteral("Serial"), QString::fromLatin1(card.serial.toHex().toUpper()));
    // The file holds the card key in readable hex, so only its owner gets read and write rights.
    return file.save(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ? card::Ok : card::WriteError;
}

int SimulatedCardReader::probe(quint32 *deviceNumber)
{
    const IniFile ini(devicesIni());
    // Anything but 1, a missing file or key included, means no reader.
    const bool present = ini.value(ReaderSection, QStringLiteral("Present")).trimmed() == QLatin1String("1");
    if (deviceNumber)
        *deviceNumber = present ? 1 : 0;
    return present ? card::Ok : card::NoDriver;
}

// The card on the reader, opened with key as the reader would: serial first, then the key.
int SimulatedCardReader::openWithKey(Card &card, const QByteArray &key, QByteArray *serial)
{
    if (const int st = loadCard(card); st != card::Ok)
        return st;
    // Handed out before the key checks, so a caller refused with LoadKeyError or AuthError still
    // learns which card it was.
    if (serial)
        *serial = card.serial;
    if (!validKey(key))
        return card::LoadKeyError;
    if (key != card.key)
        return card::AuthError;
    return card::Ok;
}

int SimulatedCardReader::read(const QByteArray &key, QByteArray *data, QByteArray *serial)
{
    Card card;
    if (const int st = openWithKey(card, key, serial); st != card::Ok)
        return st;
    if (data)
        *data = card.data;
    return card::Ok;
}

int SimulatedCardReader::write(const QByteArray &key, const QByteArray &data, QByteArray *serial)
{
    Card card;
    if (const int st = openWithKey(card, key, serial); st != card::Ok)
        return st;
    // Tested after the key, so a wrong key gives AuthError even when the data has the wrong length
    // too.
    if (data.size() != cardtext::SectorSize)
        return card::SendShort;
    card.data = data;
    return saveCard(card);
}

int SimulatedCardReader::changeKey(const QByteArray &oldKey, const QByteArray &newKey, QByteArray *serial)
{
    Card card;
    if (const int st = loadCard(card); st != card::Ok)
        return st;
    if (serial)
        *serial = card.serial;
    // Both lengths are tested before the old key is compared, so a malformed new key gives
    // LoadKeyError whether or not the old one matches, and the card stays as it was.
    if (!validKey(oldKey) || !validKey(newKey))
        return card::LoadKeyError;
    if (oldKey != card.key)
        return card::AuthError;
    // Only the key changes; data and serial are saved back as loaded.
    card.key = newKey;
    return saveCard(card);
}

void SimulatedCardReader::beep(int milliseconds)
{
    Q_UNUSED(milliseconds);
    // Makes no sound and ignores the duration; the calls are just counted.
    ++m_beeps;
}

} // namespace zq
