// Loaded into a real program with LD_PRELOAD by the tests that start programs:
// once the program has put up its first windows, writes the texts of every
// button on the screen, of a message box's and a file dialog's standard
// buttons, and a long date as the program would show them, to the file named
// by ZQ_PROBE_OUT, then ends the program. Nothing in the programs knows of it.
#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {

void addButtons(QStringList &lines, const QString &where, const QWidget *root)
{
    for (const QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(root) && !b->text().isEmpty())
            lines << where + QLatin1Char('\t') + b->text();
}

void probe()
{
    QStringList lines;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            addButtons(lines, QStringLiteral("window:") + QString::fromLatin1(w->metaObject()->className()), w);

    QMessageBox box(QMessageBox::Question, QString(), QString(),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No | QMessageBox::Close);
    addButtons(lines, QStringLiteral("messagebox"), &box);

    // A desktop's native dialog would speak the desktop's language.
    lines << QStringLiteral("native-dialogs\t%1").arg(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs) ? 0 : 1);
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog, true);
    addButtons(lines, QStringLiteral("filedialog"), &files);

    lines << QStringLiteral("date\t") + QLocale().toString(QDate(2026, 3, 5), QLocale::LongFormat);

    QFile out(qEnvironmentVariable("ZQ_PROBE_OUT"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    out.close();
    // Modal loops and tray windows would keep the program alive.
    std::_Exit(0);
}

void schedule()
{
    bool ok = false;
    int after = qEnvironmentVariableIntValue("ZQ_PROBE_AFTER_MS", &ok);
    if (!ok)
        after = 1500;
    QTimer::singleShot(after, qApp, &probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(schedule)
