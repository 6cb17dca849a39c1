#pragma once
#include <QString>

namespace zq::printing {
class Report;
}

namespace zq::kitchenprint {

// The ticket templates live in the program folder, where the designer changes
// them. The defaults shipped with the program are also built in, so a template
// missing from the folder never stops a ticket, the preview or the designer.
class KitchenTemplates {
public:
    // True when the program carries a default for that file name.
    static bool hasDefault(const QString &file);
    // Loads the folder's template, else the built-in default. False with a
    // Chinese *error (and the library's text in *detail) when neither works.
    static bool load(printing::Report &report, const QString &file, QString *error, QString *detail = nullptr);
    // Makes sure the folder holds the file the designer opens: written from the
    // default when it is missing (a name without a default stays missing: the
    // designer starts an empty template that saving creates).
    static void forDesign(const QString &file);
};

} // namespace zq::kitchenprint
