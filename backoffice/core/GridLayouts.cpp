/*
 * Wraps the grid layout store, the column dialog and the grid exporter for use by windows, adding
 * a wait cursor and error messages. The routines keep no state: the caller passes the databases,
 * grid and key, and gets false for a failure, refusal or cancellation. Export runs in two steps,
 * where the overload with a dialog only finds a name and the other one writes.
 */
#include "GridLayouts.h"

#include "DataGrid.h"
#include "Db.h"
#include "FrmBaseGridCol.h"
#include "GridExporter.h"
#include "GridLayoutStore.h"
#include "MessageDialog.h"
#include "Messages.h"
#include "Messenger.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QPointer>

namespace zq::core {

namespace {

// The SQL-wait cursor while a routine runs.
class WaitCursor {
public:
    // Qt stacks override cursors, so this push needs exactly one matching pop, which the
    // destructor gives on every return path.
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor a second time for a single push.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Returns false so that callers can chain it with ||, which runs it only after a failure.
bool reportError(const QString &error)
{
    Messenger::current().error(error);
    return false;
}

} // namespace

bool GridLayouts::ApplyGridLayout(zq::Db &local, zq::widgets::DataGrid &grid, const QString &key)
{
    WaitCursor wait;
    zq::widgets::GridLayoutStore store(local);
    return store.apply(grid, key) || reportError(store.lastError());
}

bool GridLayouts::SaveGridLayout(zq::Db &local, const zq::widgets::DataGrid &grid, const QString &key)
{
    WaitCursor wait;
    zq::widgets::GridLayoutStore store(local);
    return store.save(grid, key) || reportError(store.lastError());
}

bool GridLayouts::ShowGridColumnDialog(zq::Db &local, const QString &key, bool isAdmin, QWidget *parent)
{
    if (key.isEmpty())
        return false;
    if (!isAdmin) {
        MessageDialog::showMessageById(QStringLiteral("1113"), false, parent);
        return false;
    }
    // The dialog runs its own event loop, in which its parent may be destroyed and take the dialog
    // along; the QPointer then turns null and the call counts as not saved.
    QPointer<TFrmBaseGridCol> dlg = new TFrmBaseGridCol(local, parent);
    dlg->GridKey = key;
    dlg->exec();
    if (!dlg)
        return false;
    // Read before the delete, since the flag lives in the dialog.
    const bool saved = dlg->Saved;
    delete dlg;
    return saved;
}

bool GridLayouts::CopyGridLayout(zq::Db &server, zq::Db &local, bool toLocal, const QString &key)
{
    WaitCursor wait;
    QString error;
    // The first database is the source and the second the target.
    const bool ok = toLocal ? zq::widgets::GridLayoutStore::copy(server, local, key, &error)
                            : zq::widgets::GridLayoutStore::copy(local, server, key, &error);
    return ok || reportError(error);
}

bool GridLayouts::ExportGridToFile(zq::widgets::DataGrid &grid, int kind, QWidget *parent)
{
    // An empty extension marks an unknown kind, which is turned away before the user is asked for
    // a name.
    if (zq::widgets::GridExporter::extension(kind).isEmpty())
        return false;
    const QString chosen = QFileDialog::getSaveFileName(parent ? parent : grid.window(), QString(),
                                                        QStringLiteral("file1"));
    if (chosen.isEmpty())
        return false;
    return ExportGridToFile(grid, kind, chosen);
}

bool GridLayouts::ExportGridToFile(zq::widgets::DataGrid &grid, int kind, const QString &chosenName,
                                   QString *written)
{
    // Checked again here because callers can reach this overload directly, without the dialog.
    if (!grid.model() || chosenName.isEmpty() || zq::widgets::GridExporter::extension(kind).isEmpty())
        return false;
    const QString fileName = zq::widgets::GridExporter::targetFileName(chosenName, kind);
    WaitCursor wait;
    QString error;
    if (!zq::widgets::GridExporter::write(fileName, kind, *grid.model(), grid.exportColumns(), grid.hasFooter(),
                                          &error))
        return reportError(error);
    // Set only after a successful write; on failure the caller's string keeps its old value.
    if (written)
        *written = fileName;
    return true;
}

} // namespace zq::core
