/*
 * Turns a password into hex text and back with a keyed running sum, and exports both directions as
 * C functions. The text begins with a seed byte in two hex digits; after that each password byte
 * takes two more, and each step needs the output byte before it, so scramble and unscramble must
 * walk key and text in step. The key comes from an ini file beside the module or falls back to the
 * default, and is read once per process. Text that does not begin with hex digits passes through
 * unscramble unchanged.
 */
#include "Wordmangle.h"

#include <dlfcn.h>
#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

namespace wordmangle {

namespace {

constexpr size_t keyLength = 12;
constexpr char hexDigits[] = "0123456789ABCDEF";

int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

// Reads one or two hex digits; -1 when any of them is not a hex digit.
int readHex(std::string_view digits)
{
    int value = 0;
    for (char ch : digits) {
        const int v = hexValue(ch);
        if (v < 0)
            return -1;
        value = value * 16 + v;
    }
    return value;
}

void appendHex(std::string &out, unsigned value)
{
    out += hexDigits[(value >> 4) & 0xF];
    out += hexDigits[value & 0xF];
}

// The key position runs 1..12 and wraps back to 1 before the thirteenth byte.
unsigned char keyByte(std::string_view key, size_t &pos)
{
    // pos counts from 1 and starts at 0 in the callers, so the first call gives key[0]. A key
    // shorter than twelve characters yields 0 for the absent places, which leaves the exclusive or
    // without effect there.
    pos = pos < keyLength ? pos + 1 : 1;
    return pos <= key.size() ? static_cast<unsigned char>(key[pos - 1]) : 0;
}

// A uniform byte from the kernel: the clock is no seed for a value that
// scrambled texts show in the clear.
int randomSeed()
{
    unsigned char b = 0;
    for (;;) {
        // An interrupted call is tried again; a different error leaves the loop for the standard
        // library's generator, and the clock serves when that throws.
        const ssize_t n = getrandom(&b, 1, 0);
        if (n == 1)
            return b;
        if (n < 0 && errno != EINTR)
            break;
    }
    try {
        std::random_device rd;
        return static_cast<int>(rd() & 0xFF);
    } catch (...) {
        return static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() & 0xFF);
    }
}

std::string trim(std::string_view s)
{
    const char *ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos)
        return {};
    const size_t e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string appDir()
{
    if (const char *env = std::getenv("ZQ_APPDIR"); env && *env)
        return env;
    Dl_info info{};
    // The address of a function of this module makes dladdr report the file that holds this code,
    // which may be a library rather than the program. A file straight under the root gives "/",
    // not an empty folder.
    if (dladdr(reinterpret_cast<void *>(&currentKey), &info) && info.dli_fname) {
        const std::string file = info.dli_fname;
        const size_t slash = file.rfind('/');
        if (slash != std::string::npos)
            return slash == 0 ? std::string("/") : file.substr(0, slash);
    }
    return ".";
}

} // namespace

bool isValidKey(std::string_view key)
{
    if (key.size() != keyLength)
        return false;
    for (size_t i = 0; i < 8; ++i)
        if (key[i] < 'a' || key[i] > 'z')
            return false;
    for (size_t i = 8; i < keyLength; ++i)
        if (key[i] < '0' || key[i] > '9')
            return false;
    return true;
}

std::string keyFromIni(const std::string &iniPath)
{
    std::ifstream in(iniPath, std::ios::binary);
    if (!in)
        return std::string(defaultKey);
    std::string line;
    bool inSection = false;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        first = false;
        const std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t.front() == '[' && t.back() == ']') {
            inSection = equalsNoCase(trim(std::string_view(t).substr(1, t.size() - 2)), "Wordmangle");
            continue;
        }
        const size_t eq = t.find('=');
        if (!inSection || eq == std::string::npos)
            continue;
        // The first Key of the section decides: a malformed value ends the search with the default
        // key, and later entries are not read.
        if (equalsNoCase(trim(std::string_view(t).substr(0, eq)), "Key")) {
            const std::string value = trim(std::string_view(t).substr(eq + 1));
            return isValidKey(value) ? value : std::string(defaultKey);
        }
    }
    return std::string(defaultKey);
}

std::string currentKey()
{
    // Built on the first call and kept until the process ends, so a later change of the ini file
    // has no effect on a running program.
    static const std::string key = keyFromIni(appDir() + "/wordmangle.ini");
    return key;
}

std::string scramble(std::string_view bytes, std::string_view key, int seed)
{
    // With seed 16, key byte 'a' (97) and the byte 'A' (65): (16 + 65) mod 255 is 81, and 81 xor
    // 97 is 48, so the text is "1030". The 48 is then the a of the next byte.
    unsigned a = static_cast<unsigned>(seed) & 0xFF;
    std::string out;
    out.reserve(2 + 2 * bytes.size());
    appendHex(out, a);
    size_t pos = 0;
    for (char ch : bytes) {
        const unsigned c = static_cast<unsigned char>(ch);
        // Modulus 255 (not 256) on the sum, exclusive or afterwards; a carries on.
        a = ((a + c) % 255) ^ keyByte(key, pos);
        appendHex(out, a);
    }
    return out;
}

std::string scramble(std::string_view bytes)
{
    return scramble(bytes, currentKey(), randomSeed());
}

std::string unscramble(std::string_view text, std::string_view key)
{
    if (text.empty())
        return std::string(text);
    const int first = readHex(text.substr(0, 2));
    if (first < 0)
        return std::string(text);
    if (text.size() <= 2)
        return {};

    std::string out;
    out.reserve(text.size() / 2);
    unsigned prev = static_cast<unsigned>(first);
    size_t pos = 0;
    // p is 0-based here; a text of three characters reads its last character alone,
    // a lone last character of a longer odd text is not read.
    size_t p = 2;
    do {
        const int c = readHex(text.substr(p, 2));
        if (c < 0)
            break;   // not our text: stop short, the length rule then calls it plain
        const unsigned d = static_cast<unsigned>(c) ^ keyByte(key, pos);
        // Undoes the sum modulo 255. For "1030", d is 81 and prev 16, giving 65; with prev 250 and
        // d 60 the sum had wrapped, and 60 + 255 - 250 gives 65 again.
        unsigned b = d > prev ? d - prev : d + 255 - prev;
        // Only seed/previous 255 with a byte 255 lands here as 0: (255 + 255) mod 255
        // is 0. A password byte is never 0, so it was 255.
        if ((b & 0xFF) == 0)
            b = 255;
        out += static_cast<char>(b & 0xFF);
        prev = static_cast<unsigned>(c);
        p += 2;
    } while (p + 1 < text.size());
    return out;
}

std::string unscramble(std::string_view text)
{
    return unscramble(text, currentKey());
}

// A complete decode yields one byte per digit pair after the seed; a non-hex digit stops it early
// and the lengths differ. Two hex digits alone count as scrambled, being the form of an empty
// password.
bool looksScrambled(std::string_view text)
{
    if (text.size() < 2 || readHex(text.substr(0, 2)) < 0)
        return false;
    return unscramble(text).size() == (text.size() - 2) / 2;
}

} // namespace wordmangle

namespace {
// Holds the text behind the returned pointer. There is one per thread: a pointer stays valid until
// the next call of either exported function on the same thread, so a caller must copy the text
// first.
thread_local std::string resultBuffer;

const char *keep(std::string &&s)
{
    resultBuffer = std::move(s);
    return resultBuffer.c_str();
}
} // namespace

extern "C" {

const char *UncrypKeydll(const char *scrambled)
{
    try {
        return keep(wordmangle::unscramble(scrambled ? std::string_view(scrambled) : std::string_view()));
    } catch (...) {
        return keep({});
    }
}

const char *EncrypKeydll(const char *password)
{
    try {
        return keep(wordmangle::scramble(password ? std::string_view(password) : std::string_view()));
    } catch (...) {
        return keep({});
    }
}

} // extern "C"
