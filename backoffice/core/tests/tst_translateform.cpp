/*
 * Checks the pass that moves a form's texts between its components and the section of language.cs
 * named after the form. Called with true it records the design texts that the section lacks;
 * called with false it puts stored texts on the screen and leaves the file alone. A sample form
 * mixes handled components with ones to be left alone, and two constant tables hold their initial
 * texts. Each test runs the pass once and compares screen and file with those tables or with
 * changed copies of them.
 */
#include "ZqTest.h"
#include "TestAppDir.h"

#include "IniFile.h"
#include "TranslateForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A label of our own: a descendant class, which the pass does not match.
class FancyLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// A form with one component of every handled kind and a few that are not.
struct Form {
    // The window owns the components directly or through their parents. The pointers below only
    // refer to them, stay valid as long as the form lives and must not be deleted separately.
    QWidget w;
    QLabel *lblName;
    QPushButton *btnOk;
    QToolButton *tbnFind;
    QCheckBox *chkAll;
    QRadioButton *rbA;
    QGroupBox *gbBox;
    QTabWidget *pc;
    QWidget *tsMain;
    QMenu *mnuFile;
    QAction *miPrint;
    QComboBox *cboKind;
    FancyLabel *lblFancy;
    QLineEdit *edtCode;
    QLabel *unnamed;

    Form()
    {
        // The object name is the section name in the file, [FrmTest]. The window title has no
        // component name of its own and is stored under the key caption.
        w.setObjectName("FrmTest");
        w.setWindowTitle("设计标题");
        auto *lay = new QVBoxLayout(&w);
        // Names a component and, if it is a widget, adds it to the layout. The test is made at
        // compile time because QAction is not a QWidget and addWidget would not compile for it.
        auto make = [&](auto *c, const char *name) {
            c->setObjectName(name);
            if constexpr (std::is_base_of_v<QWidget, std::remove_pointer_t<decltype(c)>>)
                lay->addWidget(c);
            return c;
        };
        lblName = make(new QLabel("名称", &w), "lblName");
        gbBox = make(new QGroupBox("分组", &w), "gbBox");
        // The button is a child of the group box, so the pass must reach nested components and not
        // just the direct children of the window.
        btnOk = new QPushButton("确定", gbBox);
        btnOk->setObjectName("btnOk");
        tbnFind = make(new QToolButton(&w), "tbnFind");
        tbnFind->setText("查找");
        chkAll = make(new QCheckBox("全部", &w), "chkAll");
        rbA = make(new QRadioButton("甲", &w), "rbA");
        pc = make(new QTabWidget(&w), "pc");
        // The tab widget keeps the tab's text, but the key is the object name of the page. The
        // extra pages added below have no name, so no entry is expected for them.
        tsMain = new QWidget;
        tsMain->setObjectName("tsMain");
        pc->addTab(tsMain, "主页");
        // Enough tabs in a narrow widget that the tab bar makes its scroll buttons.
        for (int i = 0; i < 8; ++i)
            pc->addTab(new QWidget, QString("页%1").arg(i));
        mnuFile = make(new QMenu("文件", &w), "mnuFile");
        miPrint = make(new QAction("打印", mnuFile), "miPrint");
        mnuFile->addAction(miPrint);
        cboKind = make(new QComboBox(&w), "cboKind");
        cboKind->addItems({"一", "二"});
        lblFancy = make(new FancyLabel("花样", &w), "lblFancy");
        edtCode = make(new QLineEdit("code", &w), "edtCode");
        // Without an object name there is no key for this label, so its text must stay as it is.
        unnamed = new QLabel("无名", &w);
        lay->addWidget(unnamed);
    }

    // Current texts by key, as the pass should see them.
    QMap<QString, QString> texts() const
    {
        // Index 0 is the page tsMain, since the constructor adds it before the others.
        return {{"caption", w.windowTitle()},   {"lblName", lblName->text()},
                {"btnOk", btnOk->text()},       {"tbnFind", tbnFind->text()},
                {"chkAll", chkAll->text()},     {"rbA", rbA->text()},
                {"gbBox", gbBox->title()},      {"tsMain", pc->tabText(0)},
                {"mnuFile", mnuFile->title()},  {"miPrint", miPrint->text()}};
    }
    // Collects the texts that must survive both modes: combo box items, the derived label, the
    // edit field and the nameless label. The order must match untouchedTexts.
    QStringList untouched() const
    {
        return {cboKind->itemText(0), cboKind->itemText(1), lblFancy->text(), edtCode->text(),
                unnamed->text()};
    }
};

// These texts must match the ones set in the constructor of Form, and the keys those of texts().
// The table then serves as the expected screen and also as the expected content of the section.
const QMap<QString, QString> designTexts = {
    {"caption", "设计标题"}, {"lblName", "名称"}, {"btnOk", "确定"}, {"tbnFind", "查找"},
    {"chkAll", "全部"},      {"rbA", "甲"},       {"gbBox", "分组"}, {"tsMain", "主页"},
    {"mnuFile", "文件"},     {"miPrint", "打印"}};
const QStringList untouchedTexts = {"一", "二", "花样", "code", "无名"};

// Reads a whole section into a map, so that comparisons ignore the order in the file but still
// notice extra keys.
QMap<QString, QString> section(const QString &path, const QString &name)
{
    zq::IniFile ini(path);
    QMap<QString, QString> out;
    for (const QString &k : ini.keys(name))
        out.insert(k, ini.value(name, k));
    return out;
}

} // namespace

class TestTranslateForm : public QObject {
    Q_OBJECT
private slots:
    void capture_missingSection_recordsDesignTexts();
    void capture_keepsExistingKeys();
    void apply_fullSection();
    void apply_missingKeysKeepDesignTexts_data();
    void apply_missingKeysKeepDesignTexts();
};

void TestTranslateForm::capture_missingSection_recordsDesignTexts()
{
    zqtest::TestAppDir dir;
    dir.writeFile("language.cs", "[FrmOther]\ncaption=别的\n");
    Form f;
    // Nine tabs do not fit into this width. The scroll buttons that appear are tool buttons made
    // by the tab bar itself, and they must not turn up as keys in the file.
    f.w.resize(120, 400);
    f.w.show();   // lets the tab bar lay out its scroll buttons
    zq::core::translateForm(&f.w, true);

    QCOMPARE(section(dir.file("language.cs"), "FrmTest"), designTexts);
    QCOMPARE(section(dir.file("language.cs"), "FrmOther").value("caption"), QString("别的"));
    QCOMPARE(f.texts(), designTexts);
    QCOMPARE(f.untouched(), untouchedTexts);
}

void TestTranslateForm::capture_keepsExistingKeys()
{
    zqtest::TestAppDir dir;
    // miPrint is present but empty, so it counts as missing and is filled with 打印. The two
    // non-empty values must be kept.
    dir.writeFile("language.cs", "[FrmTest]\ncaption=文件标题\nlblName=旧名称\nmiPrint=\n");
    Form f;
    zq::core::translateForm(&f.w, true);

    QMap<QString, QString> expectedFile = designTexts;
    expectedFile["caption"] = "文件标题";
    expectedFile["lblName"] = "旧名称";
    QCOMPARE(section(dir.file("language.cs"), "FrmTest"), expectedFile);
    // Only the form's caption is read back in capture mode.
    QMap<QString, QString> expectedScreen = designTexts;
    expectedScreen["caption"] = "文件标题";
    // The label still shows 名称 although the file holds 旧名称 for it.
    QCOMPARE(f.texts(), expectedScreen);
}

void TestTranslateForm::apply_fullSection()
{
    zqtest::TestAppDir dir;
    QByteArray file("[FrmTest]\n");
    QMap<QString, QString> translated;
    for (auto it = designTexts.cbegin(); it != designTexts.cend(); ++it) {
        // The added star makes every text differ from its design text, for example 确定*, so a
        // component that the pass skips is noticed.
        translated[it.key()] = it.value() + "*";
        file += it.key().toUtf8() + '=' + translated[it.key()].toUtf8() + '\n';
    }
    // Keys for components the pass leaves alone are ignored.
    file += "cboKind=组合\ncboKind0=三\nlblFancy=改\nedtCode=改\n";
    dir.writeFile("language.cs", file);

    Form f;
    zq::core::translateForm(&f.w, false);
    QCOMPARE(f.texts(), translated);
    QCOMPARE(f.untouched(), untouchedTexts);
    QCOMPARE(dir.readFile("language.cs"), file);
}

void TestTranslateForm::apply_missingKeysKeepDesignTexts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("section missing") << QByteArray("[FrmOther]\nlblName=别的\n");
    // The empty lblName keeps 名称, btnOk becomes 好, and the other eight texts have no key and stay
    // unchanged.
    QTest::newRow("keys missing or empty") << QByteArray("[FrmTest]\nlblName=\nbtnOk=好\n");
}

void TestTranslateForm::apply_missingKeysKeepDesignTexts()
{
    QFETCH(QByteArray, file);
    zqtest::TestAppDir dir;
    if (!file.isEmpty())
        dir.writeFile("language.cs", file);
    Form f;
    zq::core::translateForm(&f.w, false);

    QMap<QString, QString> expected = designTexts;
    if (file.contains("btnOk"))
        expected["btnOk"] = "好";
    QCOMPARE(f.texts(), expected);
    QCOMPARE(f.untouched(), untouchedTexts);
    // Nothing is written: no component turns into its own name in the file either.
    QCOMPARE(QFileInfo::exists(dir.file("language.cs")), !file.isEmpty());
    // In the row without a file both sides are empty, which relies on readFile returning an empty
    // array for a file that does not exist.
    QCOMPARE(dir.readFile("language.cs"), file);
}

ZQ_TEST_MAIN(TestTranslateForm)
#include "tst_translateform.moc"
