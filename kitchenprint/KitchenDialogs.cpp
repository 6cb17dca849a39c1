/*
 * Builds the kitchen print server's dialogs in code: the settings form, the administrator login,
 * the choice of a print format, and a modal template designer. The settings form copies stored
 * values into its controls when shown and writes them back on save, then tells its owner through a
 * callback. The login and format dialogs leave their result in public members, set just before
 * accept(), for the caller to read once the dialog has closed. The format dialog turns its result
 * into a template file name, the kind of name the designer function takes to load and save a
 * template.
 */
#include "KitchenDialogs.h"
#include "AdminGate.h"
#include "AppPaths.h"
#include "DataSet.h"
#include "ErrorLog.h"
#include "Messenger.h"
#include "PrintSettings.h"
#include "ReportDesigner.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using zq::core::Messenger;

namespace zq::kitchenprint {

namespace {

template <typename T>
T *named(T *w, const char *name)
{
    // Returns the same pointer it was given, with its own type, so a widget can be created, named
    // and stored in a single expression. QLatin1String reads the name byte by byte, so names have
    // to stay plain ASCII or Latin-1.
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

// --- TFrmSet ---------------------------------------------------------------------------

TFrmSet::TFrmSet(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmSet"));
    setWindowTitle(QStringLiteral("设置"));
    bsSkinSpinEdit1 = named(new QSpinBox(this), "bsSkinSpinEdit1");
    // QSpinBox forces a value into its range. A stored refresh time of 0 would therefore appear as
    // 1, and the next save would write that 1 back.
    bsSkinSpinEdit1->setRange(1, 300);
    bsSkinSpinEdit1->setValue(30);
    bsSkinSpinEdit2 = named(new QSpinBox(this), "bsSkinSpinEdit2");
    // The range is set before any value because a new spin box stops at 99; a stored time-out of
    // 120 would otherwise be cut down to 99.
    bsSkinSpinEdit2->setRange(5, 300);
    bsSkinSpinEdit2->setValue(60);

    auto *refresh = new QGroupBox(QStringLiteral("刷新时间"), this);
    auto *rl = new QHBoxLayout(refresh);
    rl->addWidget(new QLabel(QStringLiteral("每隔"), refresh));
    rl->addWidget(bsSkinSpinEdit1);
    rl->addWidget(new QLabel(QStringLiteral("秒 刷新一次打印任务"), refresh));
    auto *warn = new QLabel(QStringLiteral("请注意：时间间隔越小越影响性能"), refresh);
    QPalette pal = warn->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    warn->setPalette(pal);
    rl->addWidget(warn);

    auto *timeout = new QGroupBox(QStringLiteral("超时时间"), this);
    auto *tl = new QHBoxLayout(timeout);
    tl->addWidget(new QLabel(QStringLiteral("打印超时"), timeout));
    tl->addWidget(bsSkinSpinEdit2);
    tl->addWidget(new QLabel(QStringLiteral("秒当作出错"), timeout));

    auto *errors = new QGroupBox(QStringLiteral("错误处理"), this);
    auto *el = new QVBoxLayout(errors);
    // Radio buttons with the same parent exclude each other. These three belong to the errors box
    // and the notice buttons to theirs, so choosing in one box leaves the other alone.
    rbErrorOne = named(new QRadioButton(QStringLiteral("将出错记录转入出错记录，不重新打印！"), errors), "rbErrorOne");
    rbErrorTwo = named(new QRadioButton(QStringLiteral("将出错记录转入到备份打印机打印，不记录出错记录"), errors),
                       "rbErrorTwo");
    rbErrorThree = named(new QRadioButton(QStringLiteral("将出错记录转入到备份打印机打印，并且记录出错记录"), errors),
                         "rbErrorThree");
    el->addWidget(rbErrorOne);
    el->addWidget(rbErrorTwo);
    el->addWidget(rbErrorThree);

    auto *notice = new QGroupBox(QStringLiteral("出错通知方式"), this);
    auto *nl = new QVBoxLayout(notice);
    rbNoticeOne = named(new QRadioButton(QStringLiteral("通知备份打印机"), notice), "rbNoticeOne");
    rbNoticeTwo = named(new QRadioButton(QStringLiteral("通知所有打印机"), notice), "rbNoticeTwo");
    rbNoticeThree = named(new QRadioButton(QStringLiteral("所有打印机不打印"), notice), "rbNoticeThree");
    // Hidden from the user but still part of the exclusive set. FormShow checks it for notice
    // policy 2; then neither visible button is marked, and saving keeps that policy until the user
    // picks one of the other two.
    rbNoticeThree->setVisible(false);
    nl->addWidget(rbNoticeOne);
    nl->addWidget(rbNoticeTwo);
    nl->addWidget(rbNoticeThree);

    auto *kind = new QGroupBox(QStringLiteral("厨打方式"), this);
    auto *kl = new QHBoxLayout(kind);
    // Here the group's ids carry the setting: ids 0, 1 and 2 follow the order of the captions,
    // FormShow finds the button by the stored number and saving writes the checked id. Reordering
    // the captions would change the meaning of settings already stored.
    rgPrintType = new QButtonGroup(this);
    rgPrintType->setObjectName(QStringLiteral("rgPrintType"));
    const QStringList kinds = {QStringLiteral("一品一打"), QStringLiteral("一类一打"), QStringLiteral("一单一打")};
    for (int i = 0; i < kinds.size(); ++i) {
        auto *rb = new QRadioButton(kinds.at(i), kind);
        rb->setObjectName(QStringLiteral("rbPrintType%1").arg(i));
        rgPrintType->addButton(rb, i);
        kl->addWidget(rb);
    }

    btnSave = TFrmBase::makeButton(this, QStringLiteral("btnSave"), QStringLiteral("保存"));
    btnExit = TFrmBase::makeButton(this, QStringLiteral("btnExit"), QStringLiteral("退出"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    auto *v = new QVBoxLayout(this);
    v->addWidget(refresh);
    v->addWidget(timeout);
    v->addWidget(errors);
    v->addWidget(notice);
    v->addWidget(kind);
    v->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, &TFrmSet::btnSaveClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmSet::FormShow()
{
    TFrmBase::FormShow();
    // Settings are read afresh at each showing, so edits left unsaved last time are replaced. For
    // both policies 2 picks the third button, 1 the second, and anything else the first.
    PrintSettings s;
    s.load();
    bsSkinSpinEdit1->setValue(s.refreshSeconds);
    bsSkinSpinEdit2->setValue(s.timeoutValue);
    (s.errorPolicy == 2 ? rbErrorThree : s.errorPolicy == 1 ? rbErrorTwo : rbErrorOne)->setChecked(true);
    (s.noticePolicy == 2 ? rbNoticeThree : s.noticePolicy == 1 ? rbNoticeTwo : rbNoticeOne)->setChecked(true);
    rgPrintType->button(s.grouping)->setChecked(true);
}

void TFrmSet::btnSaveClick()
{
    // A policy is stored as three true/false keys, one per button. With the second error button
    // checked, the keys Errorone, errorTwo and errorThree receive false, true, false.
    auto flag = [](QRadioButton *rb) { return rb->isChecked() ? QStringLiteral("true") : QStringLiteral("false"); };
    // The && chain stops at the first write that fails: later keys are not attempted, while the
    // earlier writes have already been made. checkedId() gives -1 when no button is checked, which
    // std::max turns into 0, the first grouping.
    bool ok = PrintSettings::write(QStringLiteral("Refreshtime"), QString::number(bsSkinSpinEdit1->value()))
              && PrintSettings::write(QStringLiteral("TimeOut"), QString::number(bsSkinSpinEdit2->value()))
              && PrintSettings::write(QStringLiteral("Errorone"), flag(rbErrorOne))
              && PrintSettings::write(QStringLiteral("errorTwo"), flag(rbErrorTwo))
              && PrintSettings::write(QStringLiteral("errorThree"), flag(rbErrorThree))
              && PrintSettings::write(QStringLiteral("NoticeOne"), flag(rbNoticeOne))
              && PrintSettings::write(QStringLiteral("NoticeTwo"), flag(rbNoticeTwo))
              && PrintSettings::write(QStringLiteral("NoticeThree"), flag(rbNoticeThree))
              && PrintSettings::write(QStringLiteral("ChuPinPrintType"),
                                      QString::number(std::max(0, rgPrintType->checkedId())));
    if (!ok) {
        Messenger::current().error(QStringLiteral("%1: %2").arg(PrintSettings::filePath(), QStringLiteral("保存出错，请检查！")));
        return;
    }
    // Reached only when all writes succeeded, so the listener can reload the settings and find the
    // complete new set. The callback is optional. The form stays open after saving.
    if (settingsSaved)
        settingsSaved();
    Messenger::current().info(QStringLiteral("保存设置成功！"));
}

// --- TFrmUser --------------------------------------------------------------------------

TFrmUser::TFrmUser(zq::Db &liveDb, const zq::Clock &clock, QWidget *parent)
    : TFrmBase(parent), m_db(liveDb), m_clock(clock)
{
    setObjectName(QStringLiteral("FrmUser"));
    setWindowTitle(QStringLiteral("管理员"));
    edtNumber = named(new QLineEdit(this), "edtNumber");
    edtPassword = named(new QLineEdit(this), "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    btnLogin = TFrmBase::makeButton(this, QStringLiteral("btnLogin"), QStringLiteral("登陆"));
    btnClose = TFrmBase::makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("编号"), this), 0, 0);
    g->addWidget(edtNumber, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("口令"), this), 1, 0);
    g->addWidget(edtPassword, 1, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(btnLogin);
    b->addWidget(btnClose);
    g->addLayout(b, 2, 0, 1, 2);
    // Enter in the number moves on (the base form does); in the password it logs in.
    connect(edtPassword, &QLineEdit::returnPressed, this, &TFrmUser::btnLoginClick);
    connect(btnLogin, &QPushButton::clicked, this, &TFrmUser::btnLoginClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmUser::btnLoginClick()
{
    // Empty fields are turned away before the gate is asked, so an incomplete entry never reaches
    // the database check.
    if (edtNumber->text().isEmpty()) {
        Messenger::current().info(QStringLiteral("请输入操作员编号"));
        return;
    }
    if (edtPassword->text().isEmpty()) {
        Messenger::current().info(QStringLiteral("请输入操作员口令"));
        return;
    }
    const auto r = zq::core::AdminGate::check(m_db, edtNumber->text(), edtPassword->text(), m_clock);
    if (r.outcome == zq::core::AdminGate::Outcome::Ok) {
        // Set before accept(), so it is already true when the caller's wait for the dialog ends.
        // Each failing path returns without touching it and leaves the dialog open for another
        // try.
        Confirmed = true;
        accept();
        return;
    }
    // A database failure and a lock are reported in the gate's own words. The remaining outcomes
    // share one message, which doesn't reveal whether the number, the password or the group was
    // wrong.
    if (r.outcome == zq::core::AdminGate::Outcome::DbError)
        Messenger::current().error(zq::core::AdminGate::text(r));
    else if (r.outcome == zq::core::AdminGate::Outcome::Locked)
        Messenger::current().info(zq::core::AdminGate::text(r));
    else
        Messenger::current().info(QStringLiteral("操作员编号\\口令出错，或你不是管理员组！"));
}

// --- TFrmPrintModal ----------------------------------------------------------------------

TFrmPrintModal::TFrmPrintModal(int grouping, QWidget *parent) : TFrmBase(parent), m_grouping(grouping)
{
    setObjectName(QStringLiteral("FrmPrintModal"));
    setWindowTitle(QStringLiteral("打印格式"));
    auto *kind = new QGroupBox(QStringLiteral("格式"), this);
    auto *kl = new QHBoxLayout(kind);
    rbTicket = named(new QRadioButton(QStringLiteral("入厨单"), kind), "rbTicket");
    rbNotice = named(new QRadioButton(QStringLiteral("知会单"), kind), "rbNotice");
    rbError = named(new QRadioButton(QStringLiteral("错误通知"), kind), "rbError");
    rbTicket->setChecked(true);
    kl->addWidget(rbTicket);
    kl->addWidget(rbNotice);
    kl->addWidget(rbError);
    btnOk1 = TFrmBase::makeButton(this, QStringLiteral("btnOk1"), QStringLiteral("确定"));
    kl->addWidget(btnOk1);

    lstFormats = named(new QTableWidget(0, 3, this), "lstFormats");
    lstFormats->setHorizontalHeaderLabels({QStringLiteral("序"), QStringLiteral("格式名称"), QStringLiteral("文件")});
    lstFormats->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstFormats->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFormats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstFormats->verticalHeader()->hide();
    // Rows keep the order in which the formats were read. Column 1 matters beyond display:
    // btnOkClick takes the format name from it, and templateFile builds the file name from that.
    for (const TicketFormat &f : readTicketFormats()) {
        const int r = lstFormats->rowCount();
        lstFormats->insertRow(r);
        lstFormats->setItem(r, 0, new QTableWidgetItem(QString::number(f.number)));
        lstFormats->setItem(r, 1, new QTableWidgetItem(f.name));
        lstFormats->setItem(r, 2, new QTableWidgetItem(f.file));
    }
    // The first format is chosen until another is: "确定" then opens a real template.
    if (lstFormats->rowCount() > 0)
        lstFormats->selectRow(0);
    btnOk2 = TFrmBase::makeButton(this, QStringLiteral("btnOk2"), QStringLiteral("确定"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(kind);
    v->addWidget(lstFormats);
    v->addWidget(btnOk2, 0, Qt::AlignRight);
    for (QRadioButton *rb : {rbTicket, rbNotice, rbError})
        connect(rb, &QRadioButton::toggled, this, &TFrmPrintModal::updateList);
    connect(btnOk1, &QPushButton::clicked, this, &TFrmPrintModal::btnOkClick);
    connect(btnOk2, &QPushButton::clicked, this, &TFrmPrintModal::btnOkClick);
    // The ticket button was checked before the signals were connected, so the first layout has to
    // be worked out by hand here.
    updateList();
}

void TFrmPrintModal::updateList()
{
    // The format list applies only to tickets with grouping 0; groupings 1 and 2 each have one
    // fixed template. A switch between buttons emits toggled twice, which does no harm as the
    // result depends only on the current state.
    const bool list = rbTicket->isChecked() && m_grouping == 0;
    lstFormats->setVisible(list);
    btnOk2->setVisible(list);
    // The height is fixed to match what is visible: 337 with the list and its button, 175 without
    // them.
    setFixedHeight(list ? 337 : 175);
}

void TFrmPrintModal::btnOkClick()
{
    // Serves both confirm buttons. Choice becomes 0 for the ticket, 1 for the notice and 2 for the
    // error form, the numbers templateFile relies on.
    Choice = rbNotice->isChecked() ? 1 : rbError->isChecked() ? 2 : 0;
    // A table can have a current row that is no longer selected, so both are tested. With no
    // selected row FormatName keeps its former value. A hidden list still supplies a name, which
    // templateFile ignores in those cases.
    const int row = lstFormats->currentRow();
    if (row >= 0 && lstFormats->selectionModel()->isRowSelected(row, QModelIndex()))
        FormatName = lstFormats->item(row, 1)->text();
    Confirmed = true;
    accept();
}

QString TFrmPrintModal::templateFile() const
{
    // The notice and error forms come first because they don't depend on the grouping: choice 1
    // gives print2.rmf and choice 2 gives print3.rmf.
    if (Choice == 1 || Choice == 2)
        return QStringLiteral("print%1.rmf").arg(Choice + 1);
    if (m_grouping == 1)
        return QStringLiteral("TNamePrint.rmf");
    if (m_grouping == 2)
        return QStringLiteral("BillPrint.rmf");
    // Grouping 0 uses the format picked in the list, so a format named A gives A.rmf. This needs
    // btnOkClick to have stored the name first.
    return FormatName + QStringLiteral(".rmf");
}

// --- designer ------------------------------------------------------------------------

void showTemplateDesigner(QWidget *parent, const QString &templateFile, const QString &dataSetName,
                          const zq::printing::DataSet &sample, const QVariantMap &variables)
{
    // The dialog lives on the stack and exec() blocks until it is closed; the designer and buttons
    // are its children and go with it.
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("FrmDesigner"));
    dlg.setWindowTitle(templateFile);
    auto *designer = new zq::printing::ReportDesigner(&dlg);
    designer->setObjectName(QStringLiteral("designer"));
    // Resolved once and captured by the save handler, so saving writes to the same file that was
    // loaded.
    const QString path = zq::appFile(templateFile);
    designer->load(path);
    designer->setVariables(variables);
    designer->setDataSet(dataSetName, sample);
    auto *save = TFrmBase::makeButton(&dlg, QStringLiteral("btnSave"), QStringLiteral("保存"));
    auto *close = TFrmBase::makeButton(&dlg, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    // A successful save is silent and leaves the designer open, so the user can go on editing and
    // save again.
    QObject::connect(save, &QPushButton::clicked, &dlg, [designer, path, templateFile] {
        if (designer->save(path))
            return;
        // The user reads Chinese; the library's own words go to the error log.
        const QString text = QStringLiteral("打印模板%1无法保存").arg(templateFile);
        // The log entry joins the message shown to the user with the designer's error text in
        // brackets, so the two can be matched later.
        zq::ErrorLog::append(QStringLiteral("PGalleyjetLog"),
                             QStringLiteral("%1 (%2)").arg(text, designer->errorString()));
        Messenger::current().error(text);
    });
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::reject);
    auto *v = new QVBoxLayout(&dlg);
    v->addWidget(designer, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(save);
    b->addWidget(close);
    v->addLayout(b);
    dlg.resize(1000, 700);
    dlg.exec();
}

} // namespace zq::kitchenprint

#include "moc_KitchenDialogs.cpp"
