// Printing through the template catalogue: the default template of a tag, the
// grid-report fallback, preview or printer, and the print dialog "打印设置".
#include "DataGrid.h"
#include "FrmPrintDesign.h"
#include "Messenger.h"
#include "Modules.h"
#include "Options.h"
#include "PrintHelpers.h"
#include "RecordingMessenger.h"
#include "Report.h"
#include "ReportDesigner.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace zq;
using namespace zq::core;

namespace {

// Takes the place of the preview window and the printer.
struct RecordingOutput : PrintOutput {
    // Outputs add up here, while the other fields hold just the latest one. A test that expects a
    // single output compares with a one-item list, so a second preview or print makes it fail.
    QStringList events;          // "preview" / "print"
    QString title;
    QString text;                // text of every page
    QStringList dataSets;
    QVariantMap variables;
    // The result that print() hands back. A test sets it to false to play a printer that fails,
    // and init() brings it back to true for the next test.
    bool printOk = true;

    // Both kinds of output pass through here, so a test reads the same fields whichever was
    // chosen. The report belongs to the caller and the tests look at the fields after the print
    // call has returned, which is why everything is copied out at once.
    void record(zq::printing::Report &r, const QString &t)
    {
        title = t;
        // The text below is read from the pages, so the report has to be prepared first. One that
        // arrives prepared is taken as it is.
        if (!r.isPrepared())
            r.prepare();
        // Starts over for every output, so after two of them only the second one's text is left.
        // The line break after each page keeps the end of one page from running into the start of
        // the next.
        text.clear();
        for (const auto &p : r.pages())
            text += p.text() + QLatin1Char('\n');
        dataSets = r.dataSetNames();
        variables = r.variables();
    }
    void preview(zq::printing::Report &r, const QString &t, QWidget *) override
    {
        events << QStringLiteral("preview");
        record(r, t);
    }
    // Records before it returns, so events and text are filled in even when printOk makes the
    // print fail.
    bool print(zq::printing::Report &r, const QString &t) override
    {
        events << QStringLiteral("print");
        record(r, t);
        return printOk;
    }
};

// The data set name must be "RMDS" plus the object name of the detail model in Caller; rename that
// model and the band finds no rows. %TITLE% is filled in by templateWith(), while [CompanyName]
// stays in the file and is replaced when the report runs.
const QByteArray kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <page width="210" height="297" left="10" top="10" right="10" bottom="10"/>
  <band type="title" height="10"><text x="0" y="0" w="180" h="8">%TITLE% [CompanyName]</text></band>
  <band type="masterData" height="7" dataSet="RMDSqryDetail">
    <text x="0" y="0" w="100" h="6">[RMDSqryDetail."C_Name"]</text>
  </band>
</report>
)";

// The title goes into the XML as it is, so it must hold no markup characters. With "每日特价" the
// title band reads "每日特价 [CompanyName]", and it prints as "每日特价 测试酒楼" once that company name is
// set in the options.
QByteArray templateWith(const QByteArray &title)
{
    // QByteArray::replace changes the array in place, so it works on a copy and kTemplate keeps
    // its marker for the next call.
    QByteArray t = kTemplate;
    return t.replace("%TITLE%", title);
}

// A window that prints: a detail grid over a named model, a named master and an
// unnamed scratch model.
struct Caller {
    // The QObject parent of the models and the grid: they are destroyed with the form, so the
    // plain pointers below need no delete. A data set counts as the caller's because it hangs on
    // this form.
    TFrmBase form;
    QStandardItemModel *detail;
    QStandardItemModel *master;
    QStandardItemModel *scratch;
    zq::widgets::DataGrid *grid;

    Caller()
    {
        form.setWindowTitle(QStringLiteral("账单查询"));
        detail = new QStandardItemModel(0, 2, &form);
        // Templates and the designer reach the model by this name: "qryDetail" is offered as the
        // data set "RMDSqryDetail".
        detail->setObjectName(QStringLiteral("qryDetail"));
        // These headers are the field names a template asks for, as in [RMDSqryDetail."C_Name"].
        // They are not what the grid shows as its titles.
        detail->setHorizontalHeaderLabels({QStringLiteral("C_Name"), QStringLiteral("Total")});
        // Two rows, so that a test looking for both names notices a report that stops after the
        // first row.
        for (const auto &[name, total] : {std::pair{"清蒸鲈鱼", "88.50"}, std::pair{"白灼菜心", "18.00"}})
            detail->appendRow({new QStandardItem(QString::fromUtf8(name)), new QStandardItem(QString::fromUtf8(total))});
        master = new QStandardItemModel(1, 1, &form);
        master->setObjectName(QStringLiteral("qryMaster"));
        master->setHorizontalHeaderLabels({QStringLiteral("BNo")});
        master->setItem(0, 0, new QStandardItem(QStringLiteral("B0001")));
        // Gets no object name, and that keeps it out of the reports: the expected data sets are
        // "RMDSqryDetail" and "RMDSqryMaster" and nothing more.
        scratch = new QStandardItemModel(1, 1, &form);
        grid = new zq::widgets::DataGrid(&form);
        grid->setModel(detail);
        // Differs from the model's header "C_Name", which lets a test tell the two kinds of report
        // apart: kTemplate does not contain "品名", so a page that shows it was laid out from the
        // grid.
        grid->setColumnTitle(0, QStringLiteral("品名"));
    }
};

} // namespace

// Tests that need the catalogue make their own TestDb and, where files matter, their own
// TestAppDir, so rows and files are not handed from one test to the next. What they do share is
// the recorders rec, out and shownIds, which stand behind program-wide hooks from initTestCase()
// to cleanupTestCase() and are emptied by init().
class TestPrintHelpers : public QObject {
    Q_OBJECT
    zqtest::RecordingMessenger rec{zqtest::RecordingMessenger::QuestionsAmongMessages};
    RecordingOutput out;
    // Ids of numbered messages, such as "1064", which go through ModuleDispatcher::showMessage.
    // Messages given as text go through the Messenger and end up in rec, so a test of a refusal
    // has to look in the right one.
    QStringList shownIds;
    std::function<bool(const QString &, bool)> keepShow;

    // The condition becomes part of the statement and the values are bound to its question marks
    // in order. COUNT(*) yields a row even when nothing matches, so the result can be dereferenced
    // as long as the statement itself runs.
    static int count(Db &db, const QString &where, const QVariantList &values = {})
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_MPrint WHERE ") + where, values)->toInt();
    }
    // The file name serves as the title too. A failed insert marks the test as failed but returns
    // only from this helper, so the calling test still runs on.
    static void addRow(Db &db, int tag, const QString &file, int isDefault, int isSys = 0)
    {
        QVERIFY2(db.exec("INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys) VALUES (?, ?, ?, ?, ?)",
                         {file, file, tag, isDefault, isSys}),
                 qPrintable(db.lastError()));
    }
    // Runs f once a modal window of that name is up, then closes that window.
    static void whenModal(const QString &name, std::function<void(QWidget *)> f, bool close = true, int tries = 200)
    {
        // Must be called before the step that opens the window: that step blocks in the window's
        // own event loop, and the timer fires inside it. Each try waits 10 ms, so 200 retries
        // after the first give about two seconds. f is copied into the timer because this function
        // has long returned when it runs.
        QTimer::singleShot(10, [name, f, close, tries] {
            QWidget *w = QApplication::activeModalWidget();
            // The name is compared as well, so another modal window that is up first is waited
            // out. When the tries are used up, f runs with whatever is there, possibly null, and
            // callbacks therefore check their argument.
            if ((!w || w->objectName() != name) && tries > 0) {
                whenModal(name, f, close, tries - 1);
                return;
            }
            f(w);
            // reject() ends the dialog's event loop and lets the blocked test go on. A callback
            // that finishes the dialog itself passes close = false.
            if (auto *d = qobject_cast<QDialog *>(w); d && close)
                d->reject();
        });
    }

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        PrintOutput::install(&out);
        // Has to be read before the next statement replaces the handler; cleanupTestCase() puts it
        // back.
        keepShow = ModuleDispatcher::showMessage;
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            shownIds << id;
            return false;
        };
    }
    void cleanupTestCase()
    {
        // The hooks point at members of this object, so they must be taken out while it still
        // exists.
        Messenger::install(nullptr);
        PrintOutput::install(nullptr);
        ModuleDispatcher::showMessage = keepShow;
    }
    void init()
    {
        // Qt Test calls init() before each test function and before each of its data rows, so a
        // data row starts with empty recorders too.
        rec.reset();
        shownIds.clear();
        // Assigned rather than replaced: initTestCase() installed the address of this member, and
        // it has to stay valid.
        out = RecordingOutput();
    }

    // --- the default template --------------------------------------------------

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "9971.rmf" << true;
        QTest::newRow("chinese") << "格式一.rmf" << true;
        // Joined to a folder such as rep/5902, this name would lead to rep/a.rmf, one level above
        // the folder of the tag.
        QTest::newRow("parent") << "../a.rmf" << false;
        // Refused on every platform, also where the backslash is an ordinary character in file
        // names: the same catalogue row may be read on a station where it separates folders.
        QTest::newRow("parent, backslash") << "..\\a.rmf" << false;
        QTest::newRow("sub-folder") << "sub/a.rmf" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        // Holds no separator at all, so a check that only looks for slashes would let it through.
        QTest::newRow("dot-dot") << ".." << false;
        QTest::newRow("empty") << "" << false;
    }
    void safeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(PrintHelpers::isSafeFileName(name), safe);
    }

    void defaultTemplate_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("file");   // empty: no print
        // The test adds no row for 997 or 999; these defaults come with the test database.
        QTest::newRow("shipped 997") << 997 << "9971.rmf";
        QTest::newRow("shipped 999") << 999 << "9991.rmf";
        // Both b.rmf and c.rmf are marked as default, inserted in that order, and the earlier one
        // has to win. a.rmf comes before them but carries no mark.
        QTest::newRow("first default of several") << 5902 << "b.rmf";
        QTest::newRow("no default row") << 5903 << "";
        // 997, 999 and 9970 all begin with 99 and have defaults, yet the tag has to match as a
        // whole.
        QTest::newRow("no prefix match") << 99 << "";
        QTest::newRow("nothing for the tag") << 4242 << "";
    }
    void defaultTemplate()
    {
        QFETCH(int, tag);
        QFETCH(QString, file);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Options o;
        addRow(t.db(), 5902, "a.rmf", 0);
        addRow(t.db(), 5902, "b.rmf", 1);
        addRow(t.db(), 5902, "c.rmf", 1);
        addRow(t.db(), 5903, "a.rmf", 0);
        // 9970 begins with 997, so a lookup by prefix could hand out x.rmf for the tag 997 instead
        // of 9971.rmf.
        addRow(t.db(), 9970, "x.rmf", 1);
        PrintHelpers ph(t.db(), o);
        const std::optional<QString> got = ph.defaultTemplateFile(tag);
        QCOMPARE(got.value_or(QString()), file);
        // value_or() turns "no template" into an empty string, so the comparison above cannot tell
        // it from an empty file name. This one insists on no value at all.
        QCOMPARE(got.has_value(), !file.isEmpty());
    }

    void printsWithDefaultTemplate_data()
    {
        QTest::addColumn<bool>("isPreview");
        QTest::addColumn<bool>("capture");
        QTest::addColumn<QString>("event");
        // Only with both switches off does the report go to the printer; either of them alone
        // turns it into a preview.
        QTest::newRow("straight to the printer") << false << false << "print";
        QTest::newRow("isPreview") << true << false << "preview";
        QTest::newRow("caption capture") << false << true << "preview";
    }
    void printsWithDefaultTemplate()
    {
        QFETCH(bool, isPreview);
        QFETCH(bool, capture);
        QFETCH(QString, event);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        // The catalogue row chooses the file name and the tag chooses the folder, so the row 5902
        // / b.rmf needs its file at exactly rep/5902/b.rmf.
        dir.writeFile("rep/5902/b.rmf", templateWith("每日特价"));
        addRow(t.db(), 5902, "b.rmf", 1);
        Options o;
        o.CompanyName = QStringLiteral("测试酒楼");
        o.isPreview = isPreview;
        Caller c;

        // The helper is a temporary that ends with this statement. That is enough, because the
        // recorder copies what it needs during the call.
        QVERIFY(PrintHelpers(t.db(), o, capture).PrintWithDefaultTemplate(5902, &c.form));
        QCOMPARE(out.events, QStringList{event});
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(out.title, QStringLiteral("账单查询"));
        // The title band of kTemplate after both replacements: "%TITLE%" became "每日特价" when the
        // file was written, and "[CompanyName]" became "测试酒楼" from the options when it was
        // printed.
        QVERIFY2(out.text.contains(QStringLiteral("每日特价 测试酒楼")), qPrintable(out.text));
        QVERIFY(out.text.contains(QStringLiteral("清蒸鲈鱼")) && out.text.contains(QStringLiteral("白灼菜心")));
        // Named models only, as "RMDS" + name.
        QCOMPARE(out.dataSets, (QStringList{"RMDSqryDetail", "RMDSqryMaster"}));
        QCOMPARE(out.variables.value("golPub.CompanyBank").toString(), QString());
        QVERIFY(out.variables.contains("wellcome"));
        QCOMPARE(out.variables.value("CompanyName").toString(), QStringLiteral("测试酒楼"));
    }

    void shippedCheckoutTemplates()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("rep"));
        // Left at its defaults: the "print" expected below depends on isPreview being off in a new
        // Options.
        Options o;
        Caller c;
        for (int tag : {997, 998, 999}) {
            // A fresh recorder for each tag, since events add up: without it the second round
            // would find two "print" entries.
            out = RecordingOutput();
            QVERIFY(PrintHelpers(t.db(), o).PrintWithDefaultTemplate(tag, &c.form));
            QCOMPARE(out.events, QStringList{"print"});
            QVERIFY2(out.text.contains(QStringLiteral("清蒸鲈鱼")), qPrintable(out.text));
        }
        // rec is not emptied between the tags, so this one check after the loop covers the three
        // of them. A message here would mean that a template could not be used and the grid report
        // stood in for it.
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.messages.join('\n')));
    }

    // The specials' and coupons' shipped lists print their window's list model
    // by its column captions.
    void shippedListTemplates_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("values");
        // The model name and the headers have to be the ones the shipped template asks for, since
        // it finds its data set and columns by them.
        QTest::newRow("daily specials") << 5102 << "qryMRTJ" << QStringList{"编号", "名称", "特价"}
                                        << QStringList{"0221", "烤乳鸽", "48.00"};
        QTest::newRow("cash coupons") << 5103 << "qryTicket" << QStringList{"编号", "标题", "金额"}
                                      << QStringList{"QJ000007", "十元券", "10.00"};
    }
    void shippedListTemplates()
    {
        QFETCH(int, tag);
        QFETCH(QString, model);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, values);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("rep"));
        TFrmBase form;
        auto *m = new QStandardItemModel(0, int(headers.size()), &form);
        m->setObjectName(model);
        m->setHorizontalHeaderLabels(headers);
        QList<QStandardItem *> row;
        for (const QString &v : values)
            row << new QStandardItem(v);
        // The model takes over the items, and the form owns the model.
        m->appendRow(row);
        Options o;
        QVERIFY(PrintHelpers(t.db(), o).PrintWithDefaultTemplate(tag, &form));
        QCOMPARE(out.events, QStringList{"print"});
        for (const QString &v : values)
            QVERIFY2(out.text.contains(v), qPrintable(out.text));
        // The values alone prove little: when a template cannot be read, the fallback prints the
        // same list from the first named model. That path leaves a message, so an empty list shows
        // that the template did the work.
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.messages.join('\n')));
    }

    void noRowNoPrint()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        dir.writeFile("rep/4242/a.rmf", templateWith("x"));
        // The file exists and the row names it, but the row is not marked as default, and that
        // alone decides. With isPreview on, the test also shows that no preview opens in its
        // place.
        addRow(t.db(), 4242, "a.rmf", 0);
        Options o;
        o.isPreview = true;
        Caller c;
        // No default is a quiet "false" without a message, unlike a default whose file cannot be
        // read, which is reported and replaced by the grid report.
        QVERIFY(!PrintHelpers(t.db(), o).PrintWithDefaultTemplate(4242, &c.form));
        QVERIFY(out.events.isEmpty());
        QVERIFY(rec.messages.isEmpty());
    }

    void unreadableTemplateFallsBackToGrid_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");   // written to rep/5902/<file> unless empty
        QTest::newRow("missing") << "gone.rmf" << QByteArray();
        QTest::newRow("damaged") << "bad.rmf" << QByteArray("<report><band");
        // Seen from rep/5902 this name leads to rep/secret.rmf, a readable template that the test
        // does write. The next row tries the same with a backslash.
        QTest::newRow("outside the folder") << "../secret.rmf" << QByteArray();
        QTest::newRow("backslash path") << "..\\secret.rmf" << QByteArray();
    }
    void unreadableTemplateFallsBackToGrid()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        // Because this file is there and valid, the absence of "SECRET" on the page shows that the
        // name was refused, not that nothing was found.
        dir.writeFile("rep/secret.rmf", templateWith("SECRET"));
        if (!content.isEmpty())
            dir.writeFile("rep/5902/" + file, content);
        addRow(t.db(), 5902, file, 1);
        Options o;
        Caller c;

        // Still true: the report came out, only in another layout. The single message tells the
        // user about the change.
        QVERIFY(PrintHelpers(t.db(), o).PrintWithDefaultTemplate(5902, &c.form));
        QCOMPARE(rec.messages.size(), 1);
        // The message may show the path in the platform's own style. On Windows "../secret.rmf"
        // becomes "..\secret.rmf", elsewhere it stays as it is, so both spellings are accepted.
        QVERIFY2(rec.messages.first().contains(QDir::toNativeSeparators(file)) || rec.messages.first().contains(file),
                 qPrintable(rec.messages.first()));
        // The grid report: caption of the window, grid titles and every row.
        QCOMPARE(out.events, QStringList{"print"});
        QVERIFY2(out.text.contains(QStringLiteral("账单查询")), qPrintable(out.text));
        QVERIFY(out.text.contains(QStringLiteral("品名")));
        QVERIFY(out.text.contains(QStringLiteral("清蒸鲈鱼")) && out.text.contains(QStringLiteral("白灼菜心")));
        QVERIFY(!out.text.contains(QStringLiteral("SECRET")));
    }

    void fallbackWithoutGridOrData()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        addRow(t.db(), 5902, "gone.rmf", 1);
        Options o;
        TFrmBase bare;

        // No grid: the first named data set, every column.
        auto *m = new QStandardItemModel(1, 1, &bare);
        m->setObjectName(QStringLiteral("qryList"));
        m->setHorizontalHeaderLabels({QStringLiteral("TName")});
        m->setItem(0, 0, new QStandardItem(QStringLiteral("现金券")));
        QVERIFY(PrintHelpers(t.db(), o).PrintWithDefaultTemplate(5902, &bare));
        QCOMPARE(out.events, QStringList{"print"});
        QVERIFY(out.text.contains(QStringLiteral("现金券")));

        // Nothing to print at all: the message, no output.
        delete m;
        out = RecordingOutput();
        // The first half left its own message about gone.rmf; without this the count below would
        // be two.
        rec.messages.clear();
        QVERIFY(!PrintHelpers(t.db(), o).PrintWithDefaultTemplate(5902, &bare));
        QVERIFY(out.events.isEmpty());
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(rec.messages.first().contains(QStringLiteral("gone.rmf")));
    }

    void printerFailureIsReported()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        dir.writeFile("rep/5902/b.rmf", templateWith("x"));
        addRow(t.db(), 5902, "b.rmf", 1);
        Options o;
        Caller c;
        // The template is good, so the only thing that can fail is the output itself, and its
        // false has to come through as the result of the whole call.
        out.printOk = false;
        QVERIFY(!PrintHelpers(t.db(), o).PrintWithDefaultTemplate(5902, &c.form));
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(rec.messages.first().startsWith(QStringLiteral("打印失败")));
    }

    // What goes wrong in the printing library reaches the user in Chinese, naming
    // the file or printer: a missing or damaged template (the grid report prints
    // instead) and the real printer output on a machine without a printer.
    void failuresReachTheUserInChinese_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("named");
        QTest::newRow("template missing") << "missing" << "gone.rmf";
        QTest::newRow("template damaged") << "damaged" << "bad.rmf";
        QTest::newRow("no printer") << "printer" << "";
    }
    void failuresReachTheUserInChinese()
    {
        QFETCH(QString, failure);
        QFETCH(QString, named);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        Options o;
        Caller c;
        if (failure == QLatin1String("missing")) {
            addRow(t.db(), 5902, named, 1);
        } else if (failure == QLatin1String("damaged")) {
            dir.writeFile("rep/5902/bad.rmf", "<report><page width=\"wide\"/></report>");
            addRow(t.db(), 5902, named, 1);
        } else {
            // With a default printer this case would send a real page to it, and the failure it
            // waits for would not come up.
            if (!QPrinterInfo::defaultPrinterName().isEmpty())
                QSKIP("this machine has a default printer");
            dir.writeFile("rep/5902/b.rmf", templateWith("x"));
            addRow(t.db(), 5902, "b.rmf", 1);
            PrintOutput::install(nullptr);   // the real printer
            rec.answer = false;              // the cashier declines the preview offered instead
            QVERIFY(dir.copyFromBuild("language.ini"));
        }
        const bool printed = PrintHelpers(t.db(), o).PrintWithDefaultTemplate(5902, &c.form);
        // Put back before the first check below: a failing check leaves the function at once, and
        // init() does not install the recorder again, so later tests would print for real.
        PrintOutput::install(&out);
        // A missing or damaged template still yields the grid report and so counts as printed;
        // only the printer case ends without output.
        QCOMPARE(printed, failure != QLatin1String("printer"));
        // Without a printer the user is asked whether to preview; otherwise told.
        const QStringList &said = failure == QLatin1String("printer") ? rec.confirmations : rec.messages;
        QCOMPARE(said.size(), 1);
        const QString message = said.first();
        QVERIFY2(message.contains(named), qPrintable(message));
        // File names stand in “ ” and are Latin text by nature: "gone.rmf" would trip the next
        // check, so quoted parts are taken out first.
        QString outsideNames = message;
        outsideNames.remove(QRegularExpression(QStringLiteral("“[^”]*”")));
        // Two small letters in a row, or four letters of either case, count as foreign text. Short
        // capitals such as "PDF" still pass.
        QVERIFY2(!outsideNames.contains(QRegularExpression(QStringLiteral("[a-z]{2,}|[A-Za-z]{4,}"))), qPrintable(message));
        QVERIFY2(outsideNames.contains(QRegularExpression(QStringLiteral("\\p{Han}{4}"))), qPrintable(message));
        if (failure != QLatin1String("printer"))
            QVERIFY2(message.contains(QStringLiteral("改用表格格式打印")), qPrintable(message));
    }

    // --- the print dialog ----------------------------------------------------------

    void catalogueFollowsFolder()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        dir.writeFile("rep/5903/59031.rmf", templateWith("一"));
        dir.writeFile("rep/5903/手工.rmf", templateWith("手工"));
        // Only the folder itself is read, not its sub-folders: this file must not turn up in the
        // list.
        dir.writeFile("rep/5903/sub/deeper.rmf", templateWith("x"));
        addRow(t.db(), 5903, "59031.rmf", 1);
        addRow(t.db(), 5903, "removed.rmf", 0);
        addRow(t.db(), 5902, "other-tag.rmf", 1);
        Options o;
        Caller c;

        TFrmPrintDesign f(t.db(), o);
        // Set before InitForPrintTag(), which builds the first preview at once and takes its data
        // from this form.
        f.CallerForm = &c.form;
        f.InitForPrintTag("5903");
        QCOMPARE(f.Tag, 5903);
        QCOMPARE(f.lblTitle->text(), QStringLiteral("账单查询"));
        // Two files lie directly in the folder: 59031.rmf, which had a row, and 手工.rmf, which gets
        // one. removed.rmf has a row but no file and goes.
        QCOMPARE(f.qryPrint->rowCount(), 2);
        QCOMPARE(count(t.db(), "Tag = 5903 AND FileName = ?", {"removed.rmf"}), 0);
        QCOMPARE(count(t.db(), "Tag = 5903 AND FileName = ? AND FileTitle = ?", {"手工.rmf", "手工.rmf"}), 1);
        QCOMPARE(count(t.db(), "Tag = 5902"), 1);
        // The default format is the one previewed.
        QCOMPARE(f.CurrentFormatFile, QStringLiteral("59031.rmf"));
        QVERIFY(f.report().pageCount() > 0);
        QVERIFY(f.report().pages().first().text().contains(QStringLiteral("清蒸鲈鱼")));

        // A missing folder is made; an empty folder empties the tag's catalogue.
        addRow(t.db(), 6104, "x.rmf", 1);
        // The same dialog is used again, so the list and the preview of tag 5903 must be gone as
        // well.
        f.InitForPrintTag("6104");
        QVERIFY(QDir(dir.file("rep/6104")).exists());
        QCOMPARE(f.qryPrint->rowCount(), 0);
        QCOMPARE(count(t.db(), "Tag = 6104"), 0);
        QCOMPARE(f.report().pageCount(), 0);

        // A tag that is no plain folder name leaves the dialog empty.
        f.InitForPrintTag("../5903");
        QVERIFY(f.FormatFolder.isEmpty());
        QCOMPARE(f.qryPrint->rowCount(), 0);
        // The two rows made by the first call are still there: a refused tag must not clean up the
        // catalogue of the tag it resembles.
        QCOMPARE(count(t.db(), "Tag = 5903"), 2);
    }

    void rights_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("allowed");
        // 32 stands for printing and 64 for designing and adding. Each mask holds one and lacks
        // the other, so 2 | 32 = 34 shows that the right to print does not bring the right to
        // design. The 2 is in every row and decides nothing here.
        QTest::newRow("design without 64") << (2 | 32) << "btnDesign" << false;
        QTest::newRow("design with 64") << (2 | 64) << "btnDesign" << true;
        QTest::newRow("new without 64") << (2 | 32) << "btnAdd" << false;
        QTest::newRow("print without 32") << (2 | 64) << "btnPrint" << false;
        QTest::newRow("print with 32") << (2 | 32) << "btnPrint" << true;
    }
    void rights()
    {
        QFETCH(int, mask);
        QFETCH(QString, button);
        QFETCH(bool, allowed);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        dir.writeFile("rep/5903/a.rmf", templateWith("格式甲"));
        Options o;
        o.CompanyName = QStringLiteral("测试酒楼");
        Caller c;
        TFrmPrintDesign f(t.db(), o);
        f.RightsMask = mask;
        f.CallerForm = &c.form;
        f.InitForPrintTag("5903");
        // Read after the dialog has opened, so a later difference can only come from the button.
        const QByteArray before = dir.readFile("rep/5903/a.rmf");

        QString modal;
        QStringList names;
        // Printing and refused clicks open no window. A timer set for them would keep looking for
        // two seconds and then run a callback whose references point into a test that is over.
        if (allowed && button != "btnPrint") {
            whenModal("dlgDesigner", [&](QWidget *w) {
                modal = w ? w->objectName() : QString();
                if (auto *d = w ? w->findChild<zq::printing::ReportDesigner *>("Designer") : nullptr)
                    for (int i = 0; i < d->lstNames->count(); ++i)
                        names << d->lstNames->item(i)->text();
            });
        }
        QTest::mouseClick(f.findChild<QPushButton *>(button), Qt::LeftButton);

        if (!allowed) {
            QCOMPARE(shownIds, QStringList{"1064"});
            QVERIFY(out.events.isEmpty());
            QCOMPARE(dir.readFile("rep/5903/a.rmf"), before);
            // The one row is the one InitForPrintTag() made for a.rmf; a refused "new" must not
            // add a second.
            QCOMPARE(count(t.db(), "Tag = 5903"), 1);
            return;
        }
        QVERIFY(shownIds.isEmpty());
        if (button == "btnPrint") {
            QCOMPARE(out.events, QStringList{"print"});
            QVERIFY(out.text.contains(QStringLiteral("格式甲 测试酒楼")));
            // A successful print also closes the dialog.
            QCOMPARE(f.result(), int(QDialog::Accepted));
        } else {
            // The designer, on the chosen file, with the caller's data sets and the variables.
            QCOMPARE(modal, QStringLiteral("dlgDesigner"));
            QVERIFY(names.contains(QStringLiteral("[CompanyName]")));
            QVERIFY(names.contains(QStringLiteral("[RMDSqryDetail.\"C_Name\"]")));
            QVERIFY(names.contains(QStringLiteral("[RMDSqryMaster.\"BNo\"]")));
        }
    }

    void addFormat_data()
    {
        QTest::addColumn<bool>("blank");
        QTest::newRow("copy of the selected format") << false;
        QTest::newRow("blank format") << true;
    }
    void addFormat()
    {
        QFETCH(bool, blank);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        dir.writeFile("rep/5903/a.rmf", templateWith("格式甲"));
        Options o;
        Caller c;
        TFrmPrintDesign f(t.db(), o);
        f.RightsMask = 2 | 32 | 64;
        f.CallerForm = &c.form;
        f.InitForPrintTag("5903");

        // "确定" with no name: "1069", the dialog stays; then a name and the kind.
        QString modal;
        // The callback ends this dialog itself with its OK button, hence close = false. The wait
        // for the designer is set inside it, before the second click, because the designer opens
        // as soon as this dialog is done.
        whenModal("FrmPrintDesignAdd", [&](QWidget *w) {
            auto *add = qobject_cast<TFrmPrintDesignAdd *>(w);
            QVERIFY(add);
            QTest::mouseClick(add->btnOK, Qt::LeftButton);
            QVERIFY(add->isVisible());
            add->edtName->setText(QStringLiteral("新格式"));
            (blank ? add->rbBlank : add->rbSelected)->setChecked(true);
            // The designer opens on the new file next.
            whenModal("dlgDesigner", [&](QWidget *w) { modal = w ? w->objectName() : QString(); });
            QTest::mouseClick(add->btnOK, Qt::LeftButton);
        }, false);
        // Returns only when both dialogs are closed, so the checks below see the finished result.
        QTest::mouseClick(f.btnAdd, Qt::LeftButton);

        // Exactly one entry: it comes from the first click, made without a name. The second click
        // went through.
        QCOMPARE(shownIds, QStringList{"1069"});
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.messages.join('\n')));
        QCOMPARE(modal, QStringLiteral("dlgDesigner"));
        const int id = t.db().scalar("SELECT Aut_ID FROM B_MPrint WHERE FileTitle = ?", {QStringLiteral("新格式")})->toInt();
        // The file is named after the tag and the id of the new row, so the row must exist before
        // the name is known: tag 5903 and id 12 give "590312.rmf".
        const QString file = QStringLiteral("5903%1.rmf").arg(id);
        QCOMPARE(f.CurrentFormatFile, file);
        QCOMPARE(count(t.db(), "Aut_ID = ? AND FileName = ? AND Tag = 5903", {id, file}), 1);
        QVERIFY(QFile::exists(dir.file("rep/5903/" + file)));
        zq::printing::Report r;
        QVERIFY(r.load(dir.file("rep/5903/" + file)));
        // Loading must work in both cases; what differs is the content. A blank format has an
        // empty template, a copy carries over the bands of a.rmf.
        QCOMPARE(r.reportTemplate().isEmpty(), blank);
        QCOMPARE(f.rowFileName(f.currentRow()), file);
    }

    void deleteFormat()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        dir.writeFile("rep/5903/a.rmf", templateWith("甲"));
        dir.writeFile("rep/5903/b.rmf", templateWith("乙"));
        dir.writeFile("rep/5903/sys.rmf", templateWith("系统"));
        dir.writeFile("rep/victim.rmf", templateWith("victim"));
        addRow(t.db(), 5903, "a.rmf", 1);
        addRow(t.db(), 5903, "b.rmf", 0);
        addRow(t.db(), 5903, "sys.rmf", 0, 1);
        Options o;
        Caller c;
        TFrmPrintDesign f(t.db(), o);
        f.RightsMask = 2 | 32 | 64;
        f.CallerForm = &c.form;
        f.InitForPrintTag("5903");
        QCOMPARE(f.CurrentFormatFile, QStringLiteral("a.rmf"));
        // Looks the row up anew each time, because deleting and refreshing shift the row numbers.
        // Gives -1 when the file is not listed.
        auto rowOf = [&](const QString &file) {
            for (int r = 0; r < f.qryPrint->rowCount(); ++r)
                if (f.rowFileName(r) == file)
                    return r;
            return -1;
        };

        // System formats offer no menu.
        QVERIFY(!f.canDeleteRow(rowOf("sys.rmf")));
        QVERIFY(f.canDeleteRow(rowOf("b.rmf")));

        // The format in the preview is refused with "1070".
        f.setCurrentRow(rowOf("a.rmf"));
        f.deleteFormat();
        QCOMPARE(shownIds, QStringList{"1070"});
        QVERIFY(QFile::exists(dir.file("rep/5903/a.rmf")));
        QCOMPARE(count(t.db(), "FileName = 'a.rmf'"), 1);

        // Another one: file and row go.
        f.setCurrentRow(rowOf("b.rmf"));
        f.deleteFormat();
        QVERIFY(!QFile::exists(dir.file("rep/5903/b.rmf")));
        QCOMPARE(count(t.db(), "FileName = 'b.rmf'"), 0);
        QCOMPARE(f.qryPrint->rowCount(), 2);

        // A row naming a file outside the folder (written by another station) deletes nothing.
        addRow(t.db(), 5903, "../victim.rmf", 0);
        f.InitForPrintTag("5903");   // the catalogue drops it, as its file is not in the folder
        QCOMPARE(count(t.db(), "FileName = '../victim.rmf'"), 0);
        addRow(t.db(), 5903, "../victim.rmf", 0);
        // Reads the rows again without comparing them with the folder. InitForPrintTag() would
        // drop this row, as shown just above, and there would be nothing to test.
        f.refreshList();
        f.setCurrentRow(rowOf("../victim.rmf"));
        rec.messages.clear();
        f.deleteFormat();
        QVERIFY(QFile::exists(dir.file("rep/victim.rmf")));
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(rec.messages.first().contains(QStringLiteral("../victim.rmf")));
        // Preview and design refuse it as well.
        rec.messages.clear();
        // The name becomes the current format, but the file is not read: the page comes from the
        // caller's data and does not contain the word "victim".
        f.previewClick();
        QCOMPARE(f.CurrentFormatFile, QStringLiteral("../victim.rmf"));
        QVERIFY(!f.report().pages().isEmpty());
        QVERIFY(!f.report().pages().first().text().contains(QStringLiteral("victim")));
        QCOMPARE(rec.messages.size(), 1);
        rec.messages.clear();
        // Returns at once with a message, so no whenModal() is needed here; an opened designer
        // would block.
        f.designClick();
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(rec.messages.first().contains(QStringLiteral("../victim.rmf")));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void defaultMarkIsWrittenAtOnce()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        dir.writeFile("rep/5903/a.rmf", templateWith("甲"));
        dir.writeFile("rep/5903/b.rmf", templateWith("乙"));
        addRow(t.db(), 5903, "a.rmf", 1);
        addRow(t.db(), 5903, "b.rmf", 0);
        Options o;
        Caller c;
        TFrmPrintDesign f(t.db(), o);
        f.RightsMask = 2 | 32 | 64;
        f.CallerForm = &c.form;
        f.InitForPrintTag("5903");
        // Column 1 holds the default mark and column 0 the title. Each change is stored by itself:
        // nothing is saved between these edits and the checks.
        f.qryPrint->item(0, 1)->setCheckState(Qt::Unchecked);
        f.qryPrint->item(1, 1)->setCheckState(Qt::Checked);
        f.qryPrint->item(1, 0)->setText(QStringLiteral("乙格式"));
        // A new PrintHelpers asks the database, so the answer shows what was stored, not what the
        // list displays.
        QCOMPARE(PrintHelpers(t.db(), o).defaultTemplateFile(5903).value_or(QString()), QStringLiteral("b.rmf"));
        QCOMPARE(count(t.db(), "FileTitle = ?", {QStringLiteral("乙格式")}), 1);

        // Without the edit-print right the list is read-only.
        TFrmPrintDesign g(t.db(), o);
        // 64 is left out. The mask is set before InitForPrintTag(), since the items are made
        // editable or not when the list is filled.
        g.RightsMask = 2 | 32;
        g.InitForPrintTag("5903");
        QVERIFY(!g.qryPrint->item(0, 1)->isCheckable());
        QVERIFY(!g.qryPrint->item(0, 0)->isEditable());
    }

    void brokenFormatInDialogShowsCallersGrid()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        dir.writeFile("rep/5903/bad.rmf", "not a template");
        addRow(t.db(), 5903, "bad.rmf", 1);
        Options o;
        Caller c;
        // Parented to the caller, as OpenPrintDesigner does: its own list is no data of the caller.
        TFrmPrintDesign f(t.db(), o, &c.form);
        f.CallerForm = &c.form;
        f.InitForPrintTag("5903");
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(rec.messages.first().contains(QStringLiteral("bad.rmf")));
        QVERIFY(f.report().pageCount() > 0);
        const QString text = f.report().pages().first().text();
        QVERIFY2(text.contains(QStringLiteral("清蒸鲈鱼")) && text.contains(QStringLiteral("品名")), qPrintable(text));
        // The dialog's own list holds this file name, so finding it on the page would mean that
        // the list was taken for data of the caller.
        QVERIFY(!text.contains(QStringLiteral("bad.rmf")));
    }

    void openPrintDesignerShowsTheDialog()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("rep"));
        Options o;
        Caller c;
        QString title, caption, file;
        int tag = 0, mask = 0;
        QStringList sets;
        // OpenForTag() blocks until the dialog is closed, so everything is copied out while it is
        // up and checked afterwards.
        whenModal("FrmPrintDesign", [&](QWidget *w) {
            auto *f = qobject_cast<TFrmPrintDesign *>(w);
            QVERIFY(f);
            title = f->windowTitle();
            caption = f->lblTitle->text();
            file = f->CurrentFormatFile;
            tag = f->Tag;
            mask = f->RightsMask;
            sets = f->report().dataSetNames();
        });
        TFrmPrintDesign::OpenForTag(t.db(), o, 998, 2 | 32, &c.form);
        QCOMPARE(title, QStringLiteral("打印设置"));
        QCOMPARE(caption, QStringLiteral("账单查询"));
        QCOMPARE(file, QStringLiteral("9981.rmf"));
        QCOMPARE(tag, 998);
        QCOMPARE(mask, 2 | 32);
        // The caller's data sets, not the dialog's own list.
        QCOMPARE(sets, (QStringList{"RMDSqryDetail", "RMDSqryMaster"}));
    }
};

// Q_OBJECT stands in a source file here, so the generated moc code has to be included after the
// class it belongs to.
ZQ_TEST_MAIN(TestPrintHelpers)
#include "tst_db_printhelpers.moc"
