#include "ZqTest.h"
#include "TestAppDir.h"
#include "TestDb.h"

#include "DataGrid.h"
#include "DatabaseOpener.h"
#include "GridLayoutStore.h"
#include "GridLayouts.h"
#include "RecordingMessenger.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>

using zq::core::GridLayouts;
using zq::widgets::DataGrid;
using zq::widgets::FooterKind;
using zq::widgets::GridLayoutRow;
using zq::widgets::GridLayoutStore;

namespace {

// A grid of a form: three columns (fields Code, Name, Price) with the form's
// own titles.
struct Form {
    QStandardItemModel model;
    DataGrid grid;
    Form()
    {
        model.setColumnCount(3);
        model.setHorizontalHeaderLabels({"编号", "名称", "价格"});
        const QList<QStringList> rows = {{"01", "茶", "0.1000"}, {"02", "饭", "0.2000"}, {"03", "汤", "0.4000"}};
        for (const QStringList &r : rows)
            model.appendRow({new QStandardItem(r[0]), new QStandardItem(r[1]), new QStandardItem(r[2])});
        grid.setModel(&model);
        grid.setFieldName(0, "Code");
        grid.setFieldName(1, "Name");
        grid.setFieldName(2, "Price");
        grid.setColumnWidth(0, 50);
        grid.setColumnWidth(1, 100);
        grid.setColumnWidth(2, 70);
    }
    QStringList order() const
    {
        QStringList out;
        for (int v = 0; v < 3; ++v)
            out << grid.fieldName(grid.horizontalHeader()->logicalIndex(v));
        return out;
    }
};

QList<GridLayoutRow> rowsOf(zq::Db &db, const QString &key)
{
    QList<GridLayoutRow> rows;
    GridLayoutStore store(db);
    if (!store.load(key, &rows))
        qWarning() << store.lastError();
    return rows;
}

GridLayoutRow *byField(QList<GridLayoutRow> &rows, const QString &field)
{
    for (GridLayoutRow &r : rows)
        if (r.field.compare(field, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

} // namespace

class TestDbGridLayouts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void applyChangeSaveRestore_data();
    void applyChangeSaveRestore();
    void copyLocalServerLocal();
    void copyWithoutCaptionsCopiesNothing();
    void databaseErrorsAreReported();
    void bareColumnNamesAreHidden();

private:
    std::unique_ptr<zqtest::TestDb> m_server;
    std::unique_ptr<zqtest::TestAppDir> m_app;
    std::unique_ptr<zq::Db> m_local;
    zqtest::RecordingMessenger m_messenger;
};

void TestDbGridLayouts::init()
{
    m_server = std::make_unique<zqtest::TestDb>();
    m_app = std::make_unique<zqtest::TestAppDir>();
    m_local = std::make_unique<zq::Db>();
    QString error;
    QVERIFY2(zq::core::DatabaseOpener::openStationFile(*m_local, m_app->file("Report/sysDit.db"),
                                                       "21_gridlayouts.sql", "dit_Grid", &error),
             qPrintable(error));
    m_messenger.reset();
    zq::core::Messenger::install(&m_messenger);
}

void TestDbGridLayouts::cleanup()
{
    zq::core::Messenger::install(nullptr);
    m_local.reset();
    m_app.reset();
    m_server.reset();
}

void TestDbGridLayouts::applyChangeSaveRestore_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("station file") << false;
    QTest::newRow("database") << true;
}

void TestDbGridLayouts::applyChangeSaveRestore()
{
    ZQ_REQUIRE_DB(*m_server);
    QFETCH(bool, onServer);
    zq::Db &db = onServer ? m_server->db() : *m_local;
    const QString key = QStringLiteral("Frm'Test"); // a quote in a key is just a character

    // First sight of the key: one row per column, the grid untouched.
    {
        Form f;
        QVERIFY(GridLayouts::ApplyGridLayout(db, f.grid, key));
        QCOMPARE(f.grid.columnTitle(1), QStringLiteral("名称"));
        QList<GridLayoutRow> rows = rowsOf(db, key);
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rows[i].order, i);
            QCOMPARE(rows[i].field, f.order().at(i));
            QVERIFY(rows[i].caption.isEmpty());
            QVERIFY(!rows[i].isSet);
        }
    }
    // Reopened: looks as designed; the user drags Price to the front and widens Name.
    {
        Form f;
        QVERIFY(GridLayouts::ApplyGridLayout(db, f.grid, key));
        QCOMPARE(f.order(), QStringList({"Code", "Name", "Price"}));
        QCOMPARE(f.grid.columnTitle(2), QStringLiteral("价格"));
        QCOMPARE(f.grid.columnWidth(1), 100);
        QCOMPARE(rowsOf(db, key).size(), 3); // not seeded twice
        f.grid.horizontalHeader()->moveSection(2, 0);
        f.grid.setColumnWidth(1, 133);
        QVERIFY(GridLayouts::SaveGridLayout(db, f.grid, key));
    }
    // An administrator's changes, as the column dialog stores them.
    {
        Form f;
        QVERIFY(GridLayouts::ApplyGridLayout(db, f.grid, key));
        QCOMPARE(f.order(), QStringList({"Price", "Code", "Name"}));
        QCOMPARE(f.grid.columnWidth(1), 133);

        QList<GridLayoutRow> rows = rowsOf(db, key);
        byField(rows, "Price")->caption = QStringLiteral("单价");
        byField(rows, "Price")->isMoney = true;
        byField(rows, "Price")->isFoot = byField(rows, "Price")->isSum = true;
        byField(rows, "Name")->caption = QStringLiteral("品名");
        byField(rows, "Name")->customCaption = QStringLiteral("菜品");
        byField(rows, "Code")->isShow = false;
        GridLayoutStore store(db);
        QVERIFY2(store.saveEdits(&rows), qPrintable(store.lastError()));
    }
    {
        Form f;
        QVERIFY(GridLayouts::ApplyGridLayout(db, f.grid, key));
        QCOMPARE(f.grid.columnTitle(2), QStringLiteral("单价"));
        QCOMPARE(f.grid.columnTitle(1), QStringLiteral("菜品"));
        QVERIFY(f.grid.isColumnHidden(0));
        QCOMPARE(f.grid.footerKind(2), FooterKind::Sum);
        QCOMPARE(f.grid.footerText(2), QStringLiteral("￥0.70"));
        // Saving with the column hidden keeps its stored width and position.
        QVERIFY(GridLayouts::SaveGridLayout(db, f.grid, key));
    }
    {
        QList<GridLayoutRow> rows = rowsOf(db, key);
        QCOMPARE(byField(rows, "Code")->width, 50);
        QCOMPARE(byField(rows, "Code")->order, 1);
        // The user caption cleared brings the standard caption back; Code shows again.
        byField(rows, "Name")->customCaption.clear();
        byField(rows, "Code")->isShow = true;
        GridLayoutStore store(db);
        QVERIFY(store.saveEdits(&rows));
        Form f;
        f.grid.setColumnWidth(0, 10);
        QVERIFY(GridLayouts::ApplyGridLayout(db, f.grid, key));
        QCOMPARE(f.grid.columnTitle(1), QStringLiteral("品名"));
        QVERIFY(!f.grid.isColumnHidden(0));
        QCOMPARE(f.grid.columnWidth(0), 50);
        QCOMPARE(f.order(), QStringList({"Price", "Code", "Name"}));
    }
    // Another key's grid is not affected.
    QVERIFY(rowsOf(db, "FrmOther").isEmpty());
    QVERIFY(m_messenger.errors.isEmpty());
}

void TestDbGridLayouts::copyLocalServerLocal()
{
    ZQ_REQUIRE_DB(*m_server);
    zq::Db &server = m_server->db();
    const QString key = QStringLiteral("RepSales");

    // The station's layout: two columns with captions, one seeded without.
    Form f;
    QVERIFY(GridLayouts::ApplyGridLayout(*m_local, f.grid, key));
    QList<GridLayoutRow> local = rowsOf(*m_local, key);
    byField(local, "Name")->caption = QStringLiteral("品名");
    byField(local, "Name")->eCaption = QStringLiteral("Name");
    byField(local, "Price")->caption = QStringLiteral("单价");
    byField(local, "Price")->dataType = 2;
    byField(local, "Price")->isFoot = byField(local, "Price")->isSum = true;
    byField(local, "Price")->width = 91;
    GridLayoutStore localStore(*m_local);
    QVERIFY(localStore.saveEdits(&local));
    // The server already has a row of another field for the key, and one of another key.
    GridLayoutRow keep;
    keep.tableName = key;
    keep.field = QStringLiteral("Qty");
    keep.caption = QStringLiteral("数量");
    GridLayoutRow other = keep;
    other.tableName = QStringLiteral("RepOther");
    other.field = QStringLiteral("Name");
    QList<GridLayoutRow> pre{keep, other};
    GridLayoutStore serverStore(server);
    QVERIFY2(serverStore.insert(&pre), qPrintable(serverStore.lastError()));

    // Upload.
    QVERIFY(GridLayouts::CopyGridLayout(server, *m_local, false, key));
    QList<GridLayoutRow> up = rowsOf(server, key);
    QCOMPARE(up.size(), 3); // Name, Price and the untouched Qty; Code had no caption
    QVERIFY(!byField(up, "Code"));
    GridLayoutRow *price = byField(up, "Price");
    QVERIFY(price);
    QCOMPARE(price->caption, QStringLiteral("单价"));
    QCOMPARE(price->dataType, 2);
    QVERIFY(price->isFoot && price->isSum);
    QCOMPARE(price->width, 91);
    QCOMPARE(byField(up, "Name")->eCaption, QStringLiteral("Name"));
    QCOMPARE(byField(up, "Qty")->caption, QStringLiteral("数量"));
    QCOMPARE(rowsOf(server, "RepOther").size(), 1);

    // The report designer edits the server copy; one field name comes back in other letters.
    price->customCaption = QStringLiteral("售价");
    price->field = QStringLiteral("PRICE");
    byField(up, "Name")->isShow = false;
    QVERIFY(serverStore.saveEdits(&up));
    // Uploading again overwrites rather than appends.
    QVERIFY(GridLayouts::CopyGridLayout(server, *m_local, false, key));
    QCOMPARE(rowsOf(server, key).size(), 3);
    QVERIFY(serverStore.saveEdits(&up));

    // Download: matched without regard to case, the field name taken from the source.
    QVERIFY(GridLayouts::CopyGridLayout(server, *m_local, true, key));
    QList<GridLayoutRow> down = rowsOf(*m_local, key);
    QCOMPARE(down.size(), 4); // Code (kept), Name, Price, and Qty appended
    QCOMPARE(byField(down, "Price")->customCaption, QStringLiteral("售价"));
    QCOMPARE(byField(down, "Price")->field, QStringLiteral("PRICE"));
    QVERIFY(!byField(down, "Name")->isShow);
    QCOMPARE(byField(down, "Qty")->caption, QStringLiteral("数量"));
    QVERIFY(byField(down, "Code")->caption.isEmpty());
    QCOMPARE(byField(down, "Code")->autId, byField(local, "Code")->autId);

    // The downloaded layout applies to the station's grid.
    Form g;
    QVERIFY(GridLayouts::ApplyGridLayout(*m_local, g.grid, key));
    QCOMPARE(g.grid.columnTitle(2), QStringLiteral("售价"));
    QVERIFY(g.grid.isColumnHidden(1));
    QCOMPARE(g.grid.footerSum(2), zq::Money::fromRaw(7000));
    QVERIFY(m_messenger.errors.isEmpty());
}

void TestDbGridLayouts::copyWithoutCaptionsCopiesNothing()
{
    ZQ_REQUIRE_DB(*m_server);
    Form f;
    QVERIFY(GridLayouts::ApplyGridLayout(*m_local, f.grid, "FrmSeeded"));
    QCOMPARE(rowsOf(*m_local, "FrmSeeded").size(), 3);
    QVERIFY(GridLayouts::CopyGridLayout(m_server->db(), *m_local, false, "FrmSeeded"));
    QVERIFY(rowsOf(m_server->db(), "FrmSeeded").isEmpty());
    QVERIFY(GridLayouts::CopyGridLayout(m_server->db(), *m_local, true, "NoSuchKey"));
    QVERIFY(rowsOf(*m_local, "NoSuchKey").isEmpty());
}

void TestDbGridLayouts::databaseErrorsAreReported()
{
    ZQ_REQUIRE_DB(*m_server);
    QVERIFY(m_local->execRaw("DROP TABLE dit_Grid"));
    Form f;
    QVERIFY(!GridLayouts::ApplyGridLayout(*m_local, f.grid, "FrmX"));
    QVERIFY(!GridLayouts::SaveGridLayout(*m_local, f.grid, "FrmX"));
    QVERIFY(!GridLayouts::CopyGridLayout(m_server->db(), *m_local, true, "FrmX"));
    QCOMPARE(m_messenger.errors.size(), 3);
    QCOMPARE(f.order(), QStringList({"Code", "Name", "Price"}));
}

// A grid over a query shows its field names until a layout gives captions: a
// column left with none, or with its bare field name as caption, is hidden.
void TestDbGridLayouts::bareColumnNamesAreHidden()
{
    QStandardItemModel model(1, 4);
    model.setHorizontalHeaderLabels({"Aut_ID", "C_ID", "C_Name", "Price"});
    DataGrid grid;
    grid.setModel(&model);
    // First sight of the key: seeded, and nothing shows a column name.
    QVERIFY(GridLayouts::ApplyGridLayout(*m_local, grid, "FrmBare"));
    for (int c = 0; c < 4; ++c)
        QVERIFY2(grid.isColumnHidden(c), qPrintable(grid.fieldName(c)));

    QList<GridLayoutRow> rows = rowsOf(*m_local, "FrmBare");
    byField(rows, "C_ID")->caption = QStringLiteral("编号");
    byField(rows, "C_Name")->customCaption = QStringLiteral("出品名称");
    byField(rows, "Price")->caption = QStringLiteral("Price");   // a caption that is the field's name
    for (GridLayoutRow &r : rows)
        r.isShow = true;
    GridLayoutStore store(*m_local);
    QVERIFY(store.saveEdits(&rows));
    DataGrid again;
    again.setModel(&model);
    QVERIFY(GridLayouts::ApplyGridLayout(*m_local, again, "FrmBare"));
    QVERIFY(again.isColumnHidden(0));
    QVERIFY(!again.isColumnHidden(1));
    QCOMPARE(again.columnTitle(2), QStringLiteral("出品名称"));
    QVERIFY(!again.isColumnHidden(2));
    QVERIFY(again.isColumnHidden(3));
}

ZQ_TEST_MAIN(TestDbGridLayouts)
#include "tst_db_gridlayouts.moc"
