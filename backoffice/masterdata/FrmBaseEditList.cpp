/*
 * Runs the shared part of a modal record dialog: it creates the code and name edits and the
 * buttons, opens the record on the first show and drives the save. Subclasses supply the steps
 * through InitRecord, OpenRecord and saveRecord, and lay out the widgets, which get no layout
 * here.
 */
#include "FrmBaseEditList.h"

#include "FrmBaseList.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

TFrmBaseEditList::TFrmBaseEditList(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setModal(true);
    bsSkinDBEdit1 = new QLineEdit(this);
    bsSkinDBEdit1->setObjectName(QStringLiteral("bsSkinDBEdit1"));
    bsSkinDBEdit2 = new QLineEdit(this);
    bsSkinDBEdit2->setObjectName(QStringLiteral("bsSkinDBEdit2"));
    cbtSave = makeButton(this, QStringLiteral("cbtSave"), QStringLiteral("保存(F&4)"));
    cbtClose = makeButton(this, QStringLiteral("cbtClose"), QStringLiteral("关闭(Esc)"));
    sptHelp = makeButton(this, QStringLiteral("sptHelp"), QStringLiteral("帮助"));
    RBContent = new QCheckBox(QStringLiteral("连续新增"), this);
    RBContent->setObjectName(QStringLiteral("RBContent"));
    connect(cbtSave, &QPushButton::clicked, this, &TFrmBaseEditList::cbtSaveClick);
    connect(cbtClose, &QPushButton::clicked, this, &TFrmBaseEditList::cbtCloseClick);
    connect(sptHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this, &TFrmBaseEditList::cbtSaveClick);
}

void TFrmBaseEditList::FormShow()
{
    TFrmBase::FormShow();
    // Setup and loading run on the first show only, so a dialog hidden and shown again keeps its
    // input.
    if (m_opened)
        return;
    m_opened = true;
    Saved = false;
    InitRecord();
    OpenRecord();
}

void TFrmBaseEditList::cbtSaveClick()
{
    if (!masterHasRight(8, RightsMask))
        return;
    Saved = true;
    if (!saveRecord())
        return;
    // With the box ticked the dialog stays open on a fresh record with the focus on the name;
    // otherwise it closes as accepted.
    if (RBContent->isChecked()) {
        IsNew = true;
        OpenRecord();
        bsSkinDBEdit2->setFocus();
    } else {
        accept();
    }
}

void TFrmBaseEditList::cbtCloseClick()
{
    reject();
}
