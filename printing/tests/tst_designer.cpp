/*
 * Drives the designer through its widgets, looked up by object name, and through its public calls,
 * then checks the template model behind it. The first test is one long session in which each step
 * relies on the bands and the selection left by the one before. The second starts from a file that
 * does not exist. Files go to temporary folders that vanish with the test.
 */
#include "ReportDesigner.h"
#include "ReportPreview.h"
#include "ZqTest.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace zq::printing;

// Qt Test runs each private slot as a test; they share no fields, and each builds its own
// designer.
class TestDesigner : public QObject
{
    Q_OBJECT

private slots:
    void designSaveAndPrint();
    void missingFileStartsEmpty();
};

void TestDesigner::designSaveAndPrint()
{
    ReportDesigner d;
    d.resize(1400, 800);
    d.show();
    // The simulated mouse clicks and item positions below need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.setVariables({{QStringLiteral("CompanyName"), QStringLiteral("好再来酒楼")}});
    DataSet sample({QStringLiteral("C_Name"), QStringLiteral("Total")});
    sample.addRow({QStringLiteral("宫保鸡丁"), QStringLiteral("38.0000")});
    sample.addRow({QStringLiteral("酸梅汤"), QStringLiteral("9.5000")});
    // Must come before the master band is added, which is expected to pick up this data set.
    d.setDataSet(QStringLiteral("RMDS1"), sample);

    auto *lst = d.findChild<QListWidget *>(QStringLiteral("lstNames"));
    QVERIFY(lst);
    QVERIFY(!lst->findItems(QStringLiteral("[RMDS1.\"C_Name\"]"), Qt::MatchExactly).isEmpty());

    // A title band with a text that gets the company name by double-click.
    auto *cboBand = d.findChild<QComboBox *>(QStringLiteral("cboBandType"));
    // Looks the entry up by its enum value, so the order of the list does not matter.
    cboBand->setCurrentIndex(cboBand->findData(int(BandType::Title)));
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnAddBand")), Qt::LeftButton);
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnAddText")), Qt::LeftButton);
    // A new band and a new object become the selection, which the text editor then works on.
    QCOMPARE(d.selectedBand(), 0);
    QCOMPARE(d.selectedObject(), 0);
    auto *edt = d.findChild<QPlainTextEdit *>(QStringLiteral("edtText"));
    edt->setPlainText(QStringLiteral("店名:"));
    QListWidgetItem *company = lst->findItems(QStringLiteral("[CompanyName]"), Qt::MatchExactly).first();
    const QRect r = lst->visualItemRect(company);
    // The click goes to a viewport position, so a row scrolled out of view would not receive it.
    QVERIFY2(lst->viewport()->rect().contains(r.center()), "name not visible");
    // The item view accepts a double click on an item that was pressed before, hence the single
    // click first.
    QTest::mouseClick(lst->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(lst->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(d.report().reportTemplate().bands[0].objects[0].text, QStringLiteral("店名:[CompanyName]"));

    // A master band over RMDS1 with a field dropped into it.
    cboBand->setCurrentIndex(cboBand->findData(int(BandType::MasterData)));
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnAddBand")), Qt::LeftButton);
    QCOMPARE(d.report().reportTemplate().bands.size(), 2);
    // The test chooses no data set, so the name must come from the designer.
    QCOMPARE(d.report().reportTemplate().bands[1].dataSet, QStringLiteral("RMDS1"));
    // The point lies 1 below the top of band 1, so the field must land there and move the
    // selection away from the title.
    d.insertName(QStringLiteral("[RMDS1.\"C_Name\"]"), QPointF(5, d.bandTop(1) + 1));
    QCOMPARE(d.selectedBand(), 1);
    QCOMPARE(d.report().reportTemplate().bands[1].objects.size(), 1);
    // The target is relative to the band: the object's corner must read exactly (20, 1), wherever
    // the band sits on the page.
    d.moveSelectedTo(QPointF(20, 1));
    QCOMPARE(d.report().reportTemplate().bands[1].objects[0].rect.topLeft(), QPointF(20, 1));
    auto *spnW = d.findChild<QDoubleSpinBox *>(QStringLiteral("spnW"));
    spnW->setValue(55);
    QCOMPARE(d.report().reportTemplate().bands[1].objects[0].rect.width(), 55.0);

    // Page set-up: an 80 mm roll.
    auto *cboPage = d.findChild<QComboBox *>(QStringLiteral("cboPage"));
    // Picked by position, so reordering the page list breaks this step.
    cboPage->setCurrentIndex(2);
    QVERIFY(d.report().reportTemplate().page.isRoll());
    QCOMPARE(d.report().reportTemplate().page.width, 80.0);

    // The live preview shows the sample data.
    auto *preview = d.findChild<ReportPreview *>(QStringLiteral("preview"));
    // Retries while events are processed, since the preview may catch up after the edits.
    QTRY_COMPARE(preview->pageCount(), 1);
    d.refreshPreview();
    // A separate report with the same template and data checks the output independently of the
    // designer. The title prints once and the field once per row, giving three lines; Total has no
    // object and does not appear.
    Report check;
    check.setReportTemplate(d.report().reportTemplate());
    check.setVariable(QStringLiteral("CompanyName"), QStringLiteral("好再来酒楼"));
    check.setDataSet(QStringLiteral("RMDS1"), sample);
    QVERIFY(check.prepare());
    QCOMPARE(check.pages().first().text(), QStringLiteral("店名:好再来酒楼\n宫保鸡丁\n酸梅汤"));

    // Delete the field, then save and load back.
    d.deleteSelected();
    // An object was selected, so its band must survive the deletion.
    QCOMPARE(d.report().reportTemplate().bands.size(), 2);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("PosClass.rmf"));
    QVERIFY(d.save(file));
    // Emptying the template makes the second save differ from the first. Loading 0 bands instead
    // of 2 proves that the button overwrote the same file without a new name.
    d.report().reportTemplate().bands.clear();
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton); // same file
    ReportDesigner back;
    QVERIFY(back.load(file));
    QCOMPARE(back.report().reportTemplate().bands.size(), 0);
}

void TestDesigner::missingFileStartsEmpty()
{
    ReportDesigner d;
    QTemporaryDir dir;
    // A failed load must name the file in the error and leave an empty template that can still be
    // edited.
    QVERIFY(!d.load(dir.filePath(QStringLiteral("CZPrint.rmf"))));
    QVERIFY(d.errorString().contains(QStringLiteral("CZPrint.rmf")));
    QVERIFY(d.report().reportTemplate().isEmpty());
    // Designing a missing template: adding a text starts a title band.
    d.addObject(ObjectKind::Text);
    QCOMPARE(d.report().reportTemplate().bands.size(), 1);
    QCOMPARE(d.report().reportTemplate().bands[0].type, BandType::Title);
    // Saving creates the file that could not be loaded; a plain report then reads it back with its
    // one object.
    QVERIFY(d.save(dir.filePath(QStringLiteral("CZPrint.rmf"))));
    Report r;
    QVERIFY(r.load(dir.filePath(QStringLiteral("CZPrint.rmf"))));
    QCOMPARE(r.reportTemplate().bands[0].objects.size(), 1);
}

ZQ_TEST_MAIN(TestDesigner)
#include "tst_designer.moc"
