// The discount-plan window: plans, category factors, import, one factor for all, rights.
#include "DataGrid.h"
#include "Db.h"
#include "FrmBaseDisFA.h"
#include "Messenger.h"
#include "Modules.h"
#include "RecordingMessenger.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

using namespace zq;
using namespace zq::core;

namespace {

// Returns -1 when the query yields no value. No expected count is negative, so a failed query
// cannot pass for an empty table, even where 0 is expected.
qint64 count(Db &db, const QString &sql, const QVariantList &params = {})
{
    const auto v = db.scalar(sql, params);
    return v ? v->toLongLong() : -1;
}

// Inserted out of code order on purpose: 01 can only come first in the window if the import or the
// list sorts by code.
bool fillCategories(Db &db)
{
    return db.exec("INSERT INTO B_ChuPinType (ID, TName) VALUES ('02', '凉菜'), ('01', '热菜'), ('03', '酒水')");
}

} // namespace

// Each test builds its own database and window, while the message recorder, the log of numbered
// messages and the prepared answers are shared and put back by init().
class TestDbDiscountPlans : public QObject {
    Q_OBJECT
    zqtest::RecordingMessenger rec{zqtest::RecordingMessenger::QuestionsAmongMessages};
    zqtest::TestAppDir dir;
    // Also receives a line for each input prompt, so one comparison shows both what was asked and
    // in which order.
    QStringList shown;       // numbered messages
    // Returned for every numbered message, including plain notices, where it makes no difference
    // to the checks.
    bool confirmAnswer = true;
    QString answer;          // what the input asks returns

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        // Captures this, so a test can change confirmAnswer between two clicks and the next
        // question sees the new value.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            shown << id;
            return confirmAnswer;
        };
        TFrmBaseDisFA::inputText = [this](QWidget *, const QString &prompt, const QString &initial,
                                          const QString &hint) {
            // Joins the three texts with bars: the prompt 折扣 with no initial text and the hint 0
            // is logged as "input:折扣||0".
            shown << QStringLiteral("input:%1|%2|%3").arg(prompt, initial, hint);
            return answer;
        };
    }
    void cleanupTestCase()
    {
        Messenger::install(nullptr);
        TFrmBaseDisFA::inputText = nullptr;
    }
    // Qt Test calls this before each test function and before each data row, so no answer or
    // logged message carries over.
    void init()
    {
        rec.reset();
        shown.clear();
        confirmAnswer = true;
        answer.clear();
    }

    void registered()
    {
        zq::dinein::registerDiscountPlans();
        QVERIFY(ModuleDispatcher::isRegistered(5101));
        // Takes the module out again so that the dispatcher's global table is left without it for
        // the tests that follow.
        ModuleDispatcher::unregisterModule(5101);
    }

    // A new plan starts at factor 1 with no categories; saving writes it.
    void newPlanSaved()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fillCategories(t.db()));
        TFrmBaseDisFA w(t.db());
        // Grants all rights, so the clicks below are not stopped by the check that rights()
        // covers.
        w.RightsMask = ModuleDispatcher::UncontrolledMask;
        w.show();
        QCOMPARE(w.plans()->rowCount(), 0);

        QTest::mouseClick(w.bsSkinSpeedButton6, Qt::LeftButton);
        QCOMPARE(w.plans()->rowCount(), 1);
        QCOMPARE(w.plans()->item(0, TFrmBaseDisFA::PlanDiscount)->text(), QStringLiteral("1"));
        QCOMPARE(w.details()->rowCount(), 0);
        // Edits the model directly. The new row exists only in the window at this point, which the
        // count of 0 in the table confirms.
        w.plans()->item(0, TFrmBaseDisFA::PlanName)->setText(QStringLiteral("会员价"));
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFA"), 0);

        QTest::mouseClick(w.bsSkinSpeedButton1, Qt::LeftButton);
        QCOMPARE(shown, QStringList{"1042"});
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFA WHERE disName = ? AND discount = 1", {"会员价"}), 1);
        // The window has to take over the key the database gave the new row, because category rows
        // are stored under that key.
        QVERIFY(w.currentPlanId() != 0);
        // Categories exist in the database, yet saving a plan does not attach them; that takes a
        // separate import.
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFADetail"), 0);
    }

    // Import adds the missing categories once, ordered by code; a factor for all
    // rows stays in the window until saved; empty and non-numeric answers change nothing.
    void importAndFactorForAll()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fillCategories(t.db()));
        QVERIFY(t.db().exec("INSERT INTO disFA (disName, discount) VALUES ('八折', 1)"));
        TFrmBaseDisFA w(t.db());
        w.RightsMask = ModuleDispatcher::UncontrolledMask;
        w.show();
        // Read without selecting anything first: the window makes the first plan current when it
        // opens.
        const qint64 plan = w.currentPlanId();
        QVERIFY(plan != 0);

        QTest::mouseClick(w.bsSkinSpeedButton5, Qt::LeftButton);
        // The second click finds all three categories already under the plan and must add none, so
        // the count stays 3 and not 6. The rows are in the table without a click on save.
        QTest::mouseClick(w.bsSkinSpeedButton5, Qt::LeftButton);
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFADetail WHERE disFAAut_ID = ?", {plan}), 3);
        QCOMPARE(w.details()->rowCount(), 3);
        QCOMPARE(w.details()->item(0, TFrmBaseDisFA::DetailCode)->text(), QStringLiteral("01"));
        QCOMPARE(w.details()->item(0, TFrmBaseDisFA::DetailName)->text(), QStringLiteral("热菜"));

        answer = QString();
        QTest::mouseClick(w.bsSkinSpeedButton7, Qt::LeftButton);
        // The prompt did appear, so the unchanged factor below comes from the answer and not from
        // a click that had no effect.
        QCOMPARE(shown, QStringList{"input:折扣||0"});
        QCOMPARE(w.details()->item(1, TFrmBaseDisFA::DetailDiscount)->text(), QStringLiteral("1"));

        answer = QStringLiteral("八折");
        QTest::mouseClick(w.bsSkinSpeedButton7, Qt::LeftButton);
        // The refusal of a non-numeric answer goes through Messenger, so it is found in the
        // recorder and not among the numbered messages.
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(w.details()->item(1, TFrmBaseDisFA::DetailDiscount)->text(), QStringLiteral("1"));

        answer = QStringLiteral("0.8");
        QTest::mouseClick(w.bsSkinSpeedButton7, Qt::LeftButton);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(w.details()->item(r, TFrmBaseDisFA::DetailDiscount)->text(), QStringLiteral("0.8"));
        // Filling every row must leave the selection on the first one.
        QCOMPARE(w.DBGrid2->currentIndex().row(), 0);
        // All three rows still hold 1 in the database although the grid shows 0.8; only the save
        // button writes them.
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFADetail WHERE Discount = 1"), 3);

        // The three input prompts are logged here already and would spoil the exact comparison
        // after the save.
        shown.clear();
        QTest::mouseClick(w.bsSkinSpeedButton3, Qt::LeftButton);
        QCOMPARE(shown, QStringList{"1042"});
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFADetail WHERE Discount = 0.8"), 3);
    }

    // A factor edited under one plan is kept while another plan is shown, and saved.
    void unsavedFactorsSurvivePlanMoves()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fillCategories(t.db()));
        QVERIFY(t.db().exec("INSERT INTO disFA (disName, discount) VALUES ('A', 1), ('B', 1)"));
        TFrmBaseDisFA w(t.db());
        w.RightsMask = ModuleDispatcher::UncontrolledMask;
        w.show();
        // Imports for plan A only, the current one. Plan B stays without categories, which is how
        // the empty list below shows that the plan really changed.
        QTest::mouseClick(w.bsSkinSpeedButton5, Qt::LeftButton);
        const qint64 planA = w.currentPlanId();

        // Type into the first factor cell of plan A.
        const QModelIndex cell = w.details()->index(0, TFrmBaseDisFA::DetailDiscount);
        w.DBGrid2->setCurrentIndex(cell);
        w.DBGrid2->edit(cell);
        // The line edit exists only while the cell is being edited, so it is looked up after
        // edit() and checked before use.
        auto *editor = w.DBGrid2->findChild<QLineEdit *>();
        QVERIFY(editor);
        // Selecting the old factor makes the typing replace it; otherwise 0.75 would be added to
        // the text already there.
        editor->selectAll();
        QTest::keyClicks(editor, "0.75");
        QTest::keyClick(editor, Qt::Key_Return); // the delegate commits on the next turn of the loop
        QTRY_COMPARE(w.details()->item(0, TFrmBaseDisFA::DetailDiscount)->text(), QStringLiteral("0.75"));

        // Moving away and back makes the window rebuild its category list, so the 0.75 seen again
        // must come from the edits it holds, as nothing has been saved yet.
        w.DBGrid1->setCurrentIndex(w.plans()->index(1, TFrmBaseDisFA::PlanName));
        QCOMPARE(w.details()->rowCount(), 0);
        w.DBGrid1->setCurrentIndex(w.plans()->index(0, TFrmBaseDisFA::PlanName));
        QCOMPARE(w.details()->item(0, TFrmBaseDisFA::DetailDiscount)->text(), QStringLiteral("0.75"));

        QTest::mouseClick(w.bsSkinSpeedButton3, Qt::LeftButton);
        // Filters by plan and category code as well as by factor, to prove that the value went to
        // the row that was edited.
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFADetail WHERE disFAAut_ID = ? AND ID = '01' AND Discount = 0.75",
                       {planA}),
                 1);
    }

    // A text that is not a number in a factor cell is refused with a message.
    void notANumberInGrid()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(t.db().exec("INSERT INTO disFA (disName, discount) VALUES ('A', 0.9)"));
        TFrmBaseDisFA w(t.db());
        w.RightsMask = ModuleDispatcher::UncontrolledMask;
        w.show();
        w.plans()->item(0, TFrmBaseDisFA::PlanDiscount)->setText(QStringLiteral("九折"));
        QCOMPARE(rec.messages.size(), 1);
        // The refused text is replaced by the previous factor, so the cell never keeps something
        // that could not be saved.
        QCOMPARE(w.plans()->item(0, TFrmBaseDisFA::PlanDiscount)->text(), QStringLiteral("0.9"));
        // Saving after the refusal must write the restored 0.9 and not the rejected text.
        QTest::mouseClick(w.bsSkinSpeedButton1, Qt::LeftButton);
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFA WHERE discount = 0.9"), 1);
    }

    // Deleting a plan removes its categories with it; declining the question keeps both.
    void deletePlan()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fillCategories(t.db()));
        QVERIFY(t.db().exec("INSERT INTO disFA (disName, discount) VALUES ('A', 1), ('B', 1)"));
        TFrmBaseDisFA w(t.db());
        w.RightsMask = ModuleDispatcher::UncontrolledMask;
        w.show();
        QTest::mouseClick(w.bsSkinSpeedButton5, Qt::LeftButton);
        w.DBGrid1->setCurrentIndex(w.plans()->index(1, TFrmBaseDisFA::PlanName));
        QTest::mouseClick(w.bsSkinSpeedButton5, Qt::LeftButton);
        // Three categories under each of the two plans.
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFADetail"), 6);
        w.DBGrid1->setCurrentIndex(w.plans()->index(0, TFrmBaseDisFA::PlanName));
        // Remembered before the deletion, when the window still has plan A as the current one.
        const qint64 planA = w.currentPlanId();

        confirmAnswer = false;
        QTest::mouseClick(w.bsSkinSpeedButton2, Qt::LeftButton);
        // One question was asked, and declining it leaves both plans in the table.
        QCOMPARE(shown, QStringList{"1038"});
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFA"), 2);

        confirmAnswer = true;
        QTest::mouseClick(w.bsSkinSpeedButton2, Qt::LeftButton);
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFA WHERE Aut_ID = ?", {planA}), 0);
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFADetail WHERE disFAAut_ID = ?", {planA}), 0);
        // Of the six category rows, plan A's three are gone and plan B's three remain, so the
        // deletion is limited to its own plan.
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFADetail"), 3);
        QCOMPARE(w.plans()->rowCount(), 1);
        // Plan B becomes current by itself, and its categories replace those of the deleted plan.
        QCOMPARE(w.details()->rowCount(), 3);

        // One category row of the remaining plan.
        QTest::mouseClick(w.bsSkinSpeedButton4, Qt::LeftButton);
        // The row leaves the table with the click, from 3 to 2, without a save.
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFADetail"), 2);
        QCOMPARE(w.details()->rowCount(), 2);
    }

    // Each button asks for its right: message "1064" and nothing done.
    void rights_data()
    {
        // Buttons are given by object name because the window is created later, in the test
        // itself. Filling in one factor for all rows asks for the Add right, like the import, and
        // not for Save.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("right");
        QTest::newRow("new plan") << "bsSkinSpeedButton6" << int(ModuleDispatcher::Add);
        QTest::newRow("save plans") << "bsSkinSpeedButton1" << int(ModuleDispatcher::Save);
        QTest::newRow("delete plan") << "bsSkinSpeedButton2" << int(ModuleDispatcher::Delete);
        QTest::newRow("save factors") << "bsSkinSpeedButton3" << int(ModuleDispatcher::Save);
        QTest::newRow("import") << "bsSkinSpeedButton5" << int(ModuleDispatcher::Add);
        QTest::newRow("factor for all") << "bsSkinSpeedButton7" << int(ModuleDispatcher::Add);
    }
    void rights()
    {
        QFETCH(QString, button);
        QFETCH(int, right);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fillCategories(t.db()));
        QVERIFY(t.db().exec("INSERT INTO disFA (disName, discount) VALUES ('A', 1)"));
        TFrmBaseDisFA w(t.db());
        // Clears just the one right and keeps the others, so a refusal can only come from the
        // right named in the row.
        w.RightsMask = ModuleDispatcher::UncontrolledMask & ~right;
        w.show();
        // A usable factor is ready, and questions are answered with yes. If the check let the
        // click through, the action would go ahead and show up in the comparisons below.
        answer = QStringLiteral("0.5");
        auto *b = w.findChild<QPushButton *>(button);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        // Exactly one entry: an input prompt or a confirmation before the refusal would be listed
        // here too.
        QCOMPARE(shown, QStringList{"1064"});
        QCOMPARE(w.plans()->rowCount(), 1);
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFA"), 1);
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM disFADetail"), 0);
    }
};

ZQ_TEST_MAIN(TestDbDiscountPlans)
#include "tst_db_discountplans.moc"
