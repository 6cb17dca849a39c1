// Set meals (the save's checks, item lines written at once and only with the
// save right, the delete taking the items along, pictures) and the room set-up
// (new tables idle, duplicate codes, delete refusals, time bands, a save the
// database refuses keeping its pending changes).
#include "Clock.h"
#include "Dates.h"
#include "DeleteRules.h"
#include "MasterFixture.h"
#include "RoomService.h"
#include "SetMealService.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace zq::masterdata;
using mdtest::count;
using zqtest::TestDb;

namespace {

// Without bit 64 the mask is 190. Bit 8 is the save right, and clearing it gives 182 for kNoSave,
// so two otherwise equal calls differ in that right alone.
constexpr int kAll = 2 | 4 | 8 | 16 | 32 | 128;
constexpr int kNoSave = kAll & ~8;

// The statement must be an INSERT without its own RETURNING clause, into a table that has an
// Aut_ID column. A missing result becomes 0, which the fixtures treat as failure because they test
// the ids for being non-zero.
qint64 insertId(zq::Db &db, const QString &sql, const QVariantList &p)
{
    const auto v = db.scalar(sql + QStringLiteral(" RETURNING Aut_ID"), p);
    return v ? v->toLongLong() : 0;
}

// A saved set meal "商务套餐" in category [01]午市套餐.
struct MealFixture {
    mdtest::Master master;
    // Stays 0 until build has inserted the category. The record below is kept after the save, so a
    // test can go on adding lines to the same open set meal.
    qint64 category = 0;
    SetMealRecord rec;

    bool build(zq::Db &db)
    {
        if (!master.seed(db))
            return false;
        category = insertId(db, "INSERT INTO B_TaoCanType (ID, TName) VALUES ('01', '午市套餐')", {});
        // Id 0 opens a record for a new set meal. The values appended below become its one master
        // row, and the save gives it its id.
        if (!SetMealService::open(db, rec, 0))
            return false;
        // The last two arguments preset one column of the new row, here the category reference
        // with its id passed as text. Name and code are filled in afterwards, as an editor would
        // do.
        QVariantMap v = SetMealService::newDefaults(db, zq::Clock::system(), "1", "B_TaoCanTypeAut_ID",
                                                    QString::number(category));
        v["TName"] = QStringLiteral("商务套餐");
        v["T_ID"] = QStringLiteral("T01");
        rec.meal.append(v);
        return SetMealService::save(db, rec, kAll) == SetMealService::Save::Saved;
    }
};

// Two ways (the second with a band), two types, tables A01 (idle), A02 (open
// with a bill) and B01 (idle, type 2).
struct RoomFixture {
    qint64 way1 = 0, way2 = 0, type1 = 0, type2 = 0;
    qint64 a01 = 0, a02 = 0, b01 = 0;

    // Ways and types go in first because the tables refer to their ids. What stays unused matters
    // as much as what is used: no table uses way2, and B01 alone uses type2. The delete cases
    // depend on that, so adding a table here can change their results.
    bool build(zq::Db &db)
    {
        way1 = insertId(db, "INSERT INTO B_XF (X_ID, XWay) VALUES ('91', '大厅')", {});
        way2 = insertId(db, "INSERT INTO B_XF (X_ID, XWay) VALUES ('92', '计时')", {});
        type1 = insertId(db, "INSERT INTO B_CRoomType (TypeID, TName) VALUES ('91', '大厅')", {});
        type2 = insertId(db, "INSERT INTO B_CRoomType (TypeID, TName) VALUES ('92', '包间')", {});
        a01 = insertId(db, "INSERT INTO B_CRoom (R_ID, TAut_ID, fAut_ID) VALUES ('A01', ?, ?)", {type1, way1});
        a02 = insertId(db, "INSERT INTO B_CRoom (R_ID, TAut_ID, fAut_ID, iType, BNo) VALUES ('A02', ?, ?, 2, 'B1')",
                       {type1, way1});
        b01 = insertId(db, "INSERT INTO B_CRoom (R_ID, TAut_ID, fAut_ID) VALUES ('B01', ?, ?)", {type2, way1});
        // The && chain stops at the first id that is 0, so the band is inserted only when every
        // earlier insert gave an id. The band belongs to way2, runs from 11:00 to 14:00, and
        // carries the fixed day 2000-01-01 because just its time of day counts.
        return way1 && way2 && type1 && type2 && a01 && a02 && b01
            && db.exec("INSERT INTO B_XFTime (B_XFAut_ID, XBDate, XEDate, XPrice) VALUES (?, ?, ?, 50)",
                       {way2, zq::dates::toDb(QDateTime(QDate(2000, 1, 1), QTime(11, 0))),
                        zq::dates::toDb(QDateTime(QDate(2000, 1, 1), QTime(14, 0)))});
    }
};

// Turns a database id into the row index that setValue and remove expect. The result is -1 when no
// row has the id. Unsaved rows have id 0, so a search for 0 would find the first new row and not a
// particular one.
int rowOf(const CachedRecordSet &set, qint64 autId)
{
    for (int i = 0; i < set.count(); ++i)
        if (set.autId(i) == autId)
            return i;
    return -1;
}

} // namespace

// Each slot builds its own data, so the slots do not depend on the order in which they run. A slot
// whose name ends in _data supplies the rows for the slot of the same name without that ending,
// which then runs once per row.
class TestDbSetMealsRooms : public QObject {
    Q_OBJECT
private slots:
    // ---- Set meals

    void saveNeedsCategoryThenRight_data()
    {
        QTest::addColumn<bool>("withCategory");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("message");
        // Both conditions fail here, and the expected message is the category's. This row fixes
        // the order of the checks; the next two show each check failing alone.
        QTest::newRow("no category, no right") << false << kNoSave << "1133";
        QTest::newRow("no category") << false << kAll << "1133";
        QTest::newRow("no right") << true << kNoSave << "1064";
        QTest::newRow("saved") << true << kAll << "";
    }
    void saveNeedsCategoryThenRight()
    {
        QFETCH(bool, withCategory);
        QFETCH(int, mask);
        QFETCH(QString, message);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // The category is inserted for every row, including those without one in the set meal, so
        // a refusal comes from the record's missing reference and not from an empty category
        // table.
        const qint64 cat = insertId(t.db(), "INSERT INTO B_TaoCanType (ID, TName) VALUES ('01', '午市套餐')", {});
        SetMealRecord rec;
        QVERIFY(SetMealService::open(t.db(), rec, 0));
        // An empty column name means that nothing is preset, even though the category id is still
        // passed.
        QVariantMap v = SetMealService::newDefaults(t.db(), zq::Clock::system(), "1", withCategory ? "B_TaoCanTypeAut_ID" : "",
                                                    QString::number(cat));
        v["TName"] = QStringLiteral("家庭套餐");
        rec.meal.append(v);
        const auto s = SetMealService::save(t.db(), rec, mask);
        QCOMPARE(SetMealService::messageOf(s), message);
        // A successful save has an empty message, so the message column also tells whether a row
        // of data is expected to be saved.
        const bool saved = message.isEmpty();
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_TaoCan"), saved ? 1 : 0);
        // A refused save must leave the record new; otherwise a second attempt would treat it as
        // already stored.
        QCOMPARE(rec.isNew(), !saved);
        if (saved)
            QCOMPARE(count(t.db(), "SELECT count(*) FROM B_TaoCan WHERE B_TaoCanTypeAut_ID = ? AND isStop = 0 AND TPrice = 0",
                           {cat}), 1);
    }

    // Lines are written at once with right 8 and not at all without it.
    void linesWrittenAtOnceWithTheSaveRight()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        MealFixture f;
        QVERIFY(f.build(t.db()));
        zq::Db &db = t.db();
        const qint64 meal = f.rec.autId();
        // Asks the database again on every call, so the checks below compare what is stored and
        // not what the record holds in memory.
        auto lines = [&] { return count(db, "SELECT count(*) FROM B_TaoCanBOM WHERE B_TalCanAut_ID = ?", {meal}); };

        // The value -2 is neither a row index nor the -1 passed to append. Finding it unchanged
        // after the two refusals shows that a refused call does not touch the output argument.
        int row = -2;
        QCOMPARE(SetMealService::addLine(db, f.rec, kNoSave, "1001", -1, &row), SetMealService::Line::NoRight);
        QCOMPARE(lines(), 0);
        QCOMPARE(f.rec.items.count(), 0);
        // The right is present this time, so the unknown dish code is the sole reason for the
        // refusal.
        QCOMPARE(SetMealService::addLine(db, f.rec, kAll, "no-such", -1, &row), SetMealService::Line::NoDish);
        QCOMPARE(row, -2);

        // Row -1 appends and reports the index of the new line: 0 for the first line, 1 for the
        // second. An existing index overwrites that line, as done further down with row 1.
        QCOMPARE(SetMealService::addLine(db, f.rec, kAll, "1001", -1, &row), SetMealService::Line::Written);
        QCOMPARE(row, 0);
        QCOMPARE(SetMealService::addLine(db, f.rec, kAll, "1002", -1, &row), SetMealService::Line::Written);
        QCOMPARE(row, 1);
        // A new line: no zone, Amount 0 (chosen at ordering), not compulsory, Unit1.
        QCOMPARE(count(db, "SELECT count(*) FROM B_TaoCanBOM WHERE B_TalCanAut_ID = ? AND B_ChuPinAut_ID = ? AND C_ID = '1001' "
                           "AND C_Name = '拍黄瓜' AND Unit = '份' AND Amount = 0 AND isSel = 0 AND TName = ''",
                       {meal, f.master.dish["1001"]}),
                 1);

        // Overwriting a line with another dish keeps its place.
        QCOMPARE(SetMealService::addLine(db, f.rec, kAll, "9001", 1, &row), SetMealService::Line::Written);
        QCOMPARE(row, 1);
        QCOMPARE(lines(), 2);
        // The units are now those of dish 9001, which shows that the overwritten line offers the
        // units of its new dish and not those of 1002.
        QCOMPARE(SetMealService::unitsOfLine(db, f.rec, 1), (QStringList{"克", "斤", "箱"}));

        struct Edit {
            const char *column;
            QVariant value;
            int mask;
            SetMealService::Line expected;
        };
        // Amount becomes 2 and must survive the three refusals after it: a negative number, text,
        // and a 5 without the right. The zone stays empty for lack of the right. The dish name is
        // refused even with the right, because it is not a column that can be edited here.
        const Edit edits[] = {
            {"Amount", "2", kAll, SetMealService::Line::Written},
            {"Amount", "-1", kAll, SetMealService::Line::BadValue},
            {"Amount", "两份", kAll, SetMealService::Line::BadValue},
            {"Amount", "5", kNoSave, SetMealService::Line::NoRight},
            {"isSel", true, kAll, SetMealService::Line::Written},
            {"TName", "A区", kNoSave, SetMealService::Line::NoRight},
            {"C_Name", "改名", kAll, SetMealService::Line::BadValue},
        };
        for (const Edit &e : edits)
            QCOMPARE(SetMealService::setLine(db, f.rec, e.mask, 0, e.column, e.value), e.expected);
        // One query checks the end state of all the edits together: 2 and compulsory were written,
        // while zone and dish name are as they were.
        QCOMPARE(count(db, "SELECT count(*) FROM B_TaoCanBOM WHERE C_ID = '1001' AND Amount = 2 AND isSel = 1 AND TName = '' "
                           "AND C_Name = '拍黄瓜'"),
                 1);
        // The blanks around the zone name are trimmed before it is stored.
        QCOMPARE(SetMealService::setLine(db, f.rec, kAll, 1, "TName", " B区 "), SetMealService::Line::Written);
        QCOMPARE(count(db, "SELECT count(*) FROM B_TaoCanBOM WHERE C_ID = '9001' AND TName = 'B区'"), 1);

        const auto foot = SetMealService::footer(f.rec);
        QCOMPARE(foot.count, 2);
        QCOMPARE(foot.amount, QString("2"));

        QCOMPARE(SetMealService::removeLine(db, f.rec, kNoSave, 0), SetMealService::Line::NoRight);
        QCOMPARE(lines(), 2);
        // Removing row 0 moves the remaining line up, so dish 9001 is found at index 0 afterwards.
        // Row indexes kept from before a removal are no longer valid.
        QCOMPARE(SetMealService::removeLine(db, f.rec, kAll, 0), SetMealService::Line::Written);
        QCOMPARE(lines(), 1);
        QCOMPARE(f.rec.items.value(0, "C_ID").toString(), QString("9001"));

        // Reopened, the record holds what the database holds.
        SetMealRecord again;
        QVERIFY(SetMealService::open(db, again, meal));
        QCOMPARE(again.items.count(), 1);
        QCOMPARE(again.meal.value(0, "TName").toString(), QString("商务套餐"));
    }

    void lineOfNewSetMealNeedsItSaved()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        SetMealRecord rec;
        QVERIFY(SetMealService::open(t.db(), rec, 0));
        // The set meal exists in memory only. A line stores the id of its set meal, and there is
        // none yet. Master data is seeded and the full mask is passed, so neither a missing dish
        // nor a missing right can explain the refusal.
        rec.meal.append({{"TName", "未保存"}});
        QCOMPARE(SetMealService::addLine(t.db(), rec, kAll, "1001"), SetMealService::Line::NotSaved);
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_TaoCanBOM"), 0);
    }

    void deleteTakesTheItemsAlong()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        MealFixture f;
        QVERIFY(f.build(t.db()));
        QCOMPARE(SetMealService::addLine(t.db(), f.rec, kAll, "1001"), SetMealService::Line::Written);
        QCOMPARE(SetMealService::addLine(t.db(), f.rec, kAll, "1002"), SetMealService::Line::Written);
        // Another set meal's line stays.
        const qint64 other = insertId(t.db(), "INSERT INTO B_TaoCan (T_ID, TName) VALUES ('T02', '另一个')", {});
        // This line has the same dish code as one of the deleted meal's lines, so a delete that
        // matched on the dish instead of the set meal would be noticed.
        QVERIFY(t.db().exec("INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, C_ID) VALUES (?, '1001')", {other}));
        // The call names just the main table and the id; finding the item lines that belong to it
        // is left to the delete rules.
        QCOMPARE(DeleteRules::deleteRecord(t.db(), "B_TaoCan", f.rec.autId()), DeleteRules::Result::Deleted);
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_TaoCanBOM WHERE B_TalCanAut_ID = ?", {f.rec.autId()}), 0);
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_TaoCanBOM"), 1);
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_TaoCan"), 1);
    }

    void picturesByAutId_data()
    {
        QTest::addColumn<bool>("learning");
        QTest::addColumn<QString>("folder");
        QTest::newRow("normal") << false << "TalCan";
        QTest::newRow("learning set") << true << "sTalCan";
    }
    void picturesByAutId()
    {
        // No database is needed here. The temporary directory serves as the root folder and is
        // removed with its contents when the object goes out of scope.
        QFETCH(bool, learning);
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString bmp = dir.filePath("meal.bmp");
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(bmp, "BMP"));
        const QString png = dir.filePath("meal.png");
        // The same image is saved in both formats, so the format is the one difference between the
        // refused and the accepted picture.
        QVERIFY(img.save(png, "PNG"));
        QString written;
        QCOMPARE(SetMealService::storePicture(png, dir.path(), "img", 42, learning), SetMealService::Picture::NotBmp);
        // The file is named after the id and not after its source: meal.bmp with id 42 ends up as
        // img/TalCan/42.bmp, or in img/sTalCan for the learning set. The target folders do not
        // exist beforehand, so storing has to create them.
        QCOMPARE(SetMealService::storePicture(bmp, dir.path(), "img", 42, learning, &written), SetMealService::Picture::Stored);
        // Both paths are cleaned first, so that doubled separators or other spellings of the same
        // path do not fail the comparison.
        QCOMPARE(QDir::cleanPath(written), QDir::cleanPath(dir.path() + "/img/" + folder + "/42.bmp"));
        // The editor shows the picture of "TalCan" only.
        QCOMPARE(QFile::exists(SetMealService::pictureFile(dir.path(), "img", 42)), !learning);
    }

    // ---- Rooms, types, ways, bands

    void newTableIsIdleUnderTypeAndWay()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        RoomFixture f;
        QVERIFY(f.build(t.db()));
        RoomSetup s;
        QVERIFY(RoomService::open(t.db(), s));
        // Type id 0 stands for a type that has not been saved. No row is added, and callers must
        // check for -1 before using the result as an index.
        QCOMPARE(RoomService::addRoom(s, 0, f.way1), -1);   // no saved type: "1121"
        const int r = RoomService::addRoom(s, f.type2, f.way2);
        QVERIFY(r >= 0);
        s.rooms.setValue(r, "R_ID", "B02");
        const auto saved = RoomService::saveRooms(t.db(), s);
        QCOMPARE(int(saved.outcome), int(RoomService::SaveResult::Saved));
        // Of these values the code above sets just the table code, type and way. Eight seats, idle
        // state, empty bill number and cleared flags must all be there without being entered.
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_CRoom WHERE R_ID = 'B02' AND MNum = 8 AND TAut_ID = ? AND fAut_ID = ? "
                               "AND iType = 1 AND BNo = '' AND GR_ID = '' AND isGroup = 0 AND isCheck = 0 AND isFCheck = 0 "
                               "AND isMorning = 0 AND isMessage = 0 AND isMoveGo = 0 AND isClear = 0 AND isLock = 0",
                           {f.type2, f.way2}),
                 1);
        // The save writes the new id back into the same row, so index r still points to the table
        // that was added.
        QVERIFY(s.rooms.autId(r) > 0);
        QVERIFY(!s.rooms.hasPending());
    }

    // Codes compared without regard to case; the refused save writes nothing
    // and keeps its changes.
    void duplicateTableCode_data()
    {
        // The first three columns describe the changes to make, the last one the code that the
        // save should report.
        QTest::addColumn<QString>("newCode");      // a new table (empty: none)
        QTest::addColumn<QString>("renameB01");    // B01's new code (empty: unchanged)
        QTest::addColumn<QString>("renameA01");
        QTest::addColumn<QString>("duplicate");    // empty: saved
        QTest::newRow("new, other case") << "a01" << "" << "" << "a01";
        QTest::newRow("new, unique") << "C01" << "" << "" << "";
        QTest::newRow("rename onto another") << "" << "A02" << "" << "A02";
        // The columns have room for one new code, so this row is empty and the test body adds its
        // two tables, recognising the row by its name. Renaming the row here without changing the
        // comparison there would turn it into a save with no changes.
        QTest::newRow("two new alike") << "" << "" << "" << "";
        // B01 becomes A01 while A01 becomes B01. Each new code is still in use in the database
        // when the save starts, so the check has to look at the codes as they will be after all
        // changes.
        QTest::newRow("codes swapped") << "" << "A01" << "B01" << "";
        // B01 turned into b01 matches nothing but its own old code, and a row must not count as a
        // duplicate of itself.
        QTest::newRow("renamed to its own, other case") << "" << "b01" << "" << "";
    }
    void duplicateTableCode()
    {
        QFETCH(QString, newCode);
        QFETCH(QString, renameB01);
        QFETCH(QString, renameA01);
        QFETCH(QString, duplicate);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        RoomFixture f;
        QVERIFY(f.build(t.db()));
        RoomSetup s;
        QVERIFY(RoomService::open(t.db(), s));
        if (!newCode.isEmpty())
            s.rooms.setValue(RoomService::addRoom(s, f.type1, f.way1), "R_ID", newCode);
        if (!renameB01.isEmpty())
            s.rooms.setValue(rowOf(s.rooms, f.b01), "R_ID", renameB01);
        if (!renameA01.isEmpty())
            s.rooms.setValue(rowOf(s.rooms, f.a01), "R_ID", renameA01);
        if (QByteArray(QTest::currentDataTag()) == "two new alike") {
            s.rooms.setValue(RoomService::addRoom(s, f.type1, f.way1), "R_ID", "D01");
            s.rooms.setValue(RoomService::addRoom(s, f.type1, f.way1), "R_ID", "d01");
            // Set before the branch on an empty value below, so that this row follows the path of
            // a refused save.
            duplicate = "D01";
        }
        // Counts stored tables, so the rows added above are not included. A refused save must
        // leave this number as it is.
        const qint64 before = count(t.db(), "SELECT count(*) FROM B_CRoom");
        const auto r = RoomService::saveRooms(t.db(), s);
        if (duplicate.isEmpty()) {
            QCOMPARE(int(r.outcome), int(RoomService::SaveResult::Saved));
            QVERIFY(!s.rooms.hasPending());
            // Groups the stored codes in lower case and counts the groups with more than one
            // table, so A01 next to a01 would be found.
            QCOMPARE(count(t.db(), "SELECT count(*) FROM (SELECT lower(R_ID) FROM B_CRoom GROUP BY lower(R_ID) "
                                   "HAVING count(*) > 1) d"),
                     0);
            return;
        }
        QCOMPARE(int(r.outcome), int(RoomService::SaveResult::Duplicate));
        // Compared in lower case because either spelling of the clashing pair may be the one
        // reported.
        QCOMPARE(r.code.toLower(), duplicate.toLower());
        QVERIFY(s.rooms.hasPending());
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_CRoom"), before);
        // The count above would not notice a rename that was written, so B01 is also checked for
        // still having its code.
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_CRoom WHERE R_ID = 'B01' AND Aut_ID = ?", {f.b01}), 1);
    }

    void deleteRefusals_data()
    {
        QTest::addColumn<QString>("list");
        // A key for the test body and not always a code. "reserved" and "billno" both mean B01
        // after an update, and "new" means the extra type that no table uses.
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("refused");
        QTest::newRow("idle table") << "rooms" << "B01" << false;
        QTest::newRow("open table with a bill") << "rooms" << "A02" << true;
        QTest::newRow("reserved table") << "rooms" << "reserved" << true;
        // The state alone does not decide: B01 stays idle here, and the bill number by itself is
        // enough to refuse the delete.
        QTest::newRow("idle table holding a bill number") << "rooms" << "billno" << true;
        QTest::newRow("way used by a table") << "ways" << "way1" << true;
        QTest::newRow("unused way with a band") << "ways" << "way2" << false;
        QTest::newRow("type used by a table") << "types" << "type2" << true;
        QTest::newRow("unused type") << "types" << "new" << false;
    }
    void deleteRefusals()
    {
        QFETCH(QString, list);
        QFETCH(QString, what);
        QFETCH(bool, refused);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        zq::Db &db = t.db();
        RoomFixture f;
        QVERIFY(f.build(db));
        // Both updates come before the room set-up is opened, so the loaded list already shows the
        // changed table. The case where the change comes later is tested separately.
        if (what == "reserved")
            QVERIFY(db.exec("UPDATE B_CRoom SET iType = 3 WHERE Aut_ID = ?", {f.b01}));
        if (what == "billno")
            QVERIFY(db.exec("UPDATE B_CRoom SET BNo = 'B9' WHERE Aut_ID = ?", {f.b01}));
        const qint64 unusedType = insertId(db, "INSERT INTO B_CRoomType (TypeID, TName) VALUES ('93', '空')", {});
        RoomSetup s;
        QVERIFY(RoomService::open(db, s));
        RoomService::SaveResult r;
        QString table;
        qint64 id = 0;
        if (list == "rooms") {
            id = what == "A02" ? f.a02 : f.b01;
            table = "B_CRoom";
            // For tables the question goes to the database, whereas the checks for ways and types
            // further down work on the loaded set-up.
            QCOMPARE(RoomService::roomRemovable(db, id), !refused);
            // Removing the row only records the delete as pending. The save carries it out or
            // refuses it, even when the check before it was ignored.
            s.rooms.remove(rowOf(s.rooms, id));
            r = RoomService::saveRooms(db, s);
        } else if (list == "ways") {
            id = what == "way1" ? f.way1 : f.way2;
            table = "B_XF";
            QCOMPARE(RoomService::wayInUse(s, id), refused);
            s.ways.remove(rowOf(s.ways, id));
            r = RoomService::saveWays(db, s);
        } else {
            id = what == "type2" ? f.type2 : unusedType;
            table = "B_CRoomType";
            QCOMPARE(RoomService::typeInUse(s, id), refused);
            s.types.remove(rowOf(s.types, id));
            r = RoomService::saveTypes(db, s);
        }
        QCOMPARE(int(r.outcome), int(refused ? RoomService::SaveResult::InUse : RoomService::SaveResult::Saved));
        // A table name cannot be bound as a parameter, so it is put into the text. It comes from
        // the three fixed names above; the id is bound.
        QCOMPARE(count(db, QString("SELECT count(*) FROM %1 WHERE Aut_ID = ?").arg(table), {id}), refused ? 1 : 0);
        if (list == "ways") {
            // A way goes with its bands; a refused one keeps them and stays pending.
            QCOMPARE(count(db, "SELECT count(*) FROM B_XFTime WHERE B_XFAut_ID = ?", {f.way2}), what == "way2" ? 0 : 1);
            QCOMPARE(s.ways.hasPending(), refused);
            // The list of ways offered for choosing must be brought up to date by the save, or a
            // deleted way could still be assigned to a table.
            if (!refused)
                QVERIFY(!s.wayChoices.contains(qMakePair(f.way2, QString("计时"))));
        }
    }

    // A table opened at another station after the list was read still refuses.
    void deleteCheckedAgainAtSave()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        RoomFixture f;
        QVERIFY(f.build(t.db()));
        RoomSetup s;
        QVERIFY(RoomService::open(t.db(), s));
        // The order matters: the delete is made pending while B01 is idle, and the table is opened
        // afterwards directly in the database. The loaded list still shows it as idle, so the save
        // can refuse only by asking the database again.
        s.rooms.remove(rowOf(s.rooms, f.b01));
        QVERIFY(t.db().exec("UPDATE B_CRoom SET iType = 2, BNo = 'B7' WHERE Aut_ID = ?", {f.b01}));
        QCOMPARE(int(RoomService::saveRooms(t.db(), s).outcome), int(RoomService::SaveResult::InUse));
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_CRoom WHERE Aut_ID = ?", {f.b01}), 1);
    }

    void bandTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");   // empty: refused
        QTest::newRow("HH:MM") << "08:30" << "08:30";
        QTest::newRow("one-digit hour") << "8:05" << "08:05";
        QTest::newRow("midnight") << "00:00" << "00:00";
        // Blanks are trimmed, and 23:59 is the latest time accepted; the next row shows that 24:00
        // is not taken as midnight.
        QTest::newRow("spaces") << " 23:59 " << "23:59";
        QTest::newRow("hour 24") << "24:00" << "";
        QTest::newRow("minute 60") << "12:60" << "";
        QTest::newRow("no colon") << "1230" << "";
        QTest::newRow("seconds") << "12:30:00" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("letters") << "ab:cd" << "";
    }
    // A typed time is stored as the time of day that the room-time
    // recalculation reads (on 2000-01-01).
    void bandTimes()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        RoomFixture f;
        QVERIFY(f.build(t.db()));
        RoomSetup s;
        QVERIFY(RoomService::open(t.db(), s));
        // Chooses the way that addBand works for. The fixture gives way1 no bands, which is why
        // the first one added has index 0.
        QVERIFY(RoomService::loadBands(t.db(), s, f.way1));
        const int r = RoomService::addBand(s);
        QCOMPARE(r, 0);
        // The return value tells whether the text was accepted. Refused text leaves the start
        // unset, and the save below still succeeds because a band may lack its start time.
        QCOMPARE(RoomService::setBandTime(s, r, "XBDate", text), !stored.isEmpty());
        QVERIFY(RoomService::setBandTime(s, r, "XEDate", "14:00"));
        QCOMPARE(int(RoomService::saveBands(t.db(), s).outcome), int(RoomService::SaveResult::Saved));
        const auto row = t.db().firstRow("SELECT XBDate, XEDate, XDType, B_XFAut_ID FROM B_XFTime WHERE B_XFAut_ID = ?", {f.way1});
        // Ends the test when there is no row, before the values are read through the pointer.
        QVERIFY(row && !row->isEmpty());
        const QDateTime begin = zq::dates::fromDb(row->value(0));
        // An unset start reads back as an invalid date and is turned into an empty string, which
        // equals the empty expectation of the refused rows.
        QCOMPARE(begin.isValid() ? begin.time().toString("HH:mm") : QString(), stored);
        QCOMPARE(zq::dates::fromDb(row->value(1)).time(), QTime(14, 0));
        QCOMPARE(row->value(2).toString(), QString("当天"));
        QCOMPARE(RoomService::bandTimeText(row->value(1)), QString("14:00"));
    }

    void bandOfUnsavedWayRefused()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        RoomSetup s;
        QVERIFY(RoomService::open(t.db(), s));
        const int w = RoomService::addWay(s);
        // The new way has id 0 until it is saved. Loading its bands succeeds with an empty list;
        // the refusal comes when a band is added, since the band would have no way to refer to.
        QVERIFY(RoomService::loadBands(t.db(), s, s.ways.autId(w)));
        QCOMPARE(RoomService::addBand(s), -1);   // "1147"
        QCOMPARE(s.bands.count(), 0);
    }

    // The database refuses (a code may not be null): nothing written, the
    // changes stay pending for correction, and the corrected save goes through.
    void refusedSaveKeepsPending()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        RoomFixture f;
        QVERIFY(f.build(t.db()));
        RoomSetup s;
        QVERIFY(RoomService::open(t.db(), s));
        const int added = RoomService::addRoom(s, f.type1, f.way1);
        s.rooms.setValue(added, "R_ID", "E01");
        s.rooms.setValue(rowOf(s.rooms, f.a01), "TZContent", "一号桌");
        // The third change is the bad one. An empty QVariant is sent as NULL, unlike an empty
        // string, and makes the database reject the save together with the new table and the
        // changed remark.
        s.rooms.setValue(rowOf(s.rooms, f.b01), "R_ID", QVariant());
        mdtest::IdMessenger rec;
        zq::core::Messenger::install(&rec);
        const auto r = RoomService::saveRooms(t.db(), s);
        RoomService::report(r);
        // The recorder is a local object, so it is uninstalled before the checks. A failing
        // QCOMPARE returns at once and would otherwise leave the messenger pointing to a destroyed
        // object.
        zq::core::Messenger::install(nullptr);
        QCOMPARE(int(r.outcome), int(RoomService::SaveResult::Failed));
        QCOMPARE(rec.ids, QStringList{"1030"});
        // The new table and the changed remark were both valid, yet neither is stored: all changes
        // of one save succeed or fail together.
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_CRoom WHERE R_ID = 'E01' OR TZContent = '一号桌'"), 0);
        QVERIFY(s.rooms.hasPending());
        // The new row must not keep an id from the failed attempt, or the next save would take it
        // for a stored table.
        QCOMPARE(s.rooms.autId(added), 0);
        // Just the bad code is corrected. The other two changes are not entered again, so finding
        // two rows afterwards, E01 and A01 with its remark, shows that they had stayed pending.
        s.rooms.setValue(rowOf(s.rooms, f.b01), "R_ID", "B01");
        QCOMPARE(int(RoomService::saveRooms(t.db(), s).outcome), int(RoomService::SaveResult::Saved));
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_CRoom WHERE R_ID = 'E01' OR TZContent = '一号桌'"), 2);
    }
};

// The test class is declared in this .cpp file, so the moc output has to be included after it;
// without that the Q_OBJECT parts would be undefined when linking.
ZQ_TEST_MAIN(TestDbSetMealsRooms)
#include "tst_db_setmealsrooms.moc"
