// Every program, started for real offscreen on a fresh program folder, speaks
// Chinese on its buttons and in Qt's own dialogs and dates: a probe preloaded into
// the process reads what the program shows once its first windows are up.
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QStringList kPrograms = {QStringLiteral("Tallydesk"), QStringLiteral("Snaptill"),  QStringLiteral("Galleyjet"),
                               QStringLiteral("Cookboard"), QStringLiteral("Vaultkeep"), QStringLiteral("Ledgerlens"),
                               QStringLiteral("Picferry")};

// A program folder as an installation has it after the first start: the built
// files and both databases made from their templates.
void fillProgramFolder(zqtest::TestAppDir &dir)
{
    const QDir build(zqtest::TestAppDir::buildAppDir());
    for (const QFileInfo &fi : build.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (kPrograms.contains(fi.fileName()) || fi.fileName() == QLatin1String("Data"))
            continue;
        QVERIFY2(dir.copyFromBuild(fi.fileName()), qPrintable(fi.fileName()));
    }
    QDir().mkpath(dir.file(QStringLiteral("Data")));
    QVERIFY(QFile::copy(dir.file(QStringLiteral("Template/Template")), dir.file(QStringLiteral("Data/VaskDB101"))));
    QVERIFY(QFile::copy(dir.file(QStringLiteral("Template/Sample")), dir.file(QStringLiteral("Data/VaskDBSample"))));
}

// A button text in English: Latin words and not one Chinese character.
bool english(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    return !han.match(plain).hasMatch() && word.match(plain).hasMatch();
}

} // namespace

class TestStartedPrograms : public QObject {
    Q_OBJECT

private slots:
    void speaksChinese_data()
    {
        QTest::addColumn<QString>("program");
        for (const QString &p : kPrograms)
            QTest::newRow(qPrintable(p)) << p;
    }

    void speaksChinese()
    {
        QFETCH(QString, program);
        zqtest::TestAppDir dir;
        fillProgramFolder(dir);
        QTemporaryDir temp;   // single-instance locks and sockets of this run only
        const QString out = temp.filePath(QStringLiteral("probe.txt"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZQ_APPDIR"), dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZQ_BUTTONPROBE));
        env.insert(QStringLiteral("ZQ_PROBE_OUT"), out);
        env.remove(QStringLiteral("LANG"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));   // a machine set to English
        QProcess proc;
        proc.setProcessEnvironment(env);
        proc.setWorkingDirectory(dir.path());
        proc.start(zqtest::TestAppDir::buildAppDir() + QLatin1Char('/') + program, {});
        QVERIFY2(proc.waitForStarted(), qPrintable(proc.errorString()));
        if (!proc.waitForFinished(20000)) {
            proc.kill();
            proc.waitForFinished();
            QFAIL("the program did not reach the probe");
        }
        QFile f(out);
        QVERIFY2(f.open(QIODevice::ReadOnly),
                 qPrintable(QStringLiteral("no probe output; the program said: ") + QString::fromUtf8(proc.readAllStandardError())));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

        bool sawMessageBox = false, sawFileDialog = false, sawDate = false;
        for (const QString &line : lines) {
            const QString where = line.section(QLatin1Char('\t'), 0, 0);
            const QString text = line.section(QLatin1Char('\t'), 1);
            if (where == QLatin1String("native-dialogs")) {
                QVERIFY2(text == QLatin1String("0"), "native file dialogs follow the desktop's language");
            } else if (where == QLatin1String("date")) {
                sawDate = true;
                QVERIFY2(text.contains(QStringLiteral("年")) && text.contains(QStringLiteral("月")), qPrintable(text));
            } else {
                sawMessageBox |= where == QLatin1String("messagebox");
                sawFileDialog |= where == QLatin1String("filedialog");
                QVERIFY2(!english(text), qPrintable(where + QStringLiteral(": ") + text));
            }
        }
        QVERIFY(sawMessageBox && sawFileDialog && sawDate);
    }
};

ZQ_TEST_MAIN(TestStartedPrograms)
#include "tst_startedprograms.moc"
