/*
 * Backs the database up into a file or restores it from one, depending on the selected tab.
 * btnActionClick checks the preconditions and passes the file name to runBackup or runRestore,
 * which let a Vault do the work while progress() feeds the bar. Both show the bar, lock the action
 * button and set the wait cursor before the work, and undo all three before a message appears.
 * Asking for a file and ending the program go through the static functions endProgram and
 * chooseFile, so they can be exchanged without touching the dialog.
 */
#include "FrmBaseDataBR.h"
#include "Messenger.h"
#include "Modules.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using zq::core::Messenger;
using zq::core::ModuleDispatcher;

// exit() only tells the event loop to stop and then returns, so the code after a call to
// endProgram still runs.
std::function<void()> TFrmBaseDataBR::endProgram = [] { QCoreApplication::exit(0); };
// Returns an empty name when the user cancels, which btnFileClick takes as no change.
std::function<QString(QWidget *, bool, const QString &)> TFrmBaseDataBR::chooseFile =
    [](QWidget *parent, bool save, const QString &folder) {
        return save ? QFileDialog::getSaveFileName(parent, QStringLiteral("备份数据"), folder, QStringLiteral("备份文件 (*.cbt)"))
                    : QFileDialog::getOpenFileName(parent, QStringLiteral("恢复数据"), folder, QStringLiteral("备份文件 (*.cbt)"));
    };

TFrmBaseDataBR::TFrmBaseDataBR(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseDataBR"));
    setWindowTitle(QStringLiteral("数据操作"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
    top->addWidget(Image1);
    auto *right = new QVBoxLayout;
    bsSkinTabControl1 = new QTabBar(this);
    bsSkinTabControl1->setObjectName(QStringLiteral("bsSkinTabControl1"));
    bsSkinTabControl1->addTab(QStringLiteral("备份数据"));
    bsSkinTabControl1->addTab(QStringLiteral("恢复数据"));
    right->addWidget(bsSkinTabControl1);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("文件"), this));
    edtFile = new QLineEdit(this);
    edtFile->setObjectName(QStringLiteral("edtFile"));
    edtFile->setReadOnly(true);
    edtFile->setMinimumWidth(320);
    fileRow->addWidget(edtFile, 1);
    btnFile = new QToolButton(this);
    btnFile->setObjectName(QStringLiteral("btnFile"));
    btnFile->setText(QStringLiteral("..."));
    fileRow->addWidget(btnFile);
    right->addLayout(fileRow);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    right->addWidget(ProgressBar1);
    top->addLayout(right, 1);
    layout->addLayout(top);
    auto *buttons = new QHBoxLayout;
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    btnAction = makeButton(this, QStringLiteral("btnAction"), QStringLiteral("备份数据"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    buttons->addWidget(btnAction);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    // Connected only after the tabs and btnAction exist: adding the first tab already emits
    // currentChanged, and the slot uses btnAction.
    connect(bsSkinTabControl1, &QTabBar::currentChanged, this, &TFrmBaseDataBR::bsSkinTabControl1Change);
    connect(btnFile, &QToolButton::clicked, this, &TFrmBaseDataBR::btnFileClick);
    connect(btnAction, &QPushButton::clicked, this, &TFrmBaseDataBR::btnActionClick);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

void TFrmBaseDataBR::bsSkinTabControl1Change(int index)
{
    btnAction->setText(bsSkinTabControl1->tabText(index));
}

void TFrmBaseDataBR::btnFileClick()
{
    const QString name = chooseFile(this, bsSkinTabControl1->currentIndex() == 0, Site.appDir + QStringLiteral("/BackUp/"));
    if (!name.isEmpty())
        edtFile->setText(name);
}

// Makes the callback given to the Vault. The work runs in the GUI thread, so events are processed
// at each step to repaint the bar; user input is held back so that no click can start something
// else or close the dialog midway. With done 3 and total 12 the bar stands at 25 %.
zq::vault::Progress TFrmBaseDataBR::progress()
{
    return [this](int done, int total) {
        ProgressBar1->setMaximum(total);
        ProgressBar1->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

// Refuses in a fixed order: a network site gets a notice, a missing right ends the call, and an
// empty file name does nothing. The Save right is asked for on both tabs, so it covers a restore
// too.
void TFrmBaseDataBR::btnActionClick()
{
    if (Site.network) {
        Messenger::current().info(zq::vault::texts::networkBackup(), QStringLiteral("提示"));
        return;
    }
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Save, RightsMask, true))
        return;
    if (edtFile->text().isEmpty())
        return;
    // The extension is settled before the branch, so that the existence check in runBackup looks
    // at the same name that is then written.
    const QString file = zq::vault::Vault::withExtension(edtFile->text());
    if (bsSkinTabControl1->currentIndex() == 0)
        runBackup(file);
    else
        runRestore(file);
}

void TFrmBaseDataBR::runBackup(const QString &file)
{
    // One backup per file: an existing one is replaced only when the user says so.
    const bool replace = QFileInfo::exists(file);
    if (replace && !Messenger::current().confirm(QStringLiteral("文件 %1 已存在，是否用这次的备份替换它？").arg(file), QStringLiteral("提示")))
        return;
    ProgressBar1->setVisible(true);
    btnAction->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // replace carries the user's answer on: it is true only if the file existed and the user
    // agreed to lose it.
    const zq::vault::Result r = zq::vault::Vault(Site).backup(file, replace, progress());
    QApplication::restoreOverrideCursor();
    btnAction->setEnabled(true);
    ProgressBar1->setVisible(false);
    if (!r.ok()) {
        Messenger::current().info(QStringLiteral("备份失败！") + QLatin1Char('\n') + zq::vault::texts::describe(r), QStringLiteral("提示"));
        // A failed backup ends the program as well, unlike a failed restore, which leaves the
        // dialog open.
        endProgram();
        return;
    }
    Messenger::current().info(QStringLiteral("数据备份成功！程序退出，请重新启动软件！"), QStringLiteral("提示"));
    endProgram();
}

void TFrmBaseDataBR::runRestore(const QString &file)
{
    // Without a gate installed a restore is refused, just as when the administrator doesn't
    // confirm. The gate comes before the question, so only a confirmed administrator gets to
    // answer it.
    if (!ModuleDispatcher::adminGate || !ModuleDispatcher::adminGate(this))
        return;
    if (!Messenger::current().confirm(QStringLiteral("确信要恢复数据吗？此操作是不可逆操作？"), QStringLiteral("提示")))
        return;
    ProgressBar1->setVisible(true);
    btnAction->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Live is null unless the creator of the dialog set it; it hands the program's open connection
    // to the restore.
    const zq::vault::Result r = zq::vault::Vault(Site).restore(file, Live, progress());
    QApplication::restoreOverrideCursor();
    btnAction->setEnabled(true);
    ProgressBar1->setVisible(false);
    if (!r.ok()) {
        Messenger::current().info(QStringLiteral("恢复失败！") + QLatin1Char('\n') + zq::vault::texts::describe(r), QStringLiteral("提示"));
        return;
    }
    Messenger::current().info(QStringLiteral("数据恢复成功！程序退出，请重新启动软件！"), QStringLiteral("提示"));
    endProgram();
}

#include "moc_FrmBaseDataBR.cpp"
