// The till's line dialogs on real widgets: the cooking-way note with its
// surcharge, and the choice of a set meal's dishes.
#include "ButtonPanel.h"
#include "Db.h"
#include "FrmBasePosBillKW.h"
#include "FrmBaseTaoCanBOM.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

using zq::Money;
using zq::pos::ButtonPanel;
using zq::pos::PosDialogEnv;
using zq::pos::TFrmBasePosBillKW;
using zq::pos::TFrmBaseTaoCanBOM;

namespace {

// No dish row is inserted for this id; it only has to agree between B_ChupinJGWay and the dialog's
// DishAutId.
const qint64 DishWithWays = 4242;

// Keeps the order of the panel's buttons, so comparing the result checks the order as well as the
// texts.
QStringList captions(ButtonPanel *p)
{
    QStringList out;
    for (QPushButton *b : p->buttons())
        out << b->text();
    return out;
}

// Compares the whole text, so 辣 does not hit 微辣. It returns straight after the click, whose
// handler may change the dialog's buttons, and gives false when no button has the caption, so that
// a missing button fails the test at the click itself.
bool click(ButtonPanel *p, const QString &caption)
{
    for (QPushButton *b : p->buttons()) {
        if (b->text() == caption) {
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

// Fills two groups, 辣度 with 微辣 (1) and 辣 (2), and 做法 with 少盐 (0) and 打包 (0.5), plus 去皮 (3) as a
// way belonging to one dish. The caption lists expected in the tests follow this insertion order.
void addWays(zq::Db &db)
{
    db.exec(QStringLiteral("INSERT INTO B_JG (J_ID, JGTYPE) VALUES ('01', '辣度')"));
    db.exec(QStringLiteral("INSERT INTO B_JG (J_ID, JGTYPE) VALUES ('02', '做法')"));
    // The ways refer to their group by Aut_ID, which the inserts do not set, so it is read back by
    // J_ID.
    const qint64 hot = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_JG WHERE J_ID = '01'"))->toLongLong();
    const qint64 cook = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_JG WHERE J_ID = '02'"))->toLongLong();
    auto way = [&](const char *name, const char *price, qint64 group) {
        db.exec(QStringLiteral("INSERT INTO B_JGWay (JGWay, JPrice, B_JGAut_ID) VALUES (?, ?, ?)"),
                {QString::fromUtf8(name), Money::parse(QString::fromLatin1(price))->toDb(), group});
    };
    way("微辣", "1", hot);
    way("辣", "2", hot);
    way("少盐", "0", cook);
    way("打包", "0.5", cook);
    db.exec(QStringLiteral("INSERT INTO B_ChupinJGWay (B_ChuPinAut_ID, JGWay, JPrice) VALUES (?, '去皮', 3)"),
            {DishWithWays});
}

} // namespace

// Each test opens its own TestDb and works the dialogs through real mouse clicks, so no rows or
// notes carry over from one test to the next.
class TestDbPosLineDialogs : public QObject {
    Q_OBJECT

private slots:
    // A way is added when it is not yet a whole item of the note; its price once.
    void cookingWays_data()
    {
        // note is the text in the edit before the first click, maxBytes goes into NoteMaxBytes,
        // and surcharge is text that the test parses into Money.
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("surcharge");
        QTest::newRow("two ways") << "" << QStringList{"微辣", "打包"} << 255 << "微辣;打包" << "1.5";
        // The second click adds neither text nor price: the surcharge stays 2 and does not become
        // 4.
        QTest::newRow("the same way twice") << "" << QStringList{"辣", "辣"} << 255 << "辣" << "2";
        // 辣 is contained in 微辣, so a plain substring search would wrongly take it as present.
        // Compared item by item, both are added: 1 + 2 = 3.
        QTest::newRow("辣 after 微辣") << "" << QStringList{"微辣", "辣"} << 255 << "微辣;辣" << "3";
        QTest::newRow("微辣 after 辣") << "" << QStringList{"辣", "微辣"} << 255 << "辣;微辣" << "3";
        // 辣 stands in the note already and costs nothing here; only the newly added 微辣 counts,
        // giving 1 and not 3.
        QTest::newRow("already in the line's note") << "辣;少盐" << QStringList{"辣", "微辣"} << 255 << "辣;少盐;微辣"
                                                     << "1";
        // The typed text does not end in a separator, so one has to be put in before the way;
        // otherwise the two would merge into a single item.
        QTest::newRow("typed note without separator") << "不要葱" << QStringList{"少盐"} << 255 << "不要葱;少盐" << "0";
        // 微辣; is 5 GBK bytes, 辣; 3 more: the second does not fit whole.
        QTest::newRow("a way that does not fit") << "" << QStringList{"微辣", "辣"} << 6 << "微辣" << "1";
    }
    void cookingWays()
    {
        QFETCH(QString, note);
        QFETCH(QStringList, clicks);
        QFETCH(int, maxBytes);
        QFETCH(QString, result);
        QFETCH(QString, surcharge);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        addWays(t.db());
        TFrmBasePosBillKW f(t.db(), PosDialogEnv());
        f.NoteMaxBytes = maxBytes;
        f.edtKw->setText(note);
        f.show();
        // DishAutId is not set, so there are no ways of the dish's own to start with, and the
        // panel lists those of both groups.
        QVERIFY(!f.chkDefault->isChecked());
        QCOMPARE(captions(f.pnlWay), (QStringList{"微辣", "辣", "少盐", "打包"}));
        for (const QString &c : clicks)
            QVERIFY(click(f.pnlWay, c));
        QTest::mouseClick(f.btnOk, Qt::LeftButton);
        QVERIFY(f.Accepted);
        QCOMPARE(f.Note, result);
        QCOMPARE(f.Surcharge, *Money::parse(surcharge));
    }

    void clearKeyAndExit()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        addWays(t.db());
        TFrmBasePosBillKW f(t.db(), PosDialogEnv());
        // Put in directly and not through a way button, so the surcharge is still zero; that
        // decides what the clear key does.
        f.edtKw->setText(QStringLiteral("少盐;"));
        f.show();
        // Nothing charged yet: the key takes the last character.
        QTest::mouseClick(f.btnClear, Qt::LeftButton);
        QCOMPARE(f.edtKw->text(), QStringLiteral("少盐"));
        // A charged way added: the key empties note and surcharge.
        QVERIFY(click(f.pnlWay, QStringLiteral("辣")));
        // The surcharge is already up to date after the click, before the dialog is confirmed.
        QCOMPARE(f.Surcharge, Money::fromInt(2));
        QTest::mouseClick(f.btnClear, Qt::LeftButton);
        // Note and surcharge have to go together, or a charge would remain for a way no longer in
        // the note.
        QCOMPARE(f.edtKw->text(), QString());
        QVERIFY(f.Surcharge.isZero());
        QTest::mouseClick(f.btnExit, Qt::LeftButton);
        QVERIFY(!f.Accepted);
    }

    // A dish with ways of its own shows them, without the groups, until 出品默认
    // is unticked; a group shows its ways only.
    void dishWaysAndGroups()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        addWays(t.db());
        TFrmBasePosBillKW f(t.db(), PosDialogEnv());
        // Set before show, because the opening state of the tick box and both panels depends on
        // it.
        f.DishAutId = DishWithWays;
        f.show();
        QVERIFY(f.chkDefault->isChecked());
        // isHidden looks at the panel's own state, whereas isVisible would also depend on its
        // parents being shown.
        QVERIFY(f.pnlGroup->isHidden());
        QCOMPARE(captions(f.pnlWay), QStringList{"去皮"});
        QTest::mouseClick(f.chkDefault, Qt::LeftButton);
        QVERIFY(!f.pnlGroup->isHidden());
        QCOMPARE(captions(f.pnlGroup), (QStringList{"辣度", "做法"}));
        QVERIFY(click(f.pnlGroup, QStringLiteral("做法")));
        // Two of the four ways remain: those of 辣度 drop out, and so does the dish's own 去皮.
        QCOMPARE(captions(f.pnlWay), (QStringList{"少盐", "打包"}));
    }

    // The set meal whose dishes add up to its number closes by itself with all of
    // them; otherwise the compulsory dishes stand chosen and stay, and 下单 wants
    // the number made up.
    void setMealAutoConfirm()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zq::Db &db = t.db();
        QVERIFY(db.exec(QStringLiteral("INSERT INTO B_TaoCan (T_ID, TName, TPrice, CPAmount) VALUES ('T1', '午餐A', 30, 3)")));
        const qint64 id = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_TaoCan WHERE T_ID = 'T1'"))->toLongLong();
        // D1 gives 2 and D2 gives 1, together the meal's CPAmount of 3. D2 is not compulsory, yet
        // it is taken too, because nothing is left to choose.
        for (const auto &[code, amount, sel] : {std::tuple{"D1", 2, 1}, std::tuple{"D2", 1, 0}})
            QVERIFY(db.exec(QStringLiteral("INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, C_ID, C_Name, Unit, Amount, isSel) "
                                           "VALUES (?, ?, ?, '份', ?, ?)"),
                            {id, QString::fromLatin1(code), QString::fromLatin1(code), amount, sel}));
        TFrmBaseTaoCanBOM f(db, PosDialogEnv());
        f.T_ID = QStringLiteral("T1");
        f.show();
        // The dialog confirms itself after opening, so the check has to keep the event loop
        // running until the window is gone.
        QTRY_VERIFY(!f.isVisible());
        QVERIFY(f.Accepted);
        QCOMPARE(f.Chosen.size(), 2);
        QCOMPARE(f.Chosen.at(0).C_ID, QStringLiteral("D1"));
        QCOMPARE(f.Chosen.at(0).Amount, Money::fromInt(2));
    }

    void setMealChoice()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zq::Db &db = t.db();
        QVERIFY(db.exec(QStringLiteral("INSERT INTO B_TaoCan (T_ID, TName, TPrice, CPAmount) VALUES ('T2', '午餐B', 40, 5)")));
        const qint64 id = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_TaoCan WHERE T_ID = 'T2'"))->toLongLong();
        struct Row { const char *code, *zone; int amount, sel; };
        // The quantities add up to 1 + 1 + 0 + 2 = 4, short of the meal's 5, so the dialog stays
        // open for a choice. A is compulsory and has no group; C's quantity of 0 tests the
        // default.
        for (const Row &r : {Row{"A", "", 1, 1}, Row{"B", "主食", 1, 0}, Row{"C", "主食", 0, 0}, Row{"E", "饮料", 2, 0}})
            QVERIFY(db.exec(QStringLiteral("INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, C_ID, C_Name, TName, Unit, Amount, "
                                           "isSel) VALUES (?, ?, ?, ?, '份', ?, ?)"),
                            {id, QString::fromLatin1(r.code), QString::fromLatin1(r.code), QString::fromUtf8(r.zone),
                             r.amount, r.sel}));
        QStringList keypad; // what the keypad will give, in turn
        int keypadCalls = 0;
        PosDialogEnv env;
        QStringList shown;
        // An exhausted list gives an empty string, which stands for a keypad closed without a
        // value. The lists and the counter are captured by reference and must outlive the dialog.
        env.softKeypadInput = [&](QWidget *) {
            ++keypadCalls;
            return keypad.isEmpty() ? QString() : keypad.takeFirst();
        };
        env.showDialogText = [&](QWidget *, const QString &text) { shown << text; };
        // The dialog takes env by value, so the callbacks have to be in place before this line.
        TFrmBaseTaoCanBOM f(db, env);
        f.T_ID = QStringLiteral("T2");
        f.show();
        QCOMPARE(f.lblTName->text(), QStringLiteral("午餐B"));
        QCOMPARE(f.tabZones->count(), 3); // 全部, 主食, 饮料
        // Every cell of the column must hold an item, since its text is read without a null check.
        // In grdChosen, column 1 is the code and column 4 the quantity.
        auto column = [](QTableWidget *g, int col) {
            QStringList out;
            for (int r = 0; r < g->rowCount(); ++r)
                out << g->item(r, col)->text();
            return out;
        };
        QTRY_COMPARE(column(f.grdChosen, 1), QStringList{"A"});
        // A is missing from the offer because it already stands in the chosen list.
        QCOMPARE(column(f.grdItems, 0), (QStringList{"B", "C", "E"}));
        // The compulsory dish can neither go nor change its quantity.
        f.grdChosen->setCurrentCell(0, 0);
        QTest::mouseClick(f.btnDelete, Qt::LeftButton);
        QTest::mouseClick(f.btnAmount, Qt::LeftButton);
        QCOMPARE(column(f.grdChosen, 1), QStringList{"A"});
        // The quantity button refuses a compulsory dish before asking, so the keypad is never
        // opened for it.
        QCOMPARE(keypadCalls, 0);
        // A tab shows its own dishes still on offer.
        f.tabZones->setCurrentIndex(1);
        // Tab 0 is 全部, so tab 1 is 主食; E belongs to 饮料 and disappears.
        QCOMPARE(column(f.grdItems, 0), (QStringList{"B", "C"}));
        f.grdItems->setCurrentCell(1, 0);
        QTest::mouseClick(f.btnSelect, Qt::LeftButton); // C, quantity 0 taken as 1
        QCOMPARE(column(f.grdItems, 0), QStringList{"B"});
        QCOMPARE(column(f.grdChosen, 4), (QStringList{"1", "1"}));
        // A with 1 and C with 1; the order below is refused because 2 is not 5.
        QCOMPARE(f.lblSum->text(), QStringLiteral("2"));
        // Not made up: refused, the window stays.
        QTest::mouseClick(f.btnOrder, Qt::LeftButton);
        QVERIFY(f.isVisible());
        QCOMPARE(shown, QStringList{"套餐配套出品选择不对，出品数量必须一样!"});
        // A quantity from the keypad; nonsense leaves it.
        f.grdChosen->setCurrentCell(1, 0);
        // One entry for each of the two clicks that follow: the first is no number and changes
        // nothing, the second raises the sum to 1 + 4 = 5, which the order accepts.
        keypad = QStringList{"abc", "4"};
        QTest::mouseClick(f.btnAmount, Qt::LeftButton);
        QCOMPARE(column(f.grdChosen, 4), (QStringList{"1", "1"}));
        QTest::mouseClick(f.btnAmount, Qt::LeftButton);
        QCOMPARE(column(f.grdChosen, 4), (QStringList{"1", "4"}));
        QTest::mouseClick(f.btnOrder, Qt::LeftButton);
        QVERIFY(f.Accepted);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.Chosen.size(), 2);
        QCOMPARE(f.Chosen.at(1).C_ID, QStringLiteral("C"));
        QCOMPARE(f.Chosen.at(1).Amount, Money::fromInt(4));
        // RowId leads back to the composition row, so it must survive the way through the chosen
        // list.
        QVERIFY(f.Chosen.at(1).RowId != 0);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output is included at the end, after the
// class.
ZQ_TEST_MAIN(TestDbPosLineDialogs)
#include "tst_db_poslinedialogs.moc"
