/*
 * Works the column settings dialog on a temporary station file and checks what is stored, how a
 * grid looks with the stored layout and how a grid is exported. init() gives each test a new
 * folder and four layout rows under the key FrmDishes; stored() reads them back from the database,
 * independent of the dialog. ShowGridColumnDialog blocks while its dialog is open, so a test first
 * hands onNextModal a handler that does the user's part. The return value then tells whether the
 * layout was saved.
 */
#include "ZqTest.h"
#include "WindowDriving.h"
#include "TestAppDir.h"

#include "DataGrid.h"
#include "DatabaseOpener.h"
#include "FrmBaseGridCol.h"
#include "GridLayoutStore.h"
#include "GridLayouts.h"
#include "RecordingMessenger.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

using zq::core::GridLayouts;
using zq::widgets::GridLayoutRow;
using zq::widgets::GridLayoutStore;

namespace {

// Runs act on the next modal dialog that comes up, made active first; gives up
// after a few seconds.
void onNextModal(std::function<void(QWidget *)> act)
{
    // Adds two things to the shared helper: the dialog is active before act sends keys to it, and
    // it is closed if act leaves it open.
    zqtest::onNextModal([act](QWidget *m) {
        m->activateWindow();
        (void)QTest::qWaitForWindowActive(m);
        // act may close and destroy the dialog; the guarded pointer turns null then, where a plain
        // one would dangle.
        QPointer<QWidget> guard(m);
        act(m);
        // A failed check leaves the dialog open: close it so the test ends.
        if (guard && guard->isVisible())
            guard->close();
    });
}

// Rows are offered to the user unless isSet is false. In these tests type 2 is a column that can
// be summed, type 1 one that cannot.
GridLayoutRow layoutRow(const QString &field, int order, const QString &caption, int dataType, bool isSet = true)
{
    GridLayoutRow r;
    r.tableName = QStringLiteral("FrmDishes");
    r.field = field;
    r.order = order;
    r.caption = caption;
    r.dataType = dataType;
    r.isSet = isSet;
    return r;
}

// Finds a row by its caption, because row numbers shift when the dialog filters or deletes.
// Returns the first match, or -1 when the caption is not listed, which the tests also use to show
// that a row is absent.
int rowOf(QAbstractItemModel *m, const QString &caption)
{
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, TFrmBaseGridCol::ColCaption).data().toString() == caption)
            return r;
    return -1;
}

} // namespace

class TestGridCol : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refusedForNonAdministrator();
    void hideColumnRenameCaptionAndSave();
    void closeDropsChanges();
    void designModeShowsAllRowsAndAppends();
    void excelExportWritesXlsx();

private:
    QList<GridLayoutRow> stored() const;
    std::unique_ptr<zqtest::TestAppDir> m_app;
    // Holds a file inside the folder of m_app, so it has to be released first.
    std::unique_ptr<zq::Db> m_local;
    zqtest::RecordingMessenger m_messenger;
};

void TestGridCol::init()
{
    // Comes first, since the language file and the station file are both placed in this folder.
    m_app = std::make_unique<zqtest::TestAppDir>();
    // Gives message 1113 a text that can be recognised, so the refusal can be checked by its exact
    // wording.
    m_app->writeFile(QStringLiteral("language.ini"), "[china]\n1113=text of 1113\n");
    m_local = std::make_unique<zq::Db>();
    QString error;
    QVERIFY2(zq::core::DatabaseOpener::openStationFile(*m_local, m_app->file("Report/sysDit.db"),
                                                       "21_gridlayouts.sql", "dit_Grid", &error),
             qPrintable(error));
    // Three rows are offered and "Cost" is not: it shows up only in design mode, but must survive
    // an ordinary save.
    QList<GridLayoutRow> rows{layoutRow("Code", 0, "编号", 1), layoutRow("Name", 1, "品名", 1),
                              layoutRow("Price", 2, "单价", 2), layoutRow("Cost", 3, "成本", 2, false)};
    GridLayoutStore store(*m_local);
    QVERIFY(store.insert(&rows));
    m_messenger.reset();
    zq::core::Messenger::install(&m_messenger);
}

void TestGridCol::cleanup()
{
    zq::core::Messenger::install(nullptr);
    // The database is closed before the folder that contains its file is removed.
    m_local.reset();
    m_app.reset();
}

// Uses a new store for each call, so the rows come from the database and not from the dialog's
// model. Straight after init() the positions are 0 Code, 1 Name, 2 Price, 3 Cost.
QList<GridLayoutRow> TestGridCol::stored() const
{
    QList<GridLayoutRow> rows;
    GridLayoutStore(*m_local).load(QStringLiteral("FrmDishes"), &rows);
    return rows;
}

void TestGridCol::refusedForNonAdministrator()
{
    QString shown;
    bool dialogOpened = false;
    onNextModal([&](QWidget *dlg) {
        // Whichever window comes up is caught here; its object name tells the settings dialog from
        // the message box, whose text is in lblMsg.
        dialogOpened = dlg->objectName() == QLatin1String("FrmBaseGridCol");
        if (auto *lbl = dlg->findChild<QLabel *>("lblMsg"))
            shown = lbl->text();
        dlg->close();
    });
    // The last argument says whether the user is an administrator; without that right the call
    // gives the message and returns false.
    QVERIFY(!GridLayouts::ShowGridColumnDialog(*m_local, "FrmDishes", false));
    QVERIFY(!dialogOpened);
    QCOMPARE(shown, QStringLiteral("text of 1113"));

    // An empty key returns at once, without any window.
    QVERIFY(!GridLayouts::ShowGridColumnDialog(*m_local, QString(), true));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestGridCol::hideColumnRenameCaptionAndSave()
{
    // A QVERIFY that fails inside the handler leaves only the handler. This flag is set at its end
    // and proves that all the steps were reached.
    bool checked = false;
    onNextModal([&](QWidget *w) {
        auto *dlg = qobject_cast<TFrmBaseGridCol *>(w);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("显示列设置"));
        QCOMPARE(dlg->GridKey, QStringLiteral("FrmDishes"));
        auto *grid = dlg->findChild<QTableView *>("gridCols");
        QVERIFY(grid);
        QAbstractItemModel *m = grid->model();
        // Only the rows offered (isSet); the design columns hidden.
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(rowOf(m, "成本"), -1);
        QCOMPARE(m->headerData(TFrmBaseGridCol::ColCustomCaption, Qt::Horizontal).toString(),
                 QStringLiteral("自定义名称"));
        QVERIFY(grid->isColumnHidden(TFrmBaseGridCol::ColSet));
        QVERIFY(grid->isColumnHidden(TFrmBaseGridCol::ColField));
        // Outside design mode the original caption is fixed; the user renames a column through the
        // custom caption.
        QVERIFY(!(m->flags(m->index(0, TFrmBaseGridCol::ColCaption)) & Qt::ItemIsEditable));

        // Hide "品名" with the space bar on its "显示" cell.
        const int name = rowOf(m, "品名");
        grid->setFocus();
        grid->setCurrentIndex(m->index(name, TFrmBaseGridCol::ColShow));
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(m->index(name, TFrmBaseGridCol::ColShow).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        // Rename "单价": type into its "自定义名称" cell, Enter commits.
        const int price = rowOf(m, "单价");
        grid->setCurrentIndex(m->index(price, TFrmBaseGridCol::ColCustomCaption));
        QTest::keyClick(grid, Qt::Key_F2);
        // Item views place a cell's editor under their viewport, so that is where to look for it.
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        // Sends the text as a key event, because these characters have no key code that keyClick
        // could type.
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QStringLiteral("售价"), Qt::NoModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(m->index(price, TFrmBaseGridCol::ColCustomCaption).data().toString(), QStringLiteral("售价"));

        // Enter on a cell moves to the next one.
        QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit *>());
        // Done only after the cell editor has gone, so that Return reaches the grid as navigation
        // and does not end an edit.
        grid->setCurrentIndex(m->index(price, TFrmBaseGridCol::ColShow));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex(), m->index(price, TFrmBaseGridCol::ColMoney));

        // A sum on a non-numeric column is refused with a message; on a numeric one it sets the footer.
        QVERIFY(!m->setData(m->index(name, TFrmBaseGridCol::ColSum), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(m_messenger.infos, QStringList{QStringLiteral("提示: 不是数字类型，不可以合计操作")});
        QCOMPARE(m->index(name, TFrmBaseGridCol::ColSum).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(m->setData(m->index(price, TFrmBaseGridCol::ColSum), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(m->index(price, TFrmBaseGridCol::ColFoot).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // A count sets the footer too.
        QVERIFY(m->setData(m->index(name, TFrmBaseGridCol::ColCount), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(m->index(name, TFrmBaseGridCol::ColFoot).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        checked = true;
        // F4 saves and closes, so the blocked call below returns true.
        QTest::keyClick(dlg, Qt::Key_F4);
    });
    QVERIFY(GridLayouts::ShowGridColumnDialog(*m_local, "FrmDishes", true));
    QVERIFY(checked);

    QList<GridLayoutRow> rows = stored();
    // Only three rows were on show, but four must still be stored: saving may not lose the row
    // that was not offered.
    QCOMPARE(rows.size(), 4);
    QVERIFY(!rows[1].isShow);
    QVERIFY(rows[1].isCount && rows[1].isFoot && !rows[1].isSum);
    QCOMPARE(rows[2].customCaption, QStringLiteral("售价"));
    QVERIFY(rows[2].isSum && rows[2].isFoot);
    QVERIFY(rows[0].isShow && rows[0].customCaption.isEmpty());

    // The caller applies the saved layout.
    QStandardItemModel model;
    // The header labels equal the field names of the layout, which ties each column to its stored
    // row.
    model.setColumnCount(3);
    model.setHorizontalHeaderLabels({"Code", "Name", "Price"});
    model.appendRow({new QStandardItem("1"), new QStandardItem("茶"), new QStandardItem("0.1")});
    model.appendRow({new QStandardItem("2"), new QStandardItem("饭"), new QStandardItem("0.2")});
    zq::widgets::DataGrid grid;
    grid.setModel(&model);
    QVERIFY(GridLayouts::ApplyGridLayout(*m_local, grid, "FrmDishes"));
    QVERIFY(grid.isColumnHidden(1));
    // The custom caption wins where there is one; "Code" has none and falls back to its ordinary
    // caption.
    QCOMPARE(grid.columnTitle(2), QStringLiteral("售价"));
    QCOMPARE(grid.columnTitle(0), QStringLiteral("编号"));
    // 0.1 and 0.2 must add up to "0.3" in the footer, without the stray digits that binary
    // fractions would bring.
    QCOMPARE(grid.footerText(2), QStringLiteral("0.3"));
}

void TestGridCol::closeDropsChanges()
{
    // The whole list is compared afterwards, so a change to any compared field of a row would be
    // noticed.
    const QList<GridLayoutRow> before = stored();
    onNextModal([&](QWidget *w) {
        auto *dlg = qobject_cast<TFrmBaseGridCol *>(w);
        QVERIFY(dlg);
        QAbstractItemModel *m = dlg->layoutModel();
        // setData has to succeed: the dialog really holds changes, and it is the closing that
        // drops them.
        QVERIFY(m->setData(m->index(0, TFrmBaseGridCol::ColShow), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(m->setData(m->index(1, TFrmBaseGridCol::ColCustomCaption), "X", Qt::EditRole));
        QTest::mouseClick(dlg->findChild<QPushButton *>("btnClose"), Qt::LeftButton);
    });
    QVERIFY(!GridLayouts::ShowGridColumnDialog(*m_local, "FrmDishes", true));
    QCOMPARE(stored(), before);

    // Esc closes the same way.
    onNextModal([&](QWidget *w) {
        // The check starts from an unchanged database, since the first round stored nothing.
        auto *dlg = qobject_cast<TFrmBaseGridCol *>(w);
        QAbstractItemModel *m = dlg->layoutModel();
        QVERIFY(m->setData(m->index(0, TFrmBaseGridCol::ColShow), Qt::Unchecked, Qt::CheckStateRole));
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    QVERIFY(!GridLayouts::ShowGridColumnDialog(*m_local, "FrmDishes", true));
    QCOMPARE(stored(), before);
}

void TestGridCol::designModeShowsAllRowsAndAppends()
{
    onNextModal([&](QWidget *w) {
        auto *dlg = qobject_cast<TFrmBaseGridCol *>(w);
        QVERIFY(dlg);
        QAbstractItemModel *m = dlg->layoutModel();
        auto *box = dlg->findChild<QGroupBox *>("GroupBox1");
        auto *navigator = dlg->findChild<QWidget *>("navigator");
        QVERIFY(!navigator->isVisible());
        // A double click on the group box switches design mode on, and the same click further down
        // switches it off. The point near the corner stays clear of the controls inside.
        QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(dlg->designMode());
        QVERIFY(navigator->isVisible());
        // All four rows are listed now, including "Cost".
        QCOMPARE(m->rowCount(), 4);
        QVERIFY(!dlg->gridCols->isColumnHidden(TFrmBaseGridCol::ColDataType));
        QVERIFY(m->flags(m->index(0, TFrmBaseGridCol::ColCaption)) & Qt::ItemIsEditable);

        QTest::mouseClick(dlg->findChild<QPushButton *>("btnAppend"), Qt::LeftButton);
        QCOMPARE(m->rowCount(), 5);
        // The appended row is the fifth, hence index 4.
        QVERIFY(m->setData(m->index(4, TFrmBaseGridCol::ColField), "Qty", Qt::EditRole));
        QVERIFY(m->setData(m->index(4, TFrmBaseGridCol::ColCaption), "数量", Qt::EditRole));
        // Delete "成本".
        dlg->gridCols->setCurrentIndex(m->index(rowOf(m, "成本"), TFrmBaseGridCol::ColCaption));
        QTest::mouseClick(dlg->findChild<QPushButton *>("btnDelete"), Qt::LeftButton);
        // Four rows, one appended and one deleted, leave four: Code, Name, Price and Qty.
        QCOMPARE(m->rowCount(), 4);

        // Leaving design mode filters again: the new row is not offered.
        QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(!dlg->designMode());
        // Qty is not marked as offered, so three of the four rows remain visible.
        QCOMPARE(m->rowCount(), 3);
        QVERIFY(dlg->gridCols->isColumnHidden(TFrmBaseGridCol::ColDataType));
        QTest::mouseClick(dlg->findChild<QPushButton *>("btnSave"), Qt::LeftButton);
    });
    QVERIFY(GridLayouts::ShowGridColumnDialog(*m_local, "FrmDishes", true));
    const QList<GridLayoutRow> rows = stored();
    // Saved while the filter was on, and still the hidden new row is stored and the deleted one is
    // gone.
    QCOMPARE(rows.size(), 4);
    const GridLayoutRow &qty = rows.last();
    QCOMPARE(qty.field, QStringLiteral("Qty"));
    QCOMPARE(qty.caption, QStringLiteral("数量"));
    // The test set only the field and the caption. The key, type 1 and the cleared isSet are what
    // the dialog fills in for an appended row.
    QCOMPARE(qty.tableName, QStringLiteral("FrmDishes"));
    QCOMPARE(qty.dataType, 1);
    QVERIFY(!qty.isSet);
    for (const GridLayoutRow &r : rows)
        QVERIFY(r.field != QStringLiteral("Cost"));
}

// "导出EXCEL" (kind 5): the name typed in the save dialog gets ".xlsx", and the
// file under it is a workbook (a zip), whatever ending was typed.
void TestGridCol::excelExportWritesXlsx()
{
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({"Code", "Name"});
    model.appendRow({new QStandardItem("1"), new QStandardItem("茶")});
    zq::widgets::DataGrid grid;
    grid.setModel(&model);
    // A name without an ending gets one, ".xls" is replaced, and ".XLSX" already fits and keeps
    // its capitals.
    const struct {
        QString typed, written;
    } cases[] = {{"日报", "日报.xlsx"}, {"月报.xls", "月报.xlsx"}, {"年报.XLSX", "年报.XLSX"}};
    for (const auto &c : cases) {
        const QString typed = m_app->file(c.typed);
        onNextModal([&](QWidget *dlg) {
            auto *fd = qobject_cast<QFileDialog *>(dlg);
            QVERIFY(fd);
            auto *name = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(typed);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object system.
            QMetaObject::invokeMethod(fd, "accept");
        });
        QVERIFY(GridLayouts::ExportGridToFile(grid, 5, nullptr));
        QFile f(m_app->file(c.written));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(c.written));
        // The first four bytes of a zip archive; the length is given so that exactly four are
        // compared.
        QCOMPARE(f.read(4), QByteArray("PK\x03\x04", 4));
    }
    // The workbook must not also be left under the old ending that was typed.
    QVERIFY(!QFile::exists(m_app->file("月报.xls")));
    QVERIFY(m_messenger.errors.isEmpty());
}

ZQ_TEST_MAIN(TestGridCol)
#include "tst_gridcol.moc"
