/*
 * Classifies a stored password by its text alone, checks a typed one against it and makes new
 * argon2id hashes. verify branches on classify and also reports when the stored value should be
 * replaced. checkChange builds on verify and stores nothing, so hashing and saving the new
 * password is left to the caller.
 */
#include "Passwords.h"
#include "Gbk.h"
#include "Wordmangle.h"

#include <sodium.h>

namespace zq::passwords {

static bool sodiumReady()
{
    // The static runs sodium_init on first use and keeps its answer for later calls.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

static bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

StoredKind classify(const QString &stored)
{
    if (isHash(stored))
        return StoredKind::Hash;
    const QByteArray bytes = stored.toUtf8();
    if (bytes.size() > 2 && wordmangle::looksScrambled(std::string_view(bytes.constData(), size_t(bytes.size()))))
        return StoredKind::Scrambled;
    return StoredKind::Plain;
}

QString hash(const QString &password)
{
    if (!sodiumReady())
        return {};
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Salt and cost settings are part of the text, so verify needs no other data; an empty result
    // means failure.
    if (crypto_pwhash_str_alg(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return QString::fromLatin1(out);
}

Check verify(const QString &stored, const QString &typed)
{
    Check c;
    switch (classify(stored)) {
    case StoredKind::Hash: {
        if (!sodiumReady())
            return c;
        const QByteArray s = stored.toLatin1();
        const QByteArray pw = typed.toUtf8();
        c.ok = crypto_pwhash_str_verify(s.constData(), pw.constData(), quint64(pw.size())) == 0;
        // Also set for a correct password whose hash was made with cost limits other than these.
        c.needsRehash = c.ok && crypto_pwhash_str_needs_rehash(s.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
        return c;
    }
    case StoredKind::Scrambled: {
        const QByteArray s = stored.toUtf8();
        const std::string plain = wordmangle::unscramble(std::string_view(s.constData(), size_t(s.size())));
        const QByteArray bytes(plain.data(), qsizetype(plain.size()));
        // The bytes depend on the encoding: a common Chinese character takes two in GBK and three
        // in UTF-8.
        c.ok = bytes == gbk::encode(typed) || bytes == typed.toUtf8();
        c.needsRehash = c.ok;
        return c;
    }
    case StoredKind::Plain:
        c.ok = stored == typed;
        c.needsRehash = c.ok;
        return c;
    }
    return c;
}

Change checkChange(const QString &stored, const QString &oldPassword, const QString &newPassword,
                   const QString &confirmation)
{
    // The first failure wins, so a wrong old password hides any problem with the new one.
    if (!verify(stored, oldPassword).ok)
        return Change::WrongOld;
    if (newPassword.isEmpty())
        return Change::EmptyNew;
    if (newPassword != confirmation)
        return Change::Mismatch;
    return Change::Ok;
}

} // namespace zq::passwords
