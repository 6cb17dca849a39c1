/*
 * Sends keys to a sample dialog built on TFrmBase and checks what the base class adds: Enter
 * moving the focus, the FormShow hook, help on F1 and the caption editor on Ctrl+F1. The captions
 * live in language.cs, in a section named after the dialog's object name, with keys that are the
 * object names of its widgets. The editor is modal and blocks the call that opens it, so a test
 * registers its handler with onNextModal before it triggers the editor, and checks the results
 * after the handler has closed it.
 */
#include "ZqTest.h"
#include "WindowDriving.h"
#include "TestAppDir.h"

#include "FrmBase.h"
#include "IniFile.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

using zqtest::onNextModal;

namespace {

// A dialog as forms build them: two edits, a grid and a default OK button.
class TFrmSample : public TFrmBase {
public:
    // Object names matter here: "FrmSample" selects the section in language.cs, "lblName" and
    // "btnOk" are keys in it. The order of creation matters too, as Qt's default tab order follows
    // it: edtA, edtB, grid, btnOk.
    TFrmSample()
    {
        setObjectName("FrmSample");
        setWindowTitle("样例");
        auto *lay = new QVBoxLayout(this);
        lblName = new QLabel("名称", this);
        lblName->setObjectName("lblName");
        edtA = new QLineEdit(this);
        edtA->setObjectName("edtA");
        edtB = new QLineEdit(this);
        edtB->setObjectName("edtB");
        grid = new QTableView(this);
        grid->setObjectName("grid");
        // Two rows and columns give the grid test a valid cell at (1, 1).
        model.setRowCount(2);
        model.setColumnCount(2);
        grid->setModel(&model);
        btnOk = new QPushButton("确定", this);
        btnOk->setObjectName("btnOk");
        // In a plain QDialog, Enter in an edit would press the default button and accept the
        // dialog. The Enter tests need this button to show that the base class prevents that.
        btnOk->setDefault(true);
        connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
        // The casts give the list a single element type, without which the loop could not deduce
        // it.
        for (QWidget *w : {static_cast<QWidget *>(lblName), static_cast<QWidget *>(edtA),
                           static_cast<QWidget *>(edtB), static_cast<QWidget *>(grid),
                           static_cast<QWidget *>(btnOk)})
            lay->addWidget(w);
    }
    int shows = 0;
    QLabel *lblName;
    QLineEdit *edtA;
    QLineEdit *edtB;
    QTableView *grid;
    QPushButton *btnOk;
    QStandardItemModel model;

protected:
    // Calls the base hook first, so its behaviour stays part of what is tested, then counts the
    // call.
    void FormShow() override
    {
        TFrmBase::FormShow();
        ++shows;
    }
};

// Records what QDesktopServices would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot, because QDesktopServices calls its handler by name.
    void open(const QUrl &url) { opened << url; }
};

// Focus checks need an active window, and activateWindow() is only a request to the window system.
// The result is false if the window does not become active in time.
bool showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

} // namespace

class TestFrmBase : public QObject {
    Q_OBJECT
private slots:
    void enterMovesFocusWithoutAccepting();
    void enterInGridIsLeftToGrid();
    void formShowHookOnce();
    void f1OpensHelpOnlyWhenPresent_data();
    void f1OpensHelpOnlyWhenPresent();
    void ctrlF1_missingSection_emptyEditorThenApply();
    void ctrlF1_editSaveAndApply();
    void ctrlF1_captureMode();
};

void TestFrmBase::enterMovesFocusWithoutAccepting()
{
    TFrmSample f;
    QVERIFY(showActive(&f));
    QSignalSpy accepted(&f, &QDialog::accepted);
    QSignalSpy returned(f.edtA, &QLineEdit::returnPressed);
    f.edtA->setFocus();
    // The focus may arrive only after some events have run, so this check retries.
    QTRY_COMPARE(QApplication::focusWidget(), f.edtA);

    QTest::keyClick(f.edtA, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.edtB);
    // The keypad key has a code of its own, so it is tried separately from Return. It also shows
    // the next step of the order, from edtB to the grid.
    QTest::keyClick(f.edtB, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), f.grid);

    QCOMPARE(returned.count(), 1);   // the edit still sees its Enter first
    QCOMPARE(accepted.count(), 0);
    QVERIFY(f.isVisible());
    // Zero is also the result of a dialog that was never finished; together with the visible
    // window it shows that Enter closed nothing.
    QCOMPARE(f.result(), 0);
}

void TestFrmBase::enterInGridIsLeftToGrid()
{
    TFrmSample f;
    QVERIFY(showActive(&f));
    QSignalSpy accepted(&f, &QDialog::accepted);
    QSignalSpy activated(f.grid, &QAbstractItemView::activated);
    f.grid->setFocus();
    // A view reports an activation only for a valid current cell, so one is set before the key is
    // sent.
    f.grid->setCurrentIndex(f.model.index(1, 1));
    QTRY_COMPARE(QApplication::focusWidget(), f.grid);

    QTest::keyClick(f.grid, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.grid);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(f.isVisible());
}

// Once means once per showing: the first show gives 1, hiding and showing again gives 2.
void TestFrmBase::formShowHookOnce()
{
    TFrmSample f;
    QVERIFY(showActive(&f));
    QCOMPARE(f.shows, 1);
    f.hide();
    f.show();
    QCOMPARE(f.shows, 2);
}

void TestFrmBase::f1OpensHelpOnlyWhenPresent_data()
{
    QTest::addColumn<bool>("helpPresent");
    QTest::newRow("no hlp.chm") << false;
    QTest::newRow("hlp.chm beside the program") << true;
}

void TestFrmBase::f1OpensHelpOnlyWhenPresent()
{
    QFETCH(bool, helpPresent);
    zqtest::TestAppDir dir;
    if (helpPresent)
        dir.writeFile("hlp.chm", "help");
    UrlRecorder rec;
    // Catches file addresses that would otherwise go to the desktop's own viewer.
    QDesktopServices::setUrlHandler("file", &rec, "open");

    TFrmSample f;
    QVERIFY(showActive(&f));
    f.edtA->setFocus();
    // An unchanged number of top-level windows shows that F1 opened neither a help window nor a
    // message, even without a help file.
    const int windowsBefore = QApplication::topLevelWidgets().size();
    QTest::keyClick(f.edtA, Qt::Key_F1);
    // Withdrawn before the checks, because a failing check leaves the function at once and rec
    // goes with it.
    QDesktopServices::unsetUrlHandler("file");

    if (helpPresent) {
        QCOMPARE(rec.opened.size(), 1);
        QCOMPARE(rec.opened.first(), QUrl::fromLocalFile(dir.file("hlp.chm")));
        QVERIFY(QDir::isAbsolutePath(rec.opened.first().toLocalFile()));
    } else {
        QVERIFY(rec.opened.isEmpty());
    }
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestFrmBase::ctrlF1_missingSection_emptyEditorThenApply()
{
    zqtest::TestAppDir dir;
    // Only another form has a section here, so the editor for FrmSample has to come up with an
    // empty list.
    dir.writeFile("language.cs", "[FrmOther]\nlblName=别的\n");
    TFrmSample f;
    QVERIFY(showActive(&f));

    // Starts at -1 so that an empty list (0) can be told from a handler that never ran.
    int items = -1;
    QString editorTitle;
    onNextModal([&](QWidget *editor) {
        editorTitle = editor->windowTitle();
        items = editor->findChild<QTreeWidget *>("bsSkinListView1")->topLevelItemCount();
        // A caption arriving while the editor is open shows once it closes.
        dir.writeFile("language.cs", "[FrmSample]\nlblName=新名称\n");
        editor->findChild<QPushButton *>("sptClose")->click();
    });
    // Returns only after the handler has closed the editor; the checks below see the captions as
    // applied afterwards.
    QTest::keyClick(f.edtA, Qt::Key_F1, Qt::ControlModifier);

    QCOMPARE(editorTitle, QString("语言修改"));
    QCOMPARE(items, 0);
    QCOMPARE(f.lblName->text(), QString("新名称"));
    QCOMPARE(f.windowTitle(), QString("样例"));   // no caption key: design caption stays
    QCOMPARE(dir.readFile("language.cs"), QByteArray("[FrmSample]\nlblName=新名称\n"));
}

void TestFrmBase::ctrlF1_editSaveAndApply()
{
    zqtest::TestAppDir dir;
    dir.writeFile("language.cs", "[FrmSample]\ncaption=样例窗口\nlblName=名称\nbtnOk=好\n");
    TFrmSample f;
    QVERIFY(showActive(&f));

    QStringList keys, texts;
    QString message;
    onNextModal([&](QWidget *editor) {
        auto *list = editor->findChild<QTreeWidget *>("bsSkinListView1");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            keys << list->topLevelItem(i)->text(0);
            texts << list->topLevelItem(i)->text(1);
        }
        auto *edit = editor->findChild<QLineEdit *>("bsSkinEdit1");
        // Without a selection "修改" changes nothing.
        edit->setText("无效");
        editor->findChild<QPushButton *>("bsSkinSpeedButton1")->click();
        // Select lblName, type, Enter in the edit.
        list->setCurrentItem(list->topLevelItem(1));
        // The list keeps the order of the file, so item 1 is lblName. The edit must show its
        // stored text, not the one typed while nothing was selected.
        const QString shownInEdit = edit->text();
        edit->setFocus();
        edit->selectAll();
        edit->insert("客户名称");   // QTest types ASCII only
        QTest::keyClick(edit, Qt::Key_Return);
        texts << shownInEdit;
        // Saving brings up a message on top of the editor, so the handler for it must be waiting
        // before sptOK is clicked. It closes the message first and the editor after it.
        onNextModal([&message, editor](QWidget *msg) {
            message = msg->findChild<QLabel *>("lblMsg")->text();
            msg->findChild<QPushButton *>("sbtClose")->click();
            editor->findChild<QPushButton *>("sptClose")->click();
        }, editor);
        editor->findChild<QPushButton *>("sptOK")->click();
    });
    f.CtrlF1Execute();

    QCOMPARE(keys, QStringList({"caption", "lblName", "btnOk"}));
    // Three texts from the list, then the one the edit showed on selecting lblName, hence "名称"
    // twice.
    QCOMPARE(texts, QStringList({"样例窗口", "名称", "好", "名称"}));
    QCOMPARE(message, QString("1029"));   // empty language.ini: the number itself
    zq::IniFile cs(dir.file("language.cs"));
    // Saving must keep the keys and their order and change lblName alone. Checking the caption
    // also shows that the click without a selection did no harm.
    QCOMPARE(cs.keys("FrmSample"), QStringList({"caption", "lblName", "btnOk"}));
    QCOMPARE(cs.value("FrmSample", "lblName"), QString("客户名称"));
    QCOMPARE(cs.value("FrmSample", "caption"), QString("样例窗口"));
    QCOMPARE(f.lblName->text(), QString("客户名称"));
    QCOMPARE(f.btnOk->text(), QString("好"));
    QCOMPARE(f.windowTitle(), QString("样例窗口"));
}

void TestFrmBase::ctrlF1_captureMode()
{
    zqtest::TestAppDir dir;
    dir.writeFile("language.cs", "[FrmSample]\nlblName=旧名称\n");
    // The provider is static, so the earlier one is kept and put back for whatever runs next.
    const auto old = TFrmBase::captionCaptureProvider;
    TFrmBase::captionCaptureProvider = [] { return true; };
    TFrmSample f;
    onNextModal([](QWidget *editor) { editor->findChild<QPushButton *>("sptClose")->click(); });
    f.CtrlF1Execute();
    TFrmBase::captionCaptureProvider = old;

    zq::IniFile cs(dir.file("language.cs"));
    // The file had only lblName, which keeps its place and its old text. The keys it lacked,
    // caption and btnOk, are added behind it with the texts from the form; the edits and the grid
    // get none.
    QCOMPARE(cs.keys("FrmSample"), QStringList({"lblName", "caption", "btnOk"}));
    QCOMPARE(cs.value("FrmSample", "lblName"), QString("旧名称"));
    QCOMPARE(cs.value("FrmSample", "btnOk"), QString("确定"));
    QCOMPARE(f.lblName->text(), QString("名称"));   // capture changes nothing on screen
}

ZQ_TEST_MAIN(TestFrmBase)
#include "tst_frmbase.moc"
