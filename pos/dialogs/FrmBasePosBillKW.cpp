/*
 * Builds a note of ';'-separated cooking ways and totals the surcharge of the ways picked.
 * showEvent loads the groups and resets the outputs, then buildWays fills m_ways either from the
 * dish's own ways or from the full list narrowed by m_group. wayClicked looks up its index in
 * m_ways, so the buttons and that list must be replaced together, as buildWays does. The text
 * being edited lives in edtKw and reaches Note only through okClicked; the caller fills edtKw
 * before showing the dialog.
 */
#include "FrmBasePosBillKW.h"

#include "ButtonPanel.h"
#include "Gbk.h"
#include "Messenger.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using zq::dinein::OrderRemarks;
using zq::dinein::ProcessingWay;

namespace zq::pos {

namespace {
const QChar Sep = QLatin1Char(';');
}

TFrmBasePosBillKW::TFrmBasePosBillKW(Db &db, PosDialogEnv env, QWidget *parent)
    : QDialog(parent), m_db(db), m_env(std::move(env))
{
    setObjectName(QStringLiteral("FrmBasePosBillKW"));
    setWindowTitle(QStringLiteral("品注内容"));
    resize(720, 480);
    edtKw = new QLineEdit(this);
    edtKw->setObjectName(QStringLiteral("edtKw"));
    chkDefault = new QCheckBox(QStringLiteral("出品默认"), this);
    chkDefault->setObjectName(QStringLiteral("chkDefault"));
    pnlGroup = new ButtonPanel(QSize(80, 50), this);
    pnlGroup->setObjectName(QStringLiteral("pnlGroup"));
    pnlWay = new ButtonPanel(QSize(80, 50), this);
    pnlWay->setObjectName(QStringLiteral("pnlWay"));
    btnClear = new QPushButton(QStringLiteral("清除"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton *b : {btnClear, btnOk, btnExit})
        b->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(edtKw, 1);
    top->addWidget(btnClear);
    top->addWidget(chkDefault);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnExit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(pnlGroup, 1);
    lay->addWidget(pnlWay, 2);
    lay->addLayout(bottom);

    connect(pnlGroup, &ButtonPanel::clicked, this, &TFrmBasePosBillKW::groupClicked);
    connect(pnlWay, &ButtonPanel::clicked, this, &TFrmBasePosBillKW::wayClicked);
    // clicked fires for the user's clicks, not for setChecked, so showEvent can preset the box and
    // call buildWays once itself.
    connect(chkDefault, &QCheckBox::clicked, this, [this] { buildWays(); });
    connect(btnClear, &QPushButton::clicked, this, &TFrmBasePosBillKW::clearClicked);
    connect(btnOk, &QPushButton::clicked, this, &TFrmBasePosBillKW::okClicked);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFrmBasePosBillKW::noteHasWay(const QString &note, const QString &way)
{
    // Whole items are compared: "微辣;" splits into "微辣" and an empty item, so "辣" is not found in
    // it.
    const QStringList items = note.split(Sep);
    return items.contains(way);
}

void TFrmBasePosBillKW::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    Accepted = false;
    Surcharge = Money();
    m_group = 0;
    applyButtonColors(this, m_env);
    pnlGroup->setColors(m_env.listColor, m_env.listFontColor);
    pnlWay->setColors(m_env.listColor, m_env.listFontColor);
    QString error;
    m_groups = OrderRemarks::wayGroups(m_db, &error).value_or(QList<dinein::WayGroup>());
    if (!error.isEmpty())
        core::Messenger::current().error(error);
    QStringList captions;
    for (const dinein::WayGroup &g : m_groups)
        captions << g.name;
    pnlGroup->setButtons(captions);
    chkDefault->setChecked(DishAutId != 0 && OrderRemarks::dishHasOwnWays(m_db, DishAutId));
    buildWays();
}

void TFrmBasePosBillKW::buildWays()
{
    QString error;
    std::optional<QList<ProcessingWay>> ways;
    // Without a dish the box has no effect and the full list is shown. The groups are hidden for a
    // dish's own ways because m_group does not narrow them.
    const bool own = chkDefault->isChecked() && DishAutId != 0;
    pnlGroup->setVisible(!own);
    if (own) {
        ways = OrderRemarks::dishWays(m_db, DishAutId, &error);
    } else {
        ways = OrderRemarks::allWays(m_db, &error);
        // Group 0 stands for no narrowing, which holds from showEvent until a group is clicked.
        if (ways && m_group != 0) {
            QList<ProcessingWay> inGroup;
            for (const ProcessingWay &w : *ways)
                if (w.B_JGAut_ID == m_group)
                    inGroup << w;
            ways = inGroup;
        }
    }
    if (!ways)
        core::Messenger::current().error(error);
    m_ways = ways.value_or(QList<ProcessingWay>());
    QStringList captions;
    for (const ProcessingWay &w : m_ways)
        captions << w.JGWay;
    pnlWay->setButtons(captions);
}

void TFrmBasePosBillKW::groupClicked(int index)
{
    if (index < 0 || index >= m_groups.size())
        return;
    m_group = m_groups.at(index).autId;
    buildWays();
}

void TFrmBasePosBillKW::wayClicked(int index)
{
    if (index < 0 || index >= m_ways.size())
        return;
    const ProcessingWay &w = m_ways.at(index);
    if (w.JGWay.isEmpty())
        return;
    QString note = edtKw->text();
    if (noteHasWay(note, w.JGWay))
        return;
    // An earlier item without its separator (typed by hand) keeps its own.
    if (!note.isEmpty() && !note.endsWith(Sep))
        note += Sep;
    note += w.JGWay + Sep;
    // The limit counts encoded bytes, not characters, with the new ';' included: at two GBK bytes
    // per Chinese character, "微辣;" takes 5. Returning here leaves both the edit and Surcharge as
    // they were, so a way that does not fit costs nothing.
    if (gbk::byteLength(note) > NoteMaxBytes)
        return;
    edtKw->setText(note);
    edtKw->setCursorPosition(note.size());
    Surcharge += w.JPrice;
}

void TFrmBasePosBillKW::clearClicked()
{
    // Surcharge is one total and cannot be split back over the items, so a note with a surcharge
    // is emptied whole. Without one, the button works as a backspace: "辣;" becomes "辣", and an
    // empty note stays empty.
    if (!Surcharge.isZero()) {
        edtKw->clear();
        Surcharge = Money();
        return;
    }
    QString note = edtKw->text();
    note.chop(1);
    edtKw->setText(note);
}

void TFrmBasePosBillKW::okClicked()
{
    QString note = edtKw->text();
    if (note.endsWith(Sep))
        note.chop(1);
    // Text typed by hand does not pass the length check in wayClicked, so the limit is applied
    // again here, after the closing ';' is gone.
    Note = gbk::headOfBytes(note, NoteMaxBytes);
    Accepted = true;
    accept();
}

} // namespace zq::pos

#include "moc_FrmBasePosBillKW.cpp"
