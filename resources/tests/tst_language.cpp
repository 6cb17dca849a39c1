// Every message number a program can show has a short Chinese text in the
// shipped language.ini. The numbers are collected from the sources themselves:
// a string literal of four or five digits in code (not in a comment) is a message
// number, whichever routine carries it to the message dialog.
#include "EventLog.h"
#include "IniFile.h"
#include "Messages.h"
#include "OpenTable.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

using namespace zq;
using namespace zq::core;

namespace {

const QString kShipped = QStringLiteral(ZQ_SOURCE_DIR "/resources/language.ini");

struct Literal {
    QString number;
    int line = 0;
};

// The four- and five-digit string literals of C++ source text, outside comments,
// character literals and raw strings.
QList<Literal> numberLiterals(const QString &src)
{
    static const QRegularExpression number(QStringLiteral("^[0-9]{4,5}$"));
    QList<Literal> out;
    int line = 1;
    const qsizetype n = src.size();
    auto at = [&](qsizetype i) { return i < n ? src.at(i) : QChar(); };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = src.at(i);
        if (c == u'\n') {
            ++line;
        } else if (c == u'/' && at(i + 1) == u'/') {
            while (i < n && src.at(i) != u'\n')
                ++i;
            --i;
        } else if (c == u'/' && at(i + 1) == u'*') {
            i += 2;
            while (i < n && !(src.at(i) == u'*' && at(i + 1) == u'/')) {
                if (src.at(i) == u'\n')
                    ++line;
                ++i;
            }
            ++i;
        } else if (c == u'"' && i > 0 && src.at(i - 1) == u'R') {
            // R"delim( ... )delim"
            const qsizetype open = src.indexOf(u'(', i);
            const QString close = u')' + src.mid(i + 1, open - i - 1) + u'"';
            const qsizetype end = open < 0 ? -1 : src.indexOf(close, open);
            const qsizetype stop = end < 0 ? n : end + close.size();
            line += int(src.mid(i, stop - i).count(u'\n'));
            i = stop - 1;
        } else if (c == u'"') {
            QString text;
            ++i;
            while (i < n && src.at(i) != u'"' && src.at(i) != u'\n') {
                if (src.at(i) == u'\\')
                    text += src.at(i++);
                if (i < n)
                    text += src.at(i++);
            }
            if (number.match(text).hasMatch())
                out.append({text, line});
        } else if (c == u'\'' && !(i > 0 && src.at(i - 1).isLetterOrNumber())) {
            // A character literal; a quote after a digit is a digit separator.
            ++i;
            while (i < n && src.at(i) != u'\'' && src.at(i) != u'\n')
                i += src.at(i) == u'\\' ? 2 : 1;
        }
    }
    return out;
}

// Every program source: .cpp and .h files of the source tree, leaving out tests,
// test helpers, benchmarks and build trees.
QStringList programSources()
{
    QStringList out;
    const QString root = QDir::cleanPath(QStringLiteral(ZQ_SOURCE_DIR));
    const QSet<QString> skipped{QStringLiteral("tests"), QStringLiteral("testsupport"), QStringLiteral("bench")};
    QStringList dirs{root};
    while (!dirs.isEmpty()) {
        const QDir dir(dirs.takeFirst());
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            continue;
        for (const QFileInfo &fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!fi.fileName().startsWith(u'.') && !skipped.contains(fi.fileName()))
                dirs << fi.filePath();
        }
        for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files))
            out << fi.filePath();
    }
    return out;
}

// number -> "file:line" of each use.
QMap<QString, QStringList> messageNumbersInSources()
{
    QMap<QString, QStringList> uses;
    const QString root = QDir::cleanPath(QStringLiteral(ZQ_SOURCE_DIR)) + u'/';
    for (const QString &path : programSources()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const Literal &l : numberLiterals(QString::fromUtf8(f.readAll())))
            uses[l.number] << QStringLiteral("%1:%2").arg(QString(path).remove(root)).arg(l.line);
    }
    return uses;
}

// A text the user can read: Chinese, and no English word in it.
bool isChineseText(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    // Short capitals such as "IC" or "PDF" are part of Chinese usage; words are not.
    static const QRegularExpression word(QStringLiteral("[a-z]{2,}|[A-Za-z]{4,}"));
    return han.match(text).hasMatch() && !word.match(text).hasMatch();
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    // What the collector takes for a message number, and what it leaves alone.
    void collector_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("numbered call") << "showNumberedMessage(QStringLiteral(\"1064\"), false);"
                                       << QStringList{"1064"};
        QTest::newRow("constant") << "const QString kMsg = QStringLiteral(\"1156\");" << QStringList{"1156"};
        QTest::newRow("five digits") << "log(\"89001\");" << QStringList{"89001"};
        QTest::newRow("leading zeros") << "show(\"0011\");" << QStringList{"0011"};
        QTest::newRow("line comment") << "// shows \"1064\"\nx();" << QStringList{};
        QTest::newRow("block comment") << "/* \"1064\"\n \"1065\" */ y(\"1066\");" << QStringList{"1066"};
        QTest::newRow("three or six digits") << "a(\"999\"); b(\"123456\");" << QStringList{};
        QTest::newRow("inside a longer text") << "a(\"1064 \"); b(\"x1064\");" << QStringList{};
        QTest::newRow("escaped quote") << "a(\"say \\\"1064\\\"\"); b(\"1065\");" << QStringList{"1065"};
        QTest::newRow("quote character") << "if (c == '\"') f(\"1066\");" << QStringList{"1066"};
        QTest::newRow("digit separator") << "int k = 1'000; f(\"1067\");" << QStringList{"1067"};
        QTest::newRow("raw string") << "q(R\"(\"1064\")\"); f(\"1068\");" << QStringList{"1068"};
    }
    void collector()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, numbers);
        QStringList found;
        for (const Literal &l : numberLiterals(source))
            found << l.number;
        QCOMPARE(found, numbers);
    }

    // The heart of it: a number found anywhere in the programs has its text, and
    // looking it up leaves the shipped file as it is (a missing key would be
    // written back with itself as its text).
    void everyNumberHasAChineseText()
    {
        const QMap<QString, QStringList> uses = messageNumbersInSources();
        // The scan really reads the sources: a few numbers every build has.
        for (const char *known : {"1029", "1064", "1030", "89001"})
            QVERIFY2(uses.contains(QLatin1String(known)), known);

        zqtest::TestAppDir dir;
        QFile shipped(kShipped);
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        const QByteArray content = shipped.readAll();
        dir.writeFile(QStringLiteral("language.ini"), content);

        QStringList problems;
        for (auto it = uses.cbegin(); it != uses.cend(); ++it) {
            const QString text = Messages::getLanguageText(QStringLiteral("china"), it.key());
            if (text == it.key())
                problems << QStringLiteral("%1 has no text (used at %2)").arg(it.key(), it.value().join(u' '));
            else if (!isChineseText(text))
                problems << QStringLiteral("%1 is not a Chinese text: %2").arg(it.key(), text);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("add these to resources/language.ini [china]:\n")
                                                + problems.join(u'\n')));
        QCOMPARE(dir.readFile(QStringLiteral("language.ini")), content);
    }

    // The event-log kinds are looked up by computed keys ("100" to "111").
    void eventKindsHaveTexts()
    {
        zqtest::TestAppDir dir;
        QFile shipped(kShipped);
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        dir.writeFile(QStringLiteral("language.ini"), shipped.readAll());
        for (int kind = -1; kind <= 10; ++kind) {
            const QString text = EventLog::KindText(kind);
            QVERIFY2(isChineseText(text), qPrintable(QStringLiteral("kind %1: %2").arg(kind).arg(text)));
        }
    }

    // The shipped file itself: one section, each key once, every text Chinese.
    void shippedFileIsClean()
    {
        QFile f(kShipped);
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList keys;
        QString section;
        int line = 0;
        while (!f.atEnd()) {
            ++line;
            const QString l = QString::fromUtf8(f.readLine()).trimmed();
            if (l.isEmpty() || l.startsWith(u';'))
                continue;
            if (l.startsWith(u'[')) {
                section = l;
                continue;
            }
            QCOMPARE(section, QStringLiteral("[china]"));
            const qsizetype eq = l.indexOf(u'=');
            QVERIFY2(eq > 0, qPrintable(QStringLiteral("line %1").arg(line)));
            const QString key = l.left(eq);
            QVERIFY2(!keys.contains(key), qPrintable(QStringLiteral("%1 twice").arg(key)));
            keys << key;
            QVERIFY2(isChineseText(l.mid(eq + 1)), qPrintable(l));
        }
        QVERIFY(!keys.isEmpty());
    }

    // Each refusal of the table opening says what happened: no two outcomes share
    // a number, so a table another station took is not reported as a failed save.
    void openingOutcomesHaveTheirOwnNumbers()
    {
        using O = dinein::OpenTableResult::Outcome;
        zq::IniFile ini(kShipped);
        QVERIFY(ini.load());
        QMap<QString, O> seen;
        for (O o : {O::TableNotFound, O::CardUsed, O::TableTaken, O::BillNotFound, O::Failed}) {
            dinein::OpenTableResult r;
            r.outcome = o;
            const QString id = r.messageId();
            QVERIFY(!id.isEmpty());
            QVERIFY2(!seen.contains(id), qPrintable(id));
            seen.insert(id, o);
            QVERIFY2(isChineseText(ini.value(QStringLiteral("china"), id)), qPrintable(id));
        }
        // "1030" keeps its meaning: the save failed.
        QVERIFY(seen.contains(QStringLiteral("1030")) && seen.value(QStringLiteral("1030")) == O::Failed);
        for (O o : {O::Opened, O::Updated}) {
            dinein::OpenTableResult r;
            r.outcome = o;
            QVERIFY(r.messageId().isEmpty());
        }
    }
};

ZQ_TEST_MAIN(TestLanguage)
#include "tst_language.moc"
