#pragma once
#include <QString>

namespace zq::core {

// The five stored skins: Qt style sheets <AppPath>/skins/skin1.qss ... skin5.qss,
// read when first used. A stored skin can be replaced for the rest of the run.
class Skins {
public:
    static constexpr int Count = 5;

    // Skin number of the option Skin: 1 to 5, anything else 1.
    static int storedFor(int option);
    // Style sheet of stored skin n (1..5); empty when its file is missing.
    static QString sheet(int n);
    // Applies stored skin n to the application; remembers it as the current one.
    static void apply(int n);
    static int current();
    // Loads a style sheet file into stored skin n; false when it cannot be read.
    static bool loadStored(int n, const QString &file, QString *error = nullptr);
};

} // namespace zq::core
