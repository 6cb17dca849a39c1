/*
 * Chooses where messages go and supplies a plain fallback that prints them to the error output.
 * current() is asked at each use, so a later install() or setDefault() takes effect at once for
 * callers that do not keep the reference.
 */
#include "Messenger.h"
#include "Messages.h"

#include <cstdio>

namespace zq::core {

namespace {

Messenger *s_installed = nullptr;
Messenger *s_default = nullptr;

// A program without a window (benchmarks, tools) still says what went wrong.
class StderrMessenger : public Messenger {
public:
    void error(const QString &text, const QString &) override { print(text); }
    void info(const QString &text, const QString &) override { print(text); }
    bool confirm(const QString &text, const QString &) override
    {
        print(text);
        return false;
    }

private:
    static void print(const QString &text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }
};

} // namespace

bool Messenger::numbered(const QString &id, bool withConfirm, QWidget *)
{
    const QString text = Messages::getLanguageText(QStringLiteral("china"), id);
    if (withConfirm)
        return confirm(text, QStringLiteral("提示"));
    // Information has no answer, so false here does not mean that the user refused.
    info(text, QStringLiteral("提示"));
    return false;
}

Messenger &Messenger::current()
{
    static StderrMessenger plain;
    if (s_installed)
        return *s_installed;
    return s_default ? *s_default : plain;
}

// Only the pointer is kept, so m must outlive its use or be replaced before it is destroyed.
void Messenger::install(Messenger *m)
{
    s_installed = m;
}

void Messenger::setDefault(Messenger *m)
{
    s_default = m;
}

} // namespace zq::core
