/*
 * Checks how query panels turn catalogue rows and typed values into SQL conditions, and how the
 * dialogs built on them behave. Some tests give QueryPanel::term() a single hint; others fill a
 * panel and let QueryPanel::where() join its filled controls into one SqlCondition, with
 * placeholders in the text and the values in params. A panel must know its tables first, through
 * build() or setTables(). select() runs a condition on the table from makeList(), so the rows
 * found are compared and not just the text. The dialog tests read their effects back from the
 * database or the station file.
 */
#include "CanYinPublic.h"
#include "DM.h"
#include "DataGrid.h"
#include "DatabaseOpener.h"
#include "FrmBaseGridCol.h"
#include "FrmFind.h"
#include "FrmQueryField.h"
#include "GridLayoutStore.h"
#include "Messenger.h"
#include "MessengerTest.h"
#include "Money.h"
#include "QueryPanel.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

using namespace zq;
using namespace zq::core;
using zqtest::TestDb;

namespace {

// A small list: names chosen to catch unescaped LIKE wildcards and apostrophes.
void makeList(TestDb &t)
{
    // expandDdl() replaces %IDENTITY% and %DATETIME% with the words of the database in use, so one
    // statement serves each dialect.
    QVERIFY(t.db().execRaw(t.db().dialect().expandDdl(
        "CREATE TABLE T_QP (Aut_ID %IDENTITY%, C_Name VARCHAR(50), Price NUMERIC(19,4) NOT NULL DEFAULT 0, "
        "BDate %DATETIME%, Kind INTEGER NOT NULL DEFAULT 0)")));
    // The order counts: findDialog() moves by row number. Each Kind from 0 to 2 occurs twice and
    // the prices rise from 10 to 60, so the expected rows of a filter can be worked out from this
    // list.
    const QList<QVariantList> rows{
        {"abc", "10", QDateTime(QDate(2026, 3, 1), QTime(9, 0)), 1},
        {"a%c", "20", QDateTime(QDate(2026, 3, 2), QTime(9, 0)), 2},
        {"a_c", "30", QDateTime(QDate(2026, 3, 3), QTime(9, 0)), 1},
        {"O'Brien", "40", QDateTime(QDate(2026, 3, 4), QTime(9, 0)), 2},
        {"Abd", "50", QDateTime(QDate(2026, 3, 5), QTime(9, 0)), 0},
        {"a\\c", "60", QDateTime(QDate(2026, 3, 6), QTime(9, 0)), 0},
    };
    // Prices are bound as Money, not as floating-point numbers, so comparisons with four decimals
    // are exact.
    for (const QVariantList &r : rows)
        QVERIFY(t.db().exec("INSERT INTO T_QP (C_Name, Price, BDate, Kind) VALUES (?, ?, ?, ?)",
                            {r[0], QVariant::fromValue(*Money::parse(r[1].toString())), r[2], r[3]}));
}

// Types as the panel test shows them: 1 is a text field, 2 a number, 3 a date, 4 a lookup filled
// from fTable, and 9 a label without a field. A row with show = 0 gives no control.
void addQueryRow(TestDb &t, const QString &id, int type, const QString &label, const QString &hint, int width = 80,
                 const QString &fTable = {}, const QString &fKey = {}, const QString &fList = {}, int show = 1)
{
    QVERIFY(t.db().exec("INSERT INTO RepQuery (ID, ControlType, LName, Hint, fTableName, fKeyField, fListField, isShow, iWidth) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {id, type, label, hint, fTable, fKey, fList, show, width}));
}

// Names of the rows of T_QP that a condition selects, sorted.
QStringList select(TestDb &t, const SqlCondition &c)
{
    QStringList out;
    QSqlQuery q;
    // The condition under test is the panel's own text with placeholders; its
    // values travel bound in c.params (what these tests check).
    if (!t.db().exec("SELECT C_Name FROM T_QP WHERE" + c.sql, c.params, &q)) {
        // The marker equals no expected list, so a statement that fails cannot pass for one that
        // finds nothing.
        qWarning() << t.db().lastError();
        return {"<error>"};
    }
    while (q.next())
        out << q.value(0).toString();
    // QStringList sorts by character code, capitals first, so the expected lists begin with "Abd"
    // and "O'Brien", and "a\c" comes before "a_c".
    out.sort();
    return out;
}

} // namespace

class TestQueryPanel : public zqtest::MessengerTest {
    Q_OBJECT

private slots:
    // Only "column operator [opening quote]" passes, with a column of the list's table.
    void fragments_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("sql");   // %L stands for the dialect's like
        // What stands before 【 is the fragment, here "C_Name like '"; the rest is text for the
        // user. The opening quote is accepted but dropped, because the value is bound.
        QTest::newRow("like with quote") << "C_Name like '【名称" << true << "%L";
        QTest::newRow("LIKE in capitals") << "C_Name LIKE '【名称" << true << "%L";
        QTest::newRow("like without quote") << "C_Name like【名称" << true << "%L";
        // The condition is written anew from its parts rather than copied: "Price>=" comes out as
        // " Price >= ?", with a leading space.
        QTest::newRow("greater or equal") << "Price>=【价格" << true << " Price >= ?";
        QTest::newRow("quoted equal") << "BDate <= '【日期" << true << " BDate <= ?";
        // The operator is brought to its standard form, so != leaves as <>.
        QTest::newRow("not equal") << "Kind != 【类" << true << " Kind <> ?";
        QTest::newRow("qualified by the table") << "T_QP.Kind = 【类" << true << " T_QP.Kind = ?";
        QTest::newRow("hint without mark") << "C_Name like '" << false << "";
        QTest::newRow("empty fragment") << "【名称" << false << "";
        QTest::newRow("unknown column") << "Secret like '【x" << false << "";
        // A qualified column passes only if its table is one of those given to term(), and here
        // that is T_QP alone.
        QTest::newRow("column of another table") << "B_User.P_WD = '【x" << false << "";
        QTest::newRow("no operator") << "C_Name '【x" << false << "";
        QTest::newRow("operator outside the list") << "C_Name == 【x" << false << "";
        QTest::newRow("in list") << "C_Name in (【x" << false << "";
        // Without the space, "C_Namelike" is a single name, so neither a known column nor an
        // operator is left.
        QTest::newRow("glued like") << "C_Namelike '【x" << false << "";
        // Its end alone would be a valid fragment. It is refused because the fragment has to match
        // from start to end.
        QTest::newRow("or 1=1") << "C_Name like '' or 1=1 or C_Name like '【x" << false << "";
        QTest::newRow("statement break") << "C_Name = ''; DELETE FROM T_QP; --【x" << false << "";
        QTest::newRow("comment") << "C_Name /**/ = 【x" << false << "";
        QTest::newRow("sub-select") << "(SELECT 1) = 【x" << false << "";
        QTest::newRow("function") << "lower(C_Name) = 【x" << false << "";
        QTest::newRow("two quotes") << "C_Name = ''【x" << false << "";
    }
    void fragments()
    {
        QFETCH(QString, hint);
        QFETCH(bool, accepted);
        QFETCH(QString, sql);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        makeList(t);
        const SqlCondition c = QueryPanel::term(t.db(), {"T_QP"}, hint, QueryPanel::ValueKind::Text, "x");
        QCOMPARE(c.ok, accepted);
        if (!accepted) {
            // A refused fragment leaves no text behind that a caller could run by mistake, and it
            // always says why.
            QVERIFY(c.sql.isEmpty());
            QVERIFY(!c.error.isEmpty());
            return;
        }
        // How a search without regard to case is written depends on the database, so the expected
        // text is put together from the dialect at run time.
        sql.replace("%L", " " + t.db().dialect().ilike("C_Name", "?"));
        QCOMPARE(c.sql, sql);
        QCOMPARE(c.params.size(), 1);
    }

    // Typed text is bound; "%", "_" and "\" in it match only themselves.
    void likeEscaping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("plain prefix, any case") << "ab" << QStringList{"Abd", "abc"};
        // Taken as a wildcard, "a%" would find every name that begins with "a", five of the six
        // rows. Escaped, it finds just "a%c".
        QTest::newRow("percent") << "a%" << QStringList{"a%c"};
        QTest::newRow("underscore") << "a_" << QStringList{"a_c"};
        // The typed text is a single backslash after the "a"; it is doubled only in the C++
        // source.
        QTest::newRow("backslash") << "a\\" << QStringList{"a\\c"};
        QTest::newRow("apostrophe") << "O'B" << QStringList{"O'Brien"};
        QTest::newRow("injection text") << "' or 1=1 --" << QStringList{};
    }
    void likeEscaping()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        makeList(t);
        // ValueKind::Prefix adds the wildcard at the end itself, after the typed text has been
        // escaped: "ab" finds "abc" and "Abd" without the user typing a percent sign.
        const SqlCondition c = QueryPanel::term(t.db(), {"T_QP"}, "C_Name like '【名称", QueryPanel::ValueKind::Prefix, typed);
        QVERIFY(c.ok);
        QCOMPARE(select(t, c), found);
        QCOMPARE(t.db().scalar("SELECT count(*) FROM T_QP")->toInt(), 6);
    }

    // A panel built from RepQuery rows; its filled controls make one bound condition.
    void panelCondition()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        makeList(t);
        addQueryRow(t, "FrmList", 1, "名称", "C_Name like '【名称");
        addQueryRow(t, "FrmList", 2, "价格", "Price >= 【价格");
        addQueryRow(t, "FrmList", 3, "日期", "BDate >= 【日期");
        addQueryRow(t, "FrmList", 4, "类别", "Kind = 【类别", 100, "T_QP", "Kind", "C_Name");
        addQueryRow(t, "FrmList", 9, "说明", "");
        addQueryRow(t, "FrmList", 1, "隐藏", "C_Name like '【", 80, {}, {}, {}, 0);
        // Belongs to another panel id and must stay out of this one; the second build below uses
        // it.
        addQueryRow(t, "Other", 1, "别的", "C_Name like '【");

        QWidget panel;
        auto *find = new QToolButton(&panel);
        find->setObjectName("sbtFind");
        QVERIFY(QueryPanel::build(t.db(), &panel, "FrmList", {"T_QP"}));
        const QList<QWidget *> controls = QueryPanel::filterControls(&panel);
        // FrmList has six rows. The label-only row and the hidden one give no filter control,
        // which leaves four, in the order of the rows.
        QCOMPARE(controls.size(), 4);
        QVERIFY(qobject_cast<QLineEdit *>(controls[0]));
        QVERIFY(qobject_cast<QueryNumberEdit *>(controls[1]));
        QVERIFY(qobject_cast<QueryDateEdit *>(controls[2]));
        auto *lookup = qobject_cast<QueryLookupBox *>(controls[3]);
        QVERIFY(lookup);
        QCOMPARE(lookup->count(), 6);
        QCOMPARE(panel.findChildren<QLabel *>().size(), 5);   // the label-only row too
        QCOMPARE(controls[0]->width(), 80);
        // The controls are placed side by side, so the second starts beyond the first one's 80
        // pixels.
        QVERIFY(controls[1]->x() > controls[0]->x() + 80);

        // Nothing filled: empty; a date left empty and a number at 0 add nothing.
        SqlCondition c = QueryPanel::where(t.db(), &panel);
        QVERIFY(c.ok);
        QVERIFY(c.isEmpty());

        auto *name = qobject_cast<QLineEdit *>(controls[0]);
        auto *price = qobject_cast<QueryNumberEdit *>(controls[1]);
        auto *date = qobject_cast<QueryDateEdit *>(controls[2]);
        QTest::keyClicks(name, "a");
        price->setValue(25);
        c = QueryPanel::where(t.db(), &panel);
        QVERIFY(c.ok);
        // The leading space is part of the contract: select() puts the text directly after WHERE.
        QVERIFY(c.sql.startsWith(' '));
        QCOMPARE(c.sql, " " + t.db().dialect().ilike("C_Name", "?") + " and Price >= ?");
        // Five names begin with "a" in either case. "abc" at 10 and "a%c" at 20 fall below 25,
        // which leaves these three.
        QCOMPARE(select(t, c), (QStringList{"Abd", "a\\c", "a_c"}));

        date->setDate(QDate(2026, 3, 6));
        // The box shows C_Name but binds the key, here Kind 0. "Abd" has the same Kind, and it is
        // the date that rules it out.
        lookup->setCurrentIndex(lookup->findText("a\\c"));
        c = QueryPanel::where(t.db(), &panel);
        QCOMPARE(c.params.size(), 4);
        QCOMPARE(select(t, c), QStringList{"a\\c"});

        // A second build replaces the controls and keeps the panel's button.
        QVERIFY(QueryPanel::build(t.db(), &panel, "Other", {"T_QP"}));
        QCOMPARE(QueryPanel::filterControls(&panel).size(), 1);
        QCOMPARE(panel.findChild<QToolButton *>("sbtFind"), find);
        QVERIFY(QueryPanel::where(t.db(), &panel).isEmpty());
    }

    // A number filter is read exactly from its text: whole numbers bind as
    // integers, others as Money (four decimals kept, also on integer columns),
    // and text that is not a number refuses the condition instead of meaning 0.
    void numberFilters_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<int>("boundAs");   // metatype id of the bound value
        // Only the type of the bound value shows which way the text was read; the rows found could
        // be the same for both.
        const int whole = QMetaType::LongLong;
        const int money = QMetaType::fromType<Money>().id();
        QTest::newRow("whole on a money column") << "Price >= 【价格" << "40" << QStringList{"Abd", "O'Brien", "a\\c", "big"} << whole;
        // Sixteen digits, which a trip through floating point could change in the last places; the
        // equality would then find nothing.
        QTest::newRow("four decimals kept") << "Price = 【价格" << "123456789012.3456" << QStringList{"big"} << money;
        // Rounded to 60 this would lose "a\c", whose price is exactly 60 and not greater than it.
        QTest::newRow("just below a value") << "Price > 【价格" << "59.9999" << QStringList{"a\\c", "big"} << money;
        // Cut to 1 the filter would also let in the rows of Kind 1; rounded to 2 it would find the
        // right rows, but the type check would still notice.
        QTest::newRow("fraction on an integer column") << "Kind >= 【类" << "1.5" << QStringList{"O'Brien", "a%c"} << money;
        QTest::newRow("whole on an integer column") << "Kind = 【类" << "1" << QStringList{"a_c", "abc"} << whole;
        QTest::newRow("negative") << "Kind > 【类" << "-1" << QStringList{"Abd", "O'Brien", "a%c", "a\\c", "a_c", "abc", "big"} << whole;
    }
    void numberFilters()
    {
        QFETCH(QString, hint);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        QFETCH(int, boundAs);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        makeList(t);
        // Added here and not in makeList(), so the row counts and lists of the other tests stay as
        // they are.
        QVERIFY(t.db().exec("INSERT INTO T_QP (C_Name, Price, Kind) VALUES ('big', ?, 0)",
                            {QVariant::fromValue(*Money::parse(QString("123456789012.3456")))}));
        QWidget panel;
        // No build() runs in this test, so the panel has to be told its tables before where() can
        // check the column in the hint.
        QueryPanel::setTables(&panel, {"T_QP"});
        auto *edit = new QueryNumberEdit(&panel);
        // The hint travels in the tool tip: that is where where() finds the fragment for a control
        // the form places itself.
        edit->setToolTip(hint);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed);
        QVERIFY(QueryPanel::isFilled(edit));
        const SqlCondition c = QueryPanel::where(t.db(), &panel);
        QVERIFY2(c.ok, qPrintable(c.error));
        QCOMPARE(c.params.size(), 1);
        QCOMPARE(c.params.first().typeId(), boundAs);
        QCOMPARE(select(t, c), found);
    }

    void numberEditTakesOnlyNumbers()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        makeList(t);
        QueryNumberEdit edit;
        QTest::keyClicks(&edit, "1a2.34567e");
        QCOMPARE(edit.text(), QString("12.3456"));   // letters and a fifth decimal are not taken
        // Half-typed input such as "-" or "." counts as not filled, and so does zero: while the
        // user is still typing, the condition must not be refused.
        for (const char *empty : {"", "-", ".", "0", "0.00"}) {
            edit.setText(empty);
            QVERIFY2(!QueryPanel::isFilled(&edit), empty);
        }
        edit.setValue(25);
        QCOMPARE(edit.text(), QString("25"));
        QueryPanel::clearControl(&edit);
        QCOMPARE(edit.text(), QString());
        // Text that is no number (a form's own control) refuses the condition.
        for (const char *bad : {"abc", "1e3", "12.34567", "99999999999999999999"}) {
            // term() is called directly because the edit would not take such text. "12.34567" has
            // one decimal too many, and the last value, with twenty digits, does not fit in 64
            // bits.
            const SqlCondition c = QueryPanel::term(t.db(), {"T_QP"}, "Price >= 【价格", QueryPanel::ValueKind::Number, bad);
            QVERIFY2(!c.ok && c.sql.isEmpty(), bad);
        }
    }

    void radioGroupAndRefusal()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        makeList(t);
        QWidget panel;
        QueryPanel::setTables(&panel, {"T_QP"});
        // A radio group the form places itself: item 0 adds nothing, item n adds n - 1.
        auto *group = new QGroupBox(&panel);
        // A group of radio buttons carries its hint in this property instead of the tool tip.
        group->setProperty("queryHint", "Kind = 【状态");
        QList<QRadioButton *> items;
        for (const char *text : {"全部", "停用", "启用"})
            items << new QRadioButton(text, group);
        items[0]->setChecked(true);
        QVERIFY(QueryPanel::where(t.db(), &panel).isEmpty());
        // Radio buttons with the same parent exclude each other, so this also unchecks item 0.
        // Item 1 binds 1 - 1 = 0, which finds the two rows of Kind 0.
        items[1]->setChecked(true);
        SqlCondition c = QueryPanel::where(t.db(), &panel);
        QCOMPARE(c.params, QVariantList{0});
        QCOMPARE(select(t, c), (QStringList{"Abd", "a\\c"}));

        // One bad fragment refuses the whole condition.
        auto *bad = new QLineEdit(&panel);
        bad->setToolTip("C_Name like '' or 1=1 --【x");
        // Needs some text, since an empty control is passed over and its fragment would not be
        // looked at.
        bad->setText("z");
        c = QueryPanel::where(t.db(), &panel);
        QVERIFY(!c.ok);
        // The radio group still has a valid term, but it is dropped too: leaving out just the bad
        // part would quietly show more rows than were asked for.
        QVERIFY(c.sql.isEmpty());
    }

    // The find dialog moves to the next row its panel matches and returns the key of the row picked.
    void findDialog()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        makeList(t);
        QVERIFY(t.db().exec("INSERT INTO RepQuery1 (ID, TableName, Caption, KeyField) VALUES ('T_QP', 'T_QP', '选择', 'Aut_ID')"));
        addQueryRow(t, "T_QP", 1, "名称", "C_Name like '【名称");

        TFrmBaseFind f(t.db());
        // Set before show(), which looks up the table, the caption and the key field under this
        // id.
        f.FindId = "T_QP";
        f.show();
        QCOMPARE(f.windowTitle(), QString("选择"));
        QVERIFY2(f.rowCount() == 6, qPrintable(rec.messages.join("; ")));
        auto *edit = f.PanelFind->findChild<QLineEdit *>();
        QVERIFY(edit);
        // Column 0 is Aut_ID and column 1 is C_Name, the order in which the table was created.
        const auto nameAt = [&] {
            return f.Grid->model()->index(f.Grid->currentIndex().row(), 1).data().toString();
        };
        auto idOf = [&](const QString &name) {
            return t.db().scalar("SELECT Aut_ID FROM T_QP WHERE C_Name = ?", {name})->toString();
        };
        // Rows in insertion order: abc, a%c, a_c, O'Brien, Abd, a\c.
        f.Grid->setCurrentIndex(f.Grid->model()->index(1, 0));
        // After "a" the current row "a%c" still matches; with "ab" the search goes down to "Abd"
        // in row 4.
        QTest::keyClicks(edit, "ab");                  // from the current row on
        QCOMPARE(nameAt(), QString("Abd"));
        // The search starts after "Abd", passes "a\c" and goes on from the top, where "abc" in row
        // 0 matches.
        QTest::keyClick(edit, Qt::Key_Return);         // the next one, wrapping round
        QCOMPARE(nameAt(), QString("abc"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(nameAt(), QString("Abd"));
        edit->setText("zz");
        QCOMPARE(nameAt(), QString("Abd"));            // no match: stays
        QTest::keyClick(edit, Qt::Key_Escape);          // Esc empties the field
        QCOMPARE(edit->text(), QString());
        // Esc would normally close a dialog. While the field has the focus it only empties it.
        QVERIFY(f.isVisible());

        QCOMPARE(f.chosenValue(), idOf("Abd"));
        // Return in the grid picks the row and closes the dialog, while in the field above it
        // moves to the next match.
        QTest::keyClick(f.Grid, Qt::Key_Return);
        QVERIFY(f.Chosen);
        QVERIFY(!f.isVisible());
        QVERIFY(rec.messages.isEmpty());
    }

    // Opened the way the program opens it, the list takes the layout of its
    // table from the station file, keeps a changed width for next time, and
    // "列设置" runs the column dialog for that table.
    void findDialogLayout()
    {
        zqtest::TestAppDir app;
        TestDb t;
        ZQ_REQUIRE_DB(t);
        makeList(t);
        QVERIFY(t.db().exec("INSERT INTO RepQuery1 (ID, TableName, Caption, KeyField) VALUES ('F1', 'T_QP', '选择', 'Aut_ID')"));
        TDM dm;
        QString error;
        QVERIFY2(DatabaseOpener::openStationFile(dm.ConDit, app.file("Report/sysDit.db"), "21_gridlayouts.sql",
                                                 "dit_Grid", &error),
                 qPrintable(error));
        {
            // Captions as a shipped layout has them: a column captioned with its bare field name is hidden.
            QList<zq::widgets::GridLayoutRow> captions;
            const QList<QPair<QString, QString>> fields{
                {"Aut_ID", "序号"}, {"C_Name", "名称"}, {"Price", "价格"}, {"BDate", "日期"}, {"Kind", "类别"}};
            for (int i = 0; i < fields.size(); ++i) {
                zq::widgets::GridLayoutRow r;
                r.tableName = "T_QP";
                r.field = fields[i].first;
                r.caption = fields[i].second;
                r.order = i;
                captions << r;
            }
            QVERIFY(zq::widgets::GridLayoutStore(dm.ConDit).saveEdits(&captions));
        }
        TCanYinPublic pub(&dm);
        pub.IsAdmin = true;
        DM = &dm;
        golPub = &pub;
        // Declared after dm and pub, so it runs before they are destroyed, and also when a failing
        // check leaves the function early. The globals are thus never left pointing at dead
        // objects.
        struct Reset {
            ~Reset() { golPub = nullptr; DM = nullptr; }
        } reset;

        // Filled during the first opening and used again in the second, so both look at the same
        // column.
        int nameColumn = -1;
        QString columnKey;
        zqtest::whenModal<TFrmBaseFind>([&](TFrmBaseFind *f) {
            nameColumn = f->Grid->columnForField("C_Name");
            f->Grid->setColumnWidth(nameColumn, 177);
            // Set before the click on cbtField, which blocks until the column dialog is closed.
            zqtest::whenModal<TFrmBaseGridCol>([&](TFrmBaseGridCol *d) {
                columnKey = d->GridKey;
                d->reject();
            });
            f->cbtField->click();
            f->sbtClose->click();
        });
        // Closed without a pick, the dialog returns an empty key.
        QCOMPARE(TFrmBaseFind::run(t.db(), "F1"), QString());
        // The layout is kept under the table name, not the find id "F1", so each dialog on the
        // same table shares it.
        QCOMPARE(columnKey, QString("T_QP"));
        QList<zq::widgets::GridLayoutRow> rows;
        QVERIFY(zq::widgets::GridLayoutStore(dm.ConDit).load("T_QP", &rows));
        QCOMPARE(rows.size(), 5);
        int stored = 0;
        // Databases differ in the case in which they report column names, so the field is compared
        // without regard to it.
        for (const auto &r : rows)
            if (r.field.compare("C_Name", Qt::CaseInsensitive) == 0)
                stored = r.width;
        QCOMPARE(stored, 177);

        int widthShown = 0;
        zqtest::whenModal<TFrmBaseFind>([&](TFrmBaseFind *f) {
            // A new dialog: the width can only have come from the station file.
            widthShown = f->Grid->columnWidth(nameColumn);
            f->sbtClose->click();
        });
        TFrmBaseFind::run(t.db(), "F1");
        QCOMPARE(widthShown, 177);
    }

    void findDialogFirstUse()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        TFrmBaseFind f(t.db());
        // There is no table of that name, and RepQuery1 has no row for it yet. Showing the dialog
        // writes one that takes the id as the table name.
        f.FindId = "T_None";
        f.show();
        QCOMPARE(f.rowCount(), 0);
        QCOMPARE(t.db().scalar("SELECT TableName FROM RepQuery1 WHERE ID = 'T_None'")->toString(), QString("T_None"));
        QTest::keyClick(f.Grid, Qt::Key_Return);
        QVERIFY(!f.Chosen);
        QCOMPARE(f.chosenValue(), QString());

        // A TableName naming no table lists nothing.
        QVERIFY(t.db().exec("UPDATE RepQuery1 SET TableName = 'B_User; DELETE FROM B_User' WHERE ID = 'T_None'"));
        // A new dialog, because the changed row is read when the dialog is shown.
        TFrmBaseFind g(t.db());
        g.FindId = "T_None";
        g.show();
        QCOMPARE(g.rowCount(), 0);
    }

    void queryFieldDialog()
    {
        zqtest::TestAppDir app;
        TestDb t;
        ZQ_REQUIRE_DB(t);
        makeList(t);

        TFrmQueryField::isAdminProvider = [] { return false; };
        // Refused before the dialog opens, so the call returns at once and needs no whenModal().
        QVERIFY(!TFrmQueryField::run(t.db(), "T_QP"));
        QCOMPARE(rec.messages.size(), 1);   // message 1113
        QCOMPARE(rec.messages.first(), QString("1113"));
        TFrmQueryField::isAdminProvider = nullptr;

        // First use of an id naming a table: one row per field of it.
        TFrmQueryField f(t.db());
        f.QueryId = "T_QP";
        f.show();
        QCOMPARE(f.edtTableName->text(), QString("T_QP"));
        // T_QP has five columns, and each becomes a row that can be turned into a filter.
        QCOMPARE(f.Grid->rowCount(), 5);
        QCOMPARE(f.Grid->item(1, 1)->text().toLower(), QString("c_name"));
        // Column 2 is the control type: 1 makes C_Name a text field, as the count after saving
        // confirms. The other rows keep their type and are not counted.
        f.Grid->item(1, 2)->setText("1");
        f.Grid->item(1, 4)->setText("C_Name like '【名称");
        f.edtKeyField->setText("Aut_ID");
        rec.messages.clear();
        QTest::mouseClick(f.btnSave, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList{"保存成功"});
        QCOMPARE(t.db().scalar("SELECT count(*) FROM RepQuery WHERE ID = 'T_QP' AND ControlType = 1")->toInt(), 1);
        QCOMPARE(t.db().scalar("SELECT KeyField FROM RepQuery1 WHERE ID = 'T_QP'")->toString(), QString("Aut_ID"));

        // A table name that is not in the database is refused.
        f.edtTableName->setText("No_Such");
        rec.messages.clear();
        QVERIFY(!f.save());
        QCOMPARE(rec.messages, QStringList{"查询表不存在！"});

        TFrmQueryField g(t.db());
        g.QueryId = "Unknown";
        // Emptied before show(), because the table is looked up while the dialog opens and the
        // message comes from there.
        rec.messages.clear();
        g.show();
        QCOMPARE(g.Grid->rowCount(), 0);
        QCOMPARE(rec.messages, QStringList{"查询表不存在！"});
    }
};

ZQ_TEST_MAIN(TestQueryPanel)
#include "tst_db_querypanel.moc"
