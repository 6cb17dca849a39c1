/*
 * Shows one customer's record in read-only edits. The constructor builds the edits once and
 * registers each in fields under its Chinese caption; showEvent empties them, reads the record for
 * AutId and writes the values back by the same captions. The caption is thus the only link between
 * layout and data, and both lists must spell it alike. AutId has to be set before the dialog is
 * shown; hiding it and showing it again loads another customer.
 */
#include "FrmBaseVIPInf.h"

#include "Messenger.h"
#include "PosMembers.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zq::pos {

TFrmBaseVIPInf::TFrmBaseVIPInf(Db &db, PosDialogEnv env, QWidget *parent)
    : QDialog(parent), m_db(db), m_env(std::move(env))
{
    setObjectName(QStringLiteral("FrmBaseVIPInf"));
    setWindowTitle(QStringLiteral("VIP详细资料"));
    // The caption is also the key in fields, so it must be unique across the three forms:
    // inserting it twice would replace the first pointer, and that edit would never be filled.
    auto addTo = [this](QFormLayout *form, const QString &caption, const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        form->addRow(caption, e);
        fields.insert(caption, e);
    };
    auto *main = new QFormLayout;
    addTo(main, QStringLiteral("编号"), "edtC_ID");
    addTo(main, QStringLiteral("客户名称"), "edtC_Name");
    addTo(main, QStringLiteral("性别"), "edtSex");
    addTo(main, QStringLiteral("类型"), "edtVTName");
    addTo(main, QStringLiteral("证件号码"), "edtCarNo");
    addTo(main, QStringLiteral("电话"), "edtTel");
    addTo(main, QStringLiteral("手机"), "edtMobile");
    addTo(main, QStringLiteral("简介"), "edtxgtz");
    addTo(main, QStringLiteral("状态"), "edtUseState");
    auto *accounts = new QGroupBox(QStringLiteral("账务有关"), this);
    auto *accForm = new QFormLayout(accounts);
    addTo(accForm, QStringLiteral("信用金额"), "edtGZMoney");
    addTo(accForm, QStringLiteral("折扣方案"), "edtdisName");
    addTo(accForm, QStringLiteral("挂账金额"), "edtGZTotal");
    addTo(accForm, QStringLiteral("总积分"), "edtRecordTotal");
    addTo(accForm, QStringLiteral("消费金额"), "edtXFTotal");
    addTo(accForm, QStringLiteral("最近消费"), "edtZhXFDate");
    auto *stored = new QGroupBox(QStringLiteral("储值余额"), this);
    auto *storedForm = new QFormLayout(stored);
    addTo(storedForm, QStringLiteral("储值余额"), "edtYMoney");
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // Push buttons in a QDialog are auto-default; left so, Enter in one of the edits would press
    // this one and close the window.
    btnExit->setAutoDefault(false);
    auto *right = new QVBoxLayout;
    right->addWidget(accounts);
    right->addWidget(stored);
    auto *body = new QHBoxLayout;
    body->addLayout(main);
    body->addLayout(right);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(body);
    lay->addWidget(btnExit, 0, Qt::AlignRight);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmBaseVIPInf::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // they need no new read.
    if (e->spontaneous())
        return;
    applyButtonColors(this, m_env);
    // Emptied before the query, so a failed read or an unknown AutId leaves blanks and not the
    // previous customer's data.
    for (QLineEdit *f : std::as_const(fields))
        f->clear();
    QString error;
    // No value means the read failed and error holds the text to show; a value with found unset
    // means there is no such customer, and the edits just stay blank.
    const std::optional<ClientDetail> d = PosMembers::detail(m_db, AutId, &error);
    if (!d) {
        core::Messenger::current().error(error);
        return;
    }
    if (!d->found)
        return;
    const QMap<QString, QString> values = {
        {QStringLiteral("编号"), d->code},
        {QStringLiteral("客户名称"), d->name},
        {QStringLiteral("性别"), d->sex},
        {QStringLiteral("类型"), d->cardKind},
        {QStringLiteral("证件号码"), d->idNumber},
        {QStringLiteral("电话"), d->tel},
        {QStringLiteral("手机"), d->mobile},
        {QStringLiteral("简介"), d->profile},
        {QStringLiteral("状态"), d->useState},
        {QStringLiteral("信用金额"), d->credit.toString(2)},
        {QStringLiteral("折扣方案"), d->discountPlan},
        {QStringLiteral("挂账金额"), d->charged.toString(2)},
        {QStringLiteral("总积分"), d->points.toPlainString()},
        {QStringLiteral("消费金额"), d->spent.toString(2)},
        {QStringLiteral("最近消费"),
         d->lastVisit.isValid() ? d->lastVisit.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()},
        {QStringLiteral("储值余额"), d->balance.toString(2)},
    };
    // A caption without an edit gives a null pointer here and is skipped silently.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (QLineEdit *f = fields.value(it.key()))
            f->setText(it.value());
}

} // namespace zq::pos

#include "moc_FrmBaseVIPInf.cpp"
