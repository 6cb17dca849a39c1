#pragma once
#include <QString>

namespace zq::passwords {

// One password check for the whole suite. New passwords are stored as argon2id
// hashes; older rows hold a scrambled (Wordmangle) or a plain value, accepted
// once and then replaced by a hash.
enum class StoredKind { Hash, Scrambled, Plain };

StoredKind classify(const QString &stored);
// An argon2id hash of password, in libsodium's text form (about 100 characters).
QString hash(const QString &password);

struct Check {
    bool ok = false;
    bool needsRehash = false;   // ok, but the stored value is not a hash
};
// Hash: verified by libsodium. Scrambled (the length rule counted in bytes: a
// stored text of L bytes that unscrambles to exactly (L - 2) / 2 bytes): compared
// with the unscrambled bytes, the typed text taken as GBK or UTF-8. Anything else,
// including texts of one or two characters: compared exactly as stored. An empty
// stored value accepts only an empty password.
Check verify(const QString &stored, const QString &typed);

// What changing a stored password comes to. NotFound and DbError are the
// caller's to give; checkChange answers the rest.
enum class Change { Ok, NotFound, WrongOld, EmptyNew, Mismatch, DbError };
// The old password must match the stored value, the new one must not be empty
// and must be typed twice alike.
Change checkChange(const QString &stored, const QString &oldPassword, const QString &newPassword,
                   const QString &confirmation);

} // namespace zq::passwords
