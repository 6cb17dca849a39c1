// The options window driven for real: a change saved is in the common object
// at once; the save right, the two default schemes, the drawer program and the
// shift grid; the table map's check of the default schemes.
#include "AdminModules.h"
#include "DbValues.h"
#include "FrmBaseSysOption.h"
#include "MessengerTest.h"
#include "Modules.h"
#include "Stations.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace zq;
using namespace zq::core;
using zqtest::intOf;
using zqtest::textOf;

namespace {

// Bits 1 to 11 set and bit 0 clear (2 + 4 + ... + 2048 = 4094). A test takes a single right away
// by masking its bit out.
constexpr int kAllRights = 4094;

// Default schemes as an installation has them after its first start.
bool withDefaults(Db &db)
{
    // RETURNING hands back the generated keys, which the options row then refers to. If either
    // insert fails, && stops before the results are dereferenced and the function returns false.
    const auto xf = db.scalar("INSERT INTO B_XF (X_ID, XWay, XType) VALUES ('00', '默认消费', '正常消费') RETURNING Aut_ID");
    const auto fa = db.scalar("INSERT INTO disFA (disName, discount) VALUES ('不折扣', 1) RETURNING Aut_ID");
    return xf && fa && db.exec("UPDATE S_Option SET XFAut_ID = ?, disFAAut_ID = ?", {xf->toInt(), fa->toInt()});
}

// Finds the editor of an S_Option column. T must be the widget class the window uses for that
// column: otherwise the cast gives null, and the callers use the pointer directly.
template <typename T>
T *field(TFrmBaseSysOption &w, const char *column)
{
    return qobject_cast<T *>(w.editor(QLatin1String(column)));
}

// Makes the cell current and then changes its item, which sends the table's change signals much as
// a finished edit would. The row must already exist with an item in that cell.
void typeInto(QTableWidget *grid, int row, int col, const QString &text)
{
    grid->setCurrentCell(row, col);
    grid->item(row, col)->setText(text);
}

} // namespace

// Messages arrive by two ways and are checked apart: those of the window itself in the inherited
// rec, those sent through ModuleDispatcher::showMessage in shown.
class TestOptionsWindow : public zqtest::MessengerTest {
    Q_OBJECT

    QStringList shown;   // numbered messages of the rights test and the dispatcher

private slots:
    // Qt Test calls this before each test function. The hooks are static and outlive a test, so
    // they are set again here and the lists start empty. The message hook answers false, as if a
    // question had been declined.
    void init()
    {
        rec.reset();
        shown.clear();
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            shown << id;
            return false;
        };
        // Loads into the common object golPub points to at the time of the call, not at the time
        // of init(); without one the reload reports failure.
        TFrmBaseSysOption::reloadOptions = [](QString *error) { return golPub && golPub->LoadOptions(error); };
    }

    // A change saved in the window is what every later window reads.
    void savedChangeIsReloaded()
    {
        zqtest::Station s;
        QVERIFY(s.ok);
        QVERIFY(withDefaults(s.db()));
        // Brings the common object to the stored state first. It then holds 30, so the 15 found
        // after the save can only have come from the reload.
        QVERIFY(s.pub.LoadOptions());
        QCOMPARE(s.pub.refreshTime, 30);

        TFrmBaseSysOption w(s.db(), kAllRights, 1001);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.bsSkinPageControl1->currentIndex(), int(TFrmBaseSysOption::PageCompany));
        auto *name = field<QLineEdit>(w, "CompanyName");
        // insert() marks the field as modified, as typing does; setText() would reset that mark.
        name->insert(QStringLiteral("海港酒家"));
        auto *refresh = field<QSpinBox>(w, "refreshTime");
        refresh->setValue(15);
        field<QCheckBox>(w, "isClearRoom")->setChecked(true);
        // The box is chosen by its visible text and comes back from the reload as an enum value,
        // so the way from text to column to RoundingMode is covered as well.
        field<QComboBox>(w, "moLin")->setCurrentText(QStringLiteral("抹零到元"));
        // F4 saves and closes the window, the keyboard's way to what btnSave does in the other
        // tests.
        QTest::keyClick(&w, Qt::Key_F4);

        QVERIFY(w.Saved);
        QVERIFY(!w.isVisible());
        QCOMPARE(rec.messages, QStringList{"1029"});
        QCOMPARE(s.pub.CompanyName, QStringLiteral("海港酒家"));
        QCOMPARE(s.pub.refreshTime, 15);
        QVERIFY(s.pub.isClearRoom);
        QCOMPARE(int(s.pub.MoLinMode), int(RoundingMode::CutToUnit));
        // The card key is typed blind.
        QCOMPARE(w.edtEmpCardPWD->echoMode(), QLineEdit::Password);
    }

    void withoutSaveRightNothingIsWritten()
    {
        zqtest::Station s;
        QVERIFY(s.ok);
        QVERIFY(withDefaults(s.db()));
        // Takes out the save bit alone, so the window still opens and its fields can be edited;
        // the refusal comes at the save button.
        TFrmBaseSysOption w(s.db(), kAllRights & ~ModuleDispatcher::Save, 1001);
        w.show();
        field<QLineEdit>(w, "CompanyName")->insert(QStringLiteral("不该保存"));
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QCOMPARE(shown, QStringList{"1064"});
        QVERIFY(!w.Saved);
        // The window stays open after the refusal, so what was typed is not lost.
        QVERIFY(w.isVisible());
        QCOMPARE(textOf(s.db(), "SELECT CompanyName FROM S_Option"), QString());
    }

    // A missing default scheme keeps the window on "控制参数", where its box
    // is: on opening, on saving and on closing.
    void missingDefaultSchemeTurnsToItsBox()
    {
        zqtest::Station s;
        QVERIFY(s.ok);
        QVERIFY(withDefaults(s.db()));
        QVERIFY(s.db().exec("UPDATE S_Option SET XFAut_ID = NULL"));
        TFrmBaseSysOption w(s.db(), kAllRights, 1001, TFrmBaseSysOption::PageBusiness);
        w.show();
        // PageBusiness was asked for, but the missing scheme takes precedence over the page given
        // to the constructor.
        QCOMPARE(w.bsSkinPageControl1->currentIndex(), int(TFrmBaseSysOption::PageControl));

        // Another page is put in front first; otherwise the jump back to PageControl could not be
        // seen. The same is done before the save below.
        w.bsSkinPageControl1->setCurrentIndex(TFrmBaseSysOption::PageOther);
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QCOMPARE(rec.messages, QStringList{"1146"});
        QCOMPARE(w.bsSkinPageControl1->currentIndex(), int(TFrmBaseSysOption::PageControl));

        w.bsSkinPageControl1->setCurrentIndex(TFrmBaseSysOption::PageCompany);
        field<QLineEdit>(w, "CompanyName")->insert(QStringLiteral("不该保存"));
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QCOMPARE(rec.messages, (QStringList{"1146", "1146"}));
        QCOMPARE(w.bsSkinPageControl1->currentIndex(), int(TFrmBaseSysOption::PageControl));
        // The save is refused as a whole: the company name is valid, yet it is not written while a
        // scheme is missing.
        QCOMPARE(textOf(s.db(), "SELECT CompanyName FROM S_Option"), QString());

        // Choosing the first scheme in the box is enough for the next save to go through.
        w.cbXF->setCurrentIndex(0);
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QVERIFY(w.Saved);
        QVERIFY(intOf(s.db(), "SELECT XFAut_ID FROM S_Option") > 0);
    }

    void drawerProgram()
    {
        zqtest::Station s;
        QVERIFY(s.ok);
        QVERIFY(withDefaults(s.db()));
        TFrmBaseSysOption w(s.db(), kAllRights, 1001);
        w.show();
        // isVisible() is false for everything on a page that is not in front, so the page must be
        // turned before the checks on edtBoxFile mean anything.
        w.bsSkinPageControl1->setCurrentIndex(TFrmBaseSysOption::PageOther);
        QVERIFY(!w.edtBoxFile->isVisible());
        w.cbOpenBox->setCurrentText(QStringLiteral("外部程序"));
        QVERIFY(w.edtBoxFile->isVisible());
        w.cbOpenBox->setCurrentText(QStringLiteral("有钱箱接打印机"));
        QVERIFY(!w.edtBoxFile->isVisible());
        w.cbOpenBox->setCurrentText(QStringLiteral("外部程序"));

        // The file button fills the box; a file that cannot run is refused.
        QVERIFY(s.dir.copyFromBuild(QStringLiteral("language.ini")));
        const QString notRunnable = s.dir.file(QStringLiteral("drawer.txt"));
        // A plain text file without the right to execute, which is what makes the save refuse it.
        s.dir.writeFile(QStringLiteral("drawer.txt"), "open");
        // Stands in for the file dialog, which would block the test. The path is captured by value
        // because the static hook outlives this function's variables.
        TFrmBaseSysOption::chooseBoxFile = [notRunnable](QWidget *) { return notRunnable; };
        QTest::mouseClick(w.btnBoxFile, Qt::LeftButton);
        QCOMPARE(w.edtBoxFile->text(), notRunnable);
        // Turns away from the page so that the refused save has to bring it back to the front.
        w.bsSkinPageControl1->setCurrentIndex(TFrmBaseSysOption::PageCompany);
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QVERIFY(!w.Saved);
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY2(rec.messages[0].contains(notRunnable), qPrintable(rec.messages[0]));
        QCOMPARE(w.bsSkinPageControl1->currentIndex(), int(TFrmBaseSysOption::PageOther));
        // The chosen way of opening the drawer was refused together with its file, so the database
        // still has "无".
        QCOMPARE(textOf(s.db(), "SELECT OpenBox FROM S_Option"), QStringLiteral("无"));

        // A program found on any usual Linux system, so this test needs such a platform.
        w.edtBoxFile->setText(QStringLiteral("/bin/true"));
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QVERIFY(w.Saved);
        QCOMPARE(textOf(s.db(), "SELECT BoxFile FROM S_Option"), QStringLiteral("/bin/true"));
    }

    // A shift posted in its grid stays when the window is closed without a
    // save; a row still being edited goes in with the save.
    void shiftRows()
    {
        zqtest::Station s;
        QVERIFY(s.ok);
        QVERIFY(withDefaults(s.db()));
        {
            // This window lives in a block of its own and is destroyed before the second is
            // created, so the second can show only what reached the database.
            TFrmBaseSysOption w(s.db(), kAllRights, 1001);
            w.show();
            w.bsSkinPageControl1->setCurrentIndex(TFrmBaseSysOption::PageBusiness);
            QTest::mouseClick(w.btnShiftAdd, Qt::LeftButton);
            QCOMPARE(w.gridShifts->rowCount(), 1);
            // Grid column 2 is the name, 3 the beginning and 4 the end of the shift.
            typeInto(w.gridShifts, 0, 2, QStringLiteral("午市"));
            typeInto(w.gridShifts, 0, 3, QStringLiteral("10:30"));
            typeInto(w.gridShifts, 0, 4, QStringLiteral("1400"));
            QTest::mouseClick(w.btnShiftPost, Qt::LeftButton);
            QVERIFY(!rec.messages.isEmpty());   // "1400" is not a time
            QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM B_BC"), 0);
            // The refused row stays in the grid, so correcting the one bad cell is enough to post
            // it.
            typeInto(w.gridShifts, 0, 4, QStringLiteral("14:00"));
            QTest::mouseClick(w.btnShiftPost, Qt::LeftButton);
            QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM B_BC"), 1);
            // -1 means that no row waits to be posted; otherwise the index of the waiting row is
            // returned, as with 1 further down.
            QCOMPARE(w.pendingShiftRow(), -1);
            QTest::mouseClick(w.btnClose, Qt::LeftButton);
            QVERIFY(!w.Saved);
        }
        QCOMPARE(textOf(s.db(), "SELECT B_Name FROM B_BC"), QStringLiteral("午市"));

        rec.reset();
        // Set directly in the database, since the grid has no cell for it. A post that rewrote the
        // whole row from the grid would lose it.
        QVERIFY(s.db().exec("UPDATE B_BC SET Remark = '节假日'"));
        TFrmBaseSysOption w(s.db(), kAllRights, 1001);
        w.show();
        QCOMPARE(w.gridShifts->rowCount(), 1);
        QCOMPARE(w.gridShifts->item(0, 3)->text(), QStringLiteral("10:30"));
        // An edited row is posted when another is added; its remark, which
        // the grid does not show, stays.
        typeInto(w.gridShifts, 0, 2, QStringLiteral("午餐"));
        QTest::mouseClick(w.btnShiftAdd, Qt::LeftButton);
        QCOMPARE(textOf(s.db(), "SELECT B_Name FROM B_BC"), QStringLiteral("午餐"));
        QCOMPARE(textOf(s.db(), "SELECT Remark FROM B_BC"), QStringLiteral("节假日"));
        typeInto(w.gridShifts, 1, 2, QStringLiteral("晚市"));
        typeInto(w.gridShifts, 1, 3, QStringLiteral("17:00"));
        typeInto(w.gridShifts, 1, 4, QStringLiteral("22:00"));
        // The second row is filled in but not posted; saving the options has to post it as well.
        QCOMPARE(w.pendingShiftRow(), 1);
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QVERIFY(w.Saved);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM B_BC WHERE B_Name = '晚市'"), 1);
    }

    void ruleNoteTogglesDesignMode()
    {
        zqtest::Station s;
        QVERIFY(s.ok);
        QVERIFY(withDefaults(s.db()));
        TFrmBaseSysOption w(s.db(), kAllRights, 1001, TFrmBaseSysOption::PageRules);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Hidden in normal use and shown in design mode, which makes it the visible sign of the
        // mode.
        const int typeCol = 9;
        QVERIFY(w.gridRules->isColumnHidden(typeCol));
        QVERIFY(!(w.gridRules->item(0, 0)->flags() & Qt::ItemIsEditable));
        // A double click on the note turns design mode on and the next one turns it off. The mode
        // also decides whether the first column can be edited.
        QTest::mouseDClick(w.lblRuleNote, Qt::LeftButton);
        QVERIFY(!w.gridRules->isColumnHidden(typeCol));
        QVERIFY(w.gridRules->item(0, 0)->flags() & Qt::ItemIsEditable);
        QTest::mouseDClick(w.lblRuleNote, Qt::LeftButton);
        QVERIFY(w.gridRules->isColumnHidden(typeCol));

        // A rule edited in the grid is saved with the options.
        w.gridRules->item(0, 1)->setText(QStringLiteral("ZZ"));
        // The cell changed above is the Prex of row 0, which the check below expects to be the
        // rule for 'XFMaster'.
        QTest::mouseClick(w.btnSave, Qt::LeftButton);
        QVERIFY(w.Saved);
        QCOMPARE(textOf(s.db(), "SELECT Prex FROM D_BID WHERE BillType = 'XFMaster'"), QStringLiteral("ZZ"));
    }

    // The table map asks for both default schemes first: 1122, then the
    // options window on "控制参数"; the map opens only when asked again.
    void tableMapAsksForTheDefaults()
    {
        zqtest::Station s;
        QVERIFY(s.ok);
        QVERIFY(withDefaults(s.db()));
        QVERIFY(s.db().exec("UPDATE S_Option SET disFAAut_ID = NULL"));
        s.pub.OperatorId = QStringLiteral("1");
        // The test enters no rights rows for the modules, so the operator is made an
        // administrator.
        s.pub.IsAdmin = true;
        registerOptionModules();
        int mapsOpened = 0;
        // Replaces the table map by a counter. It returns no window, since only the fact of being
        // opened matters.
        ModuleDispatcher::registerModule(3102, [&mapsOpened](const ModuleContext &) -> QWidget * {
            ++mapsOpened;
            return nullptr;
        });
        int page = -1;
        // Must be arranged before CheckDefaultSchemes(), which does not return until the modal
        // options window is closed. The callback works inside that window, notes its page while it
        // still exists, and saves to end it.
        zqtest::whenModal<TFrmBaseSysOption>([&page](TFrmBaseSysOption *w) {
            page = w->bsSkinPageControl1->currentIndex();
            w->cbDisFA->setCurrentIndex(0);
            QTest::mouseClick(w->btnSave, Qt::LeftButton);
        });
        // False although the scheme has just been chosen: the caller must not go on with what it
        // was doing, so the map has not been opened yet.
        QVERIFY(!s.pub.CheckDefaultSchemes());
        QCOMPARE(shown, QStringList{"1122"});
        QCOMPARE(page, int(TFrmBaseSysOption::PageControl));
        QVERIFY(intOf(s.db(), "SELECT disFAAut_ID FROM S_Option") > 0);
        QCOMPARE(mapsOpened, 0);

        s.pub.OpenModule(3102);
        QCOMPARE(mapsOpened, 1);
        // The registered function refers to the local mapsOpened and the registry outlives this
        // test, so the entry has to go before the function returns.
        ModuleDispatcher::unregisterModule(3102);
        ModuleDispatcher::unregisterModule(1001);
        ModuleDispatcher::menuDesignerFactory = nullptr;
    }
};

ZQ_TEST_MAIN(TestOptionsWindow)
#include "tst_db_optionswindow.moc"
