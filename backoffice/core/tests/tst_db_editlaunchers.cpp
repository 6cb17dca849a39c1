/*
 * Checks which form, rights and side effects the edit launchers choose for a module number,
 * without opening real forms. context() supplies callbacks that note their calls in member lists,
 * and init() registers two fake forms that store each request in runs; the tests launch a number
 * and then compare the lists. The remaining tests cover value lookups in a table and the storing
 * and loading of picture files.
 */
#include "DataRoutines.h"
#include "DataWidgets.h"
#include "EditLaunchers.h"
#include "Messenger.h"
#include "MessengerTest.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

using namespace zq;
using namespace zq::core;
using zqtest::TestDb;

class TestEditLaunchers : public zqtest::MessengerTest {
    Q_OBJECT

    QList<EditRequest> runs;
    // Numbers the launcher asked rights for, in call order; an empty list after a launch means the
    // given mask was used.
    QList<int> rightsAsked;
    QList<int> tagsSet;
    QStringList logged;
    // What the rightsFor callback answers. It is read at call time, so a test can change it after
    // making the context.
    int rights = 0;

    // The context keeps a pointer to the database and callbacks bound to this object, so it must
    // not outlive either.
    EditLaunchers::Context context(Db &db)
    {
        EditLaunchers::Context c;
        c.db = &db;
        c.rightsFor = [this](int tag) {
            rightsAsked << tag;
            return rights;
        };
        c.setModuleTag = [this](int tag) { tagsSet << tag; };
        c.logOpen = [this](const QString &name) { logged << name; };
        return c;
    }

private slots:
    // Qt Test calls this before every test function, so checks such as "runs has one entry" count
    // only the launches of that test.
    void init()
    {
        rec.reset();
        runs.clear();
        rightsAsked.clear();
        tagsSet.clear();
        logged.clear();
        rights = 0;
        EditFormRegistry::add("TFrmBaseEditListChuPin", [this](const EditRequest &r) {
            runs << r;
            return true;
        });
        // Returns isNew instead of a fixed true, so a test can see that the launcher passes on the
        // form's own result.
        EditFormRegistry::add("TFrmBaseEditBillCKDB", [this](const EditRequest &r) {
            runs << r;
            return r.isNew;
        });
    }
    // Runs after a failed test too. The registered callbacks capture this, so they are taken out
    // of the shared registry again.
    void cleanup()
    {
        EditFormRegistry::remove("TFrmBaseEditListChuPin");
        EditFormRegistry::remove("TFrmBaseEditBillCKDB");
    }

    void editForm()
    {
        zqtest::TestAppDir app;
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const auto ctx = context(t.db());

        // Rights 0 and no right for the number: "1064", no log, no form.
        QVERIFY(!EditLaunchers::openEditForm(ctx, 1004, "7", false, "", "", 0));
        QCOMPARE(rightsAsked, QList<int>{1004});
        QCOMPARE(rec.messages, QStringList{"1064"});
        QVERIFY(logged.isEmpty() && runs.isEmpty() && tagsSet.isEmpty());

        // Rights looked up for the number; the form gets the request and its flag comes back.
        rights = 4093;
        // The last argument 0 means "no mask given", so the rights come from the callback.
        QVERIFY(EditLaunchers::openEditForm(ctx, 1004, "7", true, "B_ChuPinTypeAut_ID", "3", 0));
        QCOMPARE(runs.size(), 1);
        // A reference into runs: the next launch appends to the list and may move its elements, so
        // r is used only before that.
        const EditRequest &r = runs.first();
        QCOMPARE(r.className, QString("TFrmBaseEditListChuPin"));
        QCOMPARE(r.caption, QString("出品资料编辑"));
        QCOMPARE(r.rightsMask, 4093);
        QVERIFY(r.isNew);
        QCOMPARE(r.keyValue, QString("7"));
        QCOMPARE(r.presetField, QString("B_ChuPinTypeAut_ID"));
        QCOMPARE(r.presetValue, QString("3"));
        QCOMPARE(tagsSet, QList<int>{1004});
        QCOMPARE(logged.size(), 1);

        // A given mask is used as it is.
        rightsAsked.clear();
        QVERIFY(EditLaunchers::openEditForm(ctx, 1004, "", false, "", "", 14));
        QVERIFY(rightsAsked.isEmpty());
        QCOMPARE(runs.last().rightsMask, 14);

        // Outside the table: logged, false. A form nobody registered says so.
        logged.clear();
        rec.messages.clear();
        QVERIFY(!EditLaunchers::openEditForm(ctx, 1999, "", false, "", "", 14));
        QCOMPARE(logged.size(), 1);
        // 1002 does have a form class, but init() registered none under that name, so the message
        // names the class.
        QVERIFY(!EditLaunchers::openEditForm(ctx, 1002, "", false, "", "", 14));
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(rec.messages.first().contains("TFrmBaseEditListVendor"));
    }

    void billForm()
    {
        zqtest::TestAppDir app;
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const auto ctx = context(t.db());

        // The rights are those of the bill's own module (store transfer: 5001), not the mask given.
        rights = 0;
        // Refused although 4093 is passed in, because the callback answers 0 for module 5001.
        QVERIFY(!EditLaunchers::openBillEditForm(ctx, 2005, "BillNo", true, "BillNo", "", 4093));
        QCOMPARE(rightsAsked, QList<int>{5001});
        QCOMPARE(rec.messages, QStringList{"1064"});
        QVERIFY(runs.isEmpty());

        rights = 30;
        QVERIFY(EditLaunchers::openBillEditForm(ctx, 2005, "BillNo", true, "BillNo", "", 4093));
        QCOMPARE(runs.last().rightsMask, 30);
        QCOMPARE(runs.last().number, 2005);
        QCOMPARE(runs.last().keyField, QString("BillNo"));
        // The false comes from the fake form, as isNew is false; the request did reach it, which
        // the next line confirms.
        QVERIFY(!EditLaunchers::openBillEditForm(ctx, 2005, "BillNo", false, "BillNo", "CD0001", 4093));
        QCOMPARE(runs.last().presetValue, QString("CD0001"));
        QVERIFY(tagsSet.isEmpty());   // the bill launcher leaves the module tag alone
    }

    void valueExists()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // The doubled quote is SQL for the name O'Brien. 汤 is stored twice so that the distinct
        // list below has something to merge.
        QVERIFY(t.db().exec("INSERT INTO B_ChuPinType (ID, TName) VALUES ('01', 'O''Brien'), ('02', '汤'), ('03', '汤')"));
        QVERIFY(DataRoutines::valueExists(t.db(), "B_ChuPinType", "TName", "O'Brien"));
        // The text is compared as a plain value, so it matches no row.
        QVERIFY(!DataRoutines::valueExists(t.db(), "B_ChuPinType", "TName", "' OR '1'='1"));
        // A number column is searched with the value given as text.
        QVERIFY(DataRoutines::valueExists(t.db(), "B_ChuPinType", "Aut_ID", t.db().scalar("SELECT max(Aut_ID) FROM B_ChuPinType")->toString()));
        QVERIFY(!DataRoutines::valueExists(t.db(), "B_ChuPinType", "TName = TName OR 1", "x"));

        QComboBox combo;
        combo.addItem("old");
        // Combo and list both start with "old", which shows that filling replaces their contents.
        QStringList pick{"old"};
        QVERIFY(DataWidgets::fillDistinctValues(t.db(), "B_ChuPinType", "TName", &combo, &pick));
        QStringList inCombo;
        for (int i = 0; i < combo.count(); ++i)
            inCombo << combo.itemText(i);
        // Compared before sorting, so both must hold the values in the same order; what that order
        // is stays open.
        QCOMPARE(inCombo, pick);
        pick.sort();
        QCOMPARE(pick, (QStringList{"O'Brien", "汤"}));
        // An unknown column fails and still empties the combo. The list may be null.
        QVERIFY(!DataWidgets::fillDistinctValues(t.db(), "B_ChuPinType", "Nope", &combo, nullptr));
        QCOMPARE(combo.count(), 0);
    }

    void pictures()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath("pick.bmp");
        // The two pictures differ in size, 4x3 and 2x2, so the size alone tells which one was
        // loaded.
        QImage img(4, 3, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(src, "BMP"));
        const QString folder = dir.filePath("img/chupin");

        QLabel label;
        QVERIFY(!DataWidgets::loadPicture(folder, &label, "12"));   // missing: unchanged
        QVERIFY(label.pixmap().isNull());
        QVERIFY(DataWidgets::storePicture(src, folder, &label, "12"));   // folder made
        QVERIFY(QFile::exists(folder + "/12.bmp"));
        QCOMPARE(label.pixmap().size(), QSize(4, 3));

        img = QImage(2, 2, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(src, "BMP"));
        QVERIFY(DataWidgets::storePicture(src, folder, nullptr, "12"));   // replaced
        // A fresh label, so its picture can only come from the replaced file.
        QLabel other;
        QVERIFY(DataWidgets::loadPicture(folder, &other, "12"));
        QCOMPARE(other.pixmap().size(), QSize(2, 2));

        // A name that would lead out of the folder gives an empty path, and storing under such a
        // name is refused.
        QVERIFY(DataRoutines::picturePath(folder, "../12").isEmpty());
        QVERIFY(!DataWidgets::storePicture(src, folder, nullptr, ".."));
    }
};

ZQ_TEST_MAIN(TestEditLaunchers)
#include "tst_db_editlaunchers.moc"
