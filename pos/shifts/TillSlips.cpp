/*
 * Fills a slip template with text and prints, previews or designs it. The text travels in the
 * report variable PrintContent, both in Run and in the designer. Prepare belongs before
 * openDesigner, because the designer gives up on a file it cannot load. Run does not create a
 * missing template either, so a caller that wants one made calls Prepare first.
 */
#include "TillSlips.h"

#include "Options.h"
#include "PrintHelpers.h"
#include "Report.h"
#include "ReportDesigner.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>
#include <QWidget>

namespace zq::pos {

using zq::core::PrintHelpers;
using zq::core::PrintOutput;
using zq::printing::Report;

namespace {

void showDesigner(QWidget *parent, const QString &file, const QString &content)
{
    auto *designer = new zq::printing::ReportDesigner(parent);
    designer->setObjectName(QStringLiteral("SlipDesigner"));
    designer->setWindowFlag(Qt::Window);
    // The window is not modal and outlives this function, so it frees itself when closed. A failed
    // load deletes it directly, as it was never shown.
    designer->setAttribute(Qt::WA_DeleteOnClose);
    designer->setWindowTitle(QStringLiteral("设计小票 ") + QFileInfo(file).fileName());
    if (!designer->load(file)) {
        delete designer;
        return;
    }
    designer->setVariables({{QStringLiteral("PrintContent"), content}});
    designer->show();
}

} // namespace

std::function<void(QWidget *, const QString &, const QString &)> TillSlips::openDesigner = showDesigner;

bool TillSlips::Run(const QString &file, const QString &content, const QString &title, Output output,
                    const zq::core::Options *options, QWidget *parent, QString *message)
{
    auto fail = [message](const QString &text) {
        if (message)
            *message = text;
        return false;
    };
    if (!QFileInfo::exists(file))
        return fail(QStringLiteral("找不到小票模板%1，小票没有打印。").arg(QDir::toNativeSeparators(file)));
    Report report;
    if (!report.load(file)) {
        zq::core::logDetail(report);
        return fail(report.userMessage());
    }
    if (options) {
        const QVariantMap company = PrintHelpers::reportVariables(*options);
        for (auto it = company.cbegin(); it != company.cend(); ++it)
            report.setVariable(it.key(), it.value());
    }
    // Set after the company variables, so the slip text wins if one of them has the same name.
    report.setVariable(QStringLiteral("PrintContent"), content);
    if (output == Output::Preview) {
        // Opening the preview counts as success; only direct printing has a result to check.
        PrintOutput::current().preview(report, title, parent);
        return true;
    }
    if (!PrintOutput::current().print(report, title))
        return fail(zq::core::printFailure(report));
    return true;
}

bool TillSlips::Prepare(const QString &file, QString *message)
{
    Report report;
    // A file that exists but does not load returns before the save, so it is not overwritten. For
    // a missing file the untouched report is saved.
    if (QFileInfo::exists(file) && !report.load(file)) {
        zq::core::logDetail(report);
        if (message)
            *message = report.userMessage();
        return false;
    }
    if (!report.save(file)) {
        zq::core::logDetail(report);
        if (message)
            *message = report.userMessage();
        return false;
    }
    return true;
}

} // namespace zq::pos
