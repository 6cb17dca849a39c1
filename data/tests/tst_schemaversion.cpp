// The schema's version moves with its files: a change under schema/ without a
// new line in schema/versions.txt fails here, and the failure prints that line.
#include "SchemaFiles.h"
#include "ZqTest.h"

class TestSchemaVersion : public QObject {
    Q_OBJECT
private slots:
    void theRecordedHashIsThatOfTheSchemaFiles()
    {
        QVERIFY(zq::schema::version() > 0);
        const QByteArray now = zq::schema::filesHash();
        QVERIFY2(now == zq::schema::recordedHash(),
                 qPrintable(QStringLiteral("schema/ changed without a new version: append the line \"%1 %2\" to "
                                           "schema/versions.txt")
                                .arg(zq::schema::version() + 1)
                                .arg(QString::fromLatin1(now))));
    }
};

ZQ_TEST_MAIN(TestSchemaVersion)
#include "tst_schemaversion.moc"
