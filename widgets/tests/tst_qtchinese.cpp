// The texts Qt itself puts on the screen (standard buttons, dialogs) are Chinese
// once the program loads Qt's translations.
#include "QtChinese.h"
#include "ZqTest.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QRegularExpression>

class TestQtChinese : public QObject {
    Q_OBJECT

private slots:
    void standardButtonsAreChinese()
    {
        QVERIFY(zq::widgets::installQtChinese(*qApp));
        QMessageBox box(QMessageBox::Question, QStringLiteral("信息提示"), QStringLiteral("确定清台吗？"),
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        const QRegularExpression han(QStringLiteral("^\\p{Han}+"));
        for (auto b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No}) {
            const QString text = box.button(b)->text();
            QVERIFY2(han.match(text).hasMatch(), qPrintable(text));
        }
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    }
};

ZQ_TEST_MAIN(TestQtChinese)
#include "tst_qtchinese.moc"
