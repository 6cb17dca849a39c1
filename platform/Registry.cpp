/*
 * Keeps named string values in one section of an INI file that several programs share. Plain
 * values pass through read and write, which both turn away names the INI syntax could not hold.
 * Secret values are layered on those two: writeSecret turns the text into GBK, scrambles the bytes
 * and hands the result to write, and readSecret goes the same way back.
 */
#include "Registry.h"

#include "AppPaths.h"
#include "IniFile.h"
#include "Wordmangle.h"

#include <QByteArray>
#include <QLockFile>

#include <iconv.h>

#include <optional>

namespace zq {

namespace {

const QString section = QStringLiteral("zq");

std::optional<QByteArray> convert(const char *to, const char *from, const QByteArray &in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // GBK text grows on its way to UTF-8, a two-byte character becoming three bytes, so four
    // output bytes per input byte leave room to spare.
    QByteArray out(in.size() * 4 + 4, '\0');
    char *inp = const_cast<char *>(in.constData());
    size_t inLeft = size_t(in.size());
    char *outp = out.data();
    size_t outLeft = size_t(out.size());
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1) || inLeft != 0)
        return std::nullopt;
    // outLeft counts the unused tail: 4 GBK bytes get a 20-byte buffer, 6 UTF-8 bytes use it, 14
    // are cut off.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

bool validName(const QString &name)
{
    if (name.trimmed().isEmpty() || name.trimmed() != name)
        return false;
    for (QChar ch : name)
        if (ch == QLatin1Char('=') || ch == QLatin1Char('[') || ch == QLatin1Char(']')
            || ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char(';')
            || ch == QLatin1Char('#'))
            return false;
    return true;
}

} // namespace

QString Registry::filePath()
{
    const QString env = qEnvironmentVariable("ZQ_REGISTRY");
    return env.isEmpty() ? appFile(QStringLiteral("registry.ini")) : env;
}

QString Registry::read(const QString &name)
{
    if (!validName(name))
        return {};
    return IniFile::read(filePath(), section, name);
}

bool Registry::write(const QString &name, const QString &value)
{
    if (!validName(name) || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return false;
    const QString path = filePath();
    // Several programs of the station write here; serialise read-modify-write.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(3000))
        return false;
    // Load only once the lock is held: save writes the whole file back, so an earlier copy would
    // undo another program's change.
    IniFile ini(path);
    ini.setValue(section, name, value);
    return ini.save(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString Registry::readSecret(const QString &name)
{
    const QString stored = read(name);
    const QByteArray bytes = stored.toUtf8();
    if (!wordmangle::looksScrambled(std::string_view(bytes.constData(), size_t(bytes.size()))))
        return stored;
    const std::string plain = wordmangle::unscramble(std::string_view(bytes.constData(), size_t(bytes.size())));
    const auto text = convert("UTF-8", "GBK", QByteArray(plain.data(), qsizetype(plain.size())));
    return text ? QString::fromUtf8(*text) : stored;
}

bool Registry::writeSecret(const QString &name, const QString &value)
{
    const auto gbk = convert("GBK", "UTF-8", value.toUtf8());
    if (!gbk)
        return false;
    const std::string text = wordmangle::scramble(std::string_view(gbk->constData(), size_t(gbk->size())));
    // readSecret takes this text back as UTF-8, which gives the same bytes only while the
    // scrambled form is ASCII.
    return write(name, QString::fromLatin1(text.data(), qsizetype(text.size())));
}

} // namespace zq
