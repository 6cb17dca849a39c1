/*
 * Builds the settings dialog in code, fills it from the station's settings file and the department
 * table, and writes the choices back on "确定". The constructor makes the widgets and the two fixed
 * lists, while FormShow loads what can change between showings. btnOKClick copies the widgets into
 * a SettingsForm, and validation and then the write must both succeed before the dialog closes.
 * Saved tells the caller whether that happened; a refusal or a failed write leaves the dialog open
 * with the input intact.
 */
#include "FrmSysOption.h"

#include "KitchenDepartments.h"
#include "Messenger.h"
#include "MonitorSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using zq::core::Messenger;
using zq::monitor::MonitorSettings;

namespace zq::cookboard {

TFrmSysOption::TFrmSysOption(zq::Db &db, const QString &appDir, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_appDir(appDir)
{
    setObjectName(QStringLiteral("FrmSysOption"));
    setWindowTitle(QStringLiteral("系统参数"));

    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    speRefreshTime = new QSpinBox(this);
    speRefreshTime->setObjectName(QStringLiteral("speRefreshTime"));
    // QSpinBox clamps to its range: a stored 5 would show as 10, and "确定" would then save 10.
    speRefreshTime->setRange(10, 100);
    form->addRow(QStringLiteral("刷新时间"), speRefreshTime);
    top->addLayout(form);

    // Both radio buttons have this box as parent, which makes them exclude each other without a
    // button group.
    auto *kind = new QGroupBox(QStringLiteral("厨部类型"), this);
    kind->setObjectName(QStringLiteral("rgType"));
    auto *kl = new QHBoxLayout(kind);
    rbFloor = new QRadioButton(QStringLiteral("哋哩传菜"), kind);
    rbFloor->setObjectName(QStringLiteral("rbFloor"));
    rbKitchen = new QRadioButton(QStringLiteral("厨房出品"), kind);
    rbKitchen->setObjectName(QStringLiteral("rbKitchen"));
    kl->addWidget(rbFloor);
    kl->addWidget(rbKitchen);
    top->addWidget(kind);

    auto *form2 = new QFormLayout;
    cbDepartment = new QComboBox(this);
    cbDepartment->setObjectName(QStringLiteral("cbDepartment"));
    form2->addRow(QStringLiteral("所属出品部门（厨房出品有效）"), cbDepartment);
    chkPrint = new QCheckBox(QStringLiteral("是否打印"), this);
    chkPrint->setObjectName(QStringLiteral("chkPrint"));
    form2->addRow(QStringLiteral("打印出品信息(厨房出品有效)(完成一个打印一个)"), chkPrint);
    cbPort = new QComboBox(this);
    cbPort->setObjectName(QStringLiteral("cbPort"));
    cbPort->addItems(MonitorSettings::ports());
    form2->addRow(QStringLiteral("打印端口"), cbPort);
    cbPageSize = new QComboBox(this);
    cbPageSize->setObjectName(QStringLiteral("cbPageSize"));
    cbPageSize->addItems(MonitorSettings::pageSizes());
    form2->addRow(QStringLiteral("纸张大小"), cbPageSize);
    speRows = new QSpinBox(this);
    speRows->setObjectName(QStringLiteral("speRows"));
    speRows->setRange(0, 20);
    form2->addRow(QStringLiteral("空行数"), speRows);
    top->addLayout(form2);

    auto *bar = new QHBoxLayout;
    btnOK = makeButton(this, QStringLiteral("btnOK"), QStringLiteral("确定"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    bar->addStretch(1);
    bar->addWidget(btnOK);
    bar->addWidget(btnClose);
    top->addLayout(bar);
    // Connected to btnOKClick and not to accept(), so that a refused form can stay open.
    connect(btnOK, &QPushButton::clicked, this, &TFrmSysOption::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

namespace {

// A stored value outside the list leaves the list without a choice; a missing
// one takes the list's first item.
void chooseStored(QComboBox *list, const QString &stored)
{
    // findText is case-sensitive here and gives -1 for no match, which setCurrentIndex takes as
    // "nothing chosen". A stored "LPT9" that the list lacks therefore shows blank instead of
    // silently becoming the first port.
    list->setCurrentIndex(stored.isEmpty() ? 0 : list->findText(stored));
}

} // namespace

void TFrmSysOption::FormShow()
{
    // Reset at each showing, or an earlier save would still count after the dialog is closed
    // without one.
    Saved = false;
    const MonitorSettings s = MonitorSettings::load(m_appDir);
    speRefreshTime->setValue(s.refreshTime);
    (s.isKitchen() ? rbKitchen : rbFloor)->setChecked(true);

    // Emptied first, since a second showing would otherwise append the departments again.
    cbDepartment->clear();
    QString error;
    const auto departments = zq::monitor::kitchenDepartments(m_db, &error);
    // A failed read is reported but does not stop the loading: the department list stays empty and
    // the other fields are still filled.
    if (!departments)
        Messenger::current().error(error, windowTitle());
    else
        for (const zq::monitor::KitchenDepartment &d : *departments)
            cbDepartment->addItem(d.name, d.autId);
    // With no match the selection is left alone. A combo box makes the first item added to it
    // current, so a station without a stored department shows the first one, and "确定" saves that
    // one.
    const int stored = cbDepartment->findData(s.department);
    if (stored >= 0)
        cbDepartment->setCurrentIndex(stored);

    chkPrint->setChecked(s.print);
    chooseStored(cbPort, s.printPort);
    chooseStored(cbPageSize, s.pageSize);
    // The stored flag decides, not the number: without a stored row count the field shows 0,
    // whatever printRow holds.
    speRows->setValue(s.printRowStored ? s.printRow : 0);
}

void TFrmSysOption::btnOKClick()
{
    zq::monitor::SettingsForm form;
    form.refreshTime = speRefreshTime->value();
    form.kind = rbKitchen->isChecked() ? zq::monitor::StationKind::Kitchen : zq::monitor::StationKind::Floor;
    // The index is -1 when no department could be listed; both fields then keep the SettingsForm
    // defaults for the validation to judge.
    if (cbDepartment->currentIndex() >= 0) {
        form.department = cbDepartment->currentData().toString();
        form.departmentCaption = cbDepartment->currentText();
    }
    form.print = chkPrint->isChecked();
    // No choice is passed on as an empty string. With printing ticked at a kitchen station,
    // validation answers that with "打印端口不可以为空！".
    form.printPort = cbPort->currentIndex() >= 0 ? cbPort->currentText() : QString();
    form.pageSize = cbPageSize->currentIndex() >= 0 ? cbPageSize->currentText() : QString();
    form.printRow = speRows->value();
    // Checked before anything is written, so a refused form leaves the settings file as it was.
    const QString refusal = zq::monitor::validateSettings(form);
    if (!refusal.isEmpty()) {
        Messenger::current().error(refusal, windowTitle());
        return;
    }
    if (!zq::monitor::saveSettings(m_appDir, form)) {
        Messenger::current().error(QStringLiteral("无法写入 %1").arg(MonitorSettings::filePath(m_appDir)), windowTitle());
        return;
    }
    Messenger::current().info(QStringLiteral("保存成功！系统退出，请重新启动软件！"), windowTitle());
    // Set before accept() ends the dialog, so the caller finds it true as soon as exec() returns.
    Saved = true;
    accept();
}

} // namespace zq::cookboard

#include "moc_FrmSysOption.cpp"
