// Every grid the back office shows speaks Chinese in its header: each module is
// opened as the administrator opens it, on a fresh database and on the learning
// set, and no visible column of any grid in its windows (or in the dialogs it
// puts up on the way) is titled with a bare database column name.
#include "AdminModules.h"
#include "DataGrid.h"
#include "DatabaseOpener.h"
#include "DineIn.h"
#include "FrmBOMSelChuPin.h"
#include "FrmBaseRepCenter.h"
#include "FrmBaseSysLog.h"
#include "MasterDataModules.h"
#include "MemberModules.h"
#include "Messenger.h"
#include "Modules.h"
#include "RecordingMessenger.h"
#include "RoadFixture.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QPointer>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace zq::core;
using zqtest::TestDb;

namespace {

// A header that is a database column name: an identifier, no Chinese.
bool bare(const QString &header)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(header.trimmed()).hasMatch();
}

// The bare headers of the visible grids of window, "Window/grid: header" each.
QStringList bareHeaders(QWidget *window)
{
    QStringList out;
    for (QTableView *view : window->findChildren<QTableView *>()) {
        QHeaderView *h = view->horizontalHeader();
        if (!view->model() || h->isHidden() || !view->isVisibleTo(window))
            continue;
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            if (h->isSectionHidden(c) || view->isColumnHidden(c))
                continue;
            // A data grid paints its own titles over the model's header.
            const auto *grid = qobject_cast<zq::widgets::DataGrid *>(view);
            const QString text = grid ? grid->columnTitle(c) : view->model()->headerData(c, Qt::Horizontal).toString();
            if (bare(text))
                out << QStringLiteral("%1/%2: %3").arg(window->objectName(), view->objectName(), text);
        }
    }
    return out;
}

} // namespace

class TestGridHeaders : public QObject {
    Q_OBJECT
    zqtest::RecordingMessenger rec;

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        ModuleDispatcher::showMessage = [](const QString &, bool) { return false; };
        ModuleDispatcher::openDocument = [](const QString &) { return true; };
        ModuleDispatcher::startProgram = [](const QString &) { return true; };
        ModuleDispatcher::adminGate = [](QWidget *) { return false; };
        registerSecurityModules();
        zq::dinein::registerDineInModules();
        registerAdminModules();
        zq::members::registerMemberModules();
        zq::masterdata::registerMasterDataModules();
    }
    void cleanupTestCase()
    {
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        golPub = nullptr;
        DM = nullptr;
    }

    void everyModuleGrid_data()
    {
        QTest::addColumn<int>("schema");
        QTest::newRow("fresh database") << int(TestDb::Schema::Full);
        QTest::newRow("learning set") << int(TestDb::Schema::WithSampleBills);
    }

    void everyModuleGrid()
    {
        QFETCH(int, schema);
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild(QStringLiteral("language.ini")));
        TestDb t{static_cast<TestDb::Schema>(schema)};
        ZQ_REQUIRE_DB(t);
        zqtest::RoadStation s;
        QVERIFY(s.logIn(t));
        golPub->AppPath = dir.path();
        QString error;
        QVERIFY2(DatabaseOpener::openStationFile(s.dm.ConDit, dir.file(QStringLiteral("Report/sysDit.db")),
                                                 QStringLiteral("21_gridlayouts.sql"), QStringLiteral("dit_Grid"), &error),
                 qPrintable(error));

        QStringList bad;
        QStringList opened;
        // Dialogs a module puts up (its own modal window, a question on the way)
        // are looked at and closed as they come.
        QTimer closer;
        closer.setInterval(30);
        connect(&closer, &QTimer::timeout, [&] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                bad << bareHeaders(m);
                opened << m->objectName();
                if (auto *d = qobject_cast<QDialog *>(m))
                    d->reject();
                else
                    m->close();
            }
        });
        closer.start();
        for (const ModuleInfo &m : ModuleDispatcher::moduleTable()) {
            if (m.kind == ModuleKind::Program || m.kind == ModuleKind::Document || !ModuleDispatcher::isRegistered(m.tag))
                continue;
            golPub->OpenModule(m.tag);
            QPointer<QWidget> w = ModuleDispatcher::openWindow(m.tag);
            if (!w)
                continue;
            QTest::qWait(20);
            opened << w->objectName();
            bad << bareHeaders(w);
            // The report centres show a report's grid once it is chosen: each in turn.
            if (auto *centre = qobject_cast<TFrmBaseRepCenter *>(w.data())) {
                for (QTreeWidgetItemIterator it(centre->TV); *it; ++it) {
                    if ((*it)->childCount() > 0)
                        continue;
                    centre->TV->setCurrentItem(*it);
                    emit centre->TV->itemClicked(*it, 0);
                    opened << (*it)->text(0);
                    for (const QString &b : bareHeaders(w))
                        bad << (*it)->text(0) + QLatin1Char('/') + b;
                }
            }
            w->close();
            delete w.data();
        }
        closer.stop();
        // The dish and material picker that editors open.
        for (bool material : {false, true}) {
            TFrmBOMSelChuPin picker(s.dm.DBCon);
            picker.MaterialMode = material;
            picker.LayoutDb = &s.dm.ConDit;
            picker.show();
            QVERIFY(QTest::qWaitForWindowExposed(&picker));
            QVERIFY(picker.Grid->model() && picker.Grid->model()->columnCount() > 0);
            bad << bareHeaders(&picker);
        }
        QVERIFY2(opened.size() > 20, qPrintable(opened.join(u' ')));
        bad.removeDuplicates();
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
    }
};

ZQ_TEST_MAIN(TestGridHeaders)
#include "tst_db_gridheaders.moc"
