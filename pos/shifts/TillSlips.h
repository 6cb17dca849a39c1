#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace zq::core {
struct Options;
}

namespace zq::pos {

// The till's fixed slips (PosClass.rmf, PosYYCollect.rmf): a template of the
// program folder whose variable "PrintContent" carries the text.
class TillSlips {
public:
    enum class Output { Print, Preview };
    // Loads the template, sets the company variables and PrintContent, and
    // prints it or shows the preview. False with *message when nothing went out;
    // a missing template is an error only when required is set.
    static bool Run(const QString &file, const QString &content, const QString &title, Output output,
                    const zq::core::Options *options, QWidget *parent, QString *message = nullptr);
    // Loads the template and saves it back (a missing one is made empty), so the
    // designer has a file to work on. False with *message.
    static bool Prepare(const QString &file, QString *message = nullptr);
    // The designer on the template, with content in PrintContent for its preview.
    // Tests replace it.
    static std::function<void(QWidget *parent, const QString &file, const QString &content)> openDesigner;
};

} // namespace zq::pos
