#pragma once
/*
 * Wordmangle: the password scrambler shared by every program of the suite.
 *
 * A scrambled text is upper-case hex: the seed pair, then one pair per password
 * byte (a password of n bytes gives 2 + 2n characters). The library works on
 * bytes only; callers hand it GBK bytes.
 *
 * The key (eight lower-case ASCII letters and four digits) is read once per
 * process from <AppPath>/wordmangle.ini, section [Wordmangle], key Key=; <AppPath>
 * is $ZQ_APPDIR when set, else the folder of this library file. A missing file or
 * a key of the wrong form gives the built-in default. Every program that shares a
 * database must see the same key.
 */

#define WORDMANGLE_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Both return a zero-terminated text in a per-thread buffer owned by the library,
 * valid until the next call of either function on the same thread. Copy it at once. */
WORDMANGLE_API const char *UncrypKeydll(const char *scrambled);
WORDMANGLE_API const char *EncrypKeydll(const char *password);

#ifdef __cplusplus
}

#include <string>
#include <string_view>

namespace wordmangle {

inline constexpr std::string_view defaultKey = "tallydes2026";

// Scrambles bytes with key, seed 0..255 (masked to a byte).
WORDMANGLE_API std::string scramble(std::string_view bytes, std::string_view key, int seed);
// Scrambles with the current key and a random seed (what EncrypKeydll does).
WORDMANGLE_API std::string scramble(std::string_view bytes);

// Unscrambles text with key. A text that is empty or whose first pair is not hex
// comes back unchanged; up to two characters give an empty result. Reading stops
// at the first later pair that is not hex, so the result is shorter than the
// length rule expects and callers treat the text as plain.
WORDMANGLE_API std::string unscramble(std::string_view text, std::string_view key);
WORDMANGLE_API std::string unscramble(std::string_view text);

// True when text unscrambles (current key) to exactly (L - 2) / 2 bytes, L even:
// the rule by which callers tell stored scrambled texts from plain ones.
WORDMANGLE_API bool looksScrambled(std::string_view text);

// The key in use by this process (read once, see above).
WORDMANGLE_API std::string currentKey();
// Reads the key from an ini file; the default when missing or malformed.
WORDMANGLE_API std::string keyFromIni(const std::string &iniPath);
// Twelve characters: eight of a-z, then four of 0-9.
WORDMANGLE_API bool isValidKey(std::string_view key);

} // namespace wordmangle
#endif
