#pragma once
#include <QString>
#include <QTemporaryDir>

namespace zqtest {

// A private program folder (<AppPath>) for one test: a temporary folder that
// ZQ_APPDIR points to while the object lives. copyFromBuild() brings files of the
// built program folder (Template/..., language.ini ...) into it.
class TestAppDir {
public:
    TestAppDir();
    ~TestAppDir();
    TestAppDir(const TestAppDir &) = delete;
    TestAppDir &operator=(const TestAppDir &) = delete;

    QString path() const { return m_dir.path(); }
    QString file(const QString &rel) const;
    // Copies a file or folder (relative to the built program folder) into this one.
    bool copyFromBuild(const QString &rel);
    // Creates an empty marker file (net, sample, noCard ...).
    void touch(const QString &rel);
    void writeFile(const QString &rel, const QByteArray &content);
    QByteArray readFile(const QString &rel) const;

    static QString buildAppDir();   // ZQ_BUILD_APPDIR, set by CTest

private:
    QTemporaryDir m_dir;
    QByteArray m_oldAppDir;
    bool m_hadOld = false;
};

} // namespace zqtest
