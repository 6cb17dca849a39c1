// The branding row of the station file tmp/Temp.db.
#include "Branding.h"
#include "DatabaseOpener.h"
#include "Db.h"
#include "ZqTest.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

using namespace zq;
using namespace zq::core;

class TestBranding : public QObject {
    Q_OBJECT

    static bool openStation(Db &db, const QTemporaryDir &dir)
    {
        QString error;
        // The path lies in the test's own temporary directory, so no test sees the file of
        // another. The error is printed here, and the returned false stops the caller at its
        // QVERIFY.
        const bool ok = DatabaseOpener::openStationFile(db, dir.filePath(QStringLiteral("tmp/Temp.db")),
                                                        QStringLiteral("local/temp.sql"), QStringLiteral("DBOEM"),
                                                        &error);
        if (!ok)
            qWarning() << error;
        return ok;
    }

private slots:
    // Every field from its own column, the version exactly as stored.
    void fieldsFromTheirColumns()
    {
        // Declared before db, so db is destroyed first and the directory is removed after it.
        QTemporaryDir dir;
        Db db;
        QVERIFY(openStation(db, dir));
        QImage img(4, 3, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        QVERIFY(buf.open(QIODevice::WriteOnly));
        QVERIFY(img.save(&buf, "PNG"));
        // Without a WHERE this fills the row that a fresh file already holds; with no row it would
        // succeed and change nothing.
        QVERIFY(db.exec("UPDATE DBOEM SET Title = ?, Version = ?, Company = ?, About = ?, AboutImg = ?, Http = ?",
                        {"标题", "7.25", "公司", "关于本系统", png, "https://example.org/"}));
        const auto b = Branding::load(db);
        QVERIFY(b);
        QCOMPARE(b->title, QStringLiteral("标题"));
        QCOMPARE(b->version.toPlainString(), QStringLiteral("7.25"));
        QCOMPARE(b->company, QStringLiteral("公司"));
        QCOMPARE(b->about, QStringLiteral("关于本系统"));
        QCOMPARE(b->aboutImg, png);
        QCOMPARE(b->http, QStringLiteral("https://example.org/"));
    }

    void nothingWithoutRowOrConnection()
    {
        // Never opened, so load has to cope with a missing connection and return nothing.
        Db closed;
        QVERIFY(!Branding::load(closed));
        QTemporaryDir dir;
        Db db;
        QVERIFY(openStation(db, dir));
        const auto fresh = Branding::load(db);
        QVERIFY(fresh);
        QVERIFY(fresh->aboutImg.isEmpty());   // no picture in the fresh file
        QVERIFY(db.exec("DELETE FROM DBOEM"));
        // The connection is still open here, so the empty result comes from the missing row alone.
        QVERIFY(!Branding::load(db));
    }
};

ZQ_TEST_MAIN(TestBranding)
#include "tst_branding.moc"
