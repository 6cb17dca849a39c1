/*
 * Shows one radio button per learning set found for Site.appDir and restores the chosen set over
 * the learning database. FormShow rebuilds the buttons from a fresh read, giving each the index of
 * its set in m_sets as its group id, and btnOkClick uses that id to get back to the set. The
 * restore runs inside the click handler and reports through a callback that drives the progress
 * bar. Restored is set just before the dialog closes after a successful restore.
 */
#include "FrmBaseLearnAccount.h"
#include "LearnSets.h"
#include "Messenger.h"
#include "Registry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using zq::core::Messenger;

TFrmBaseLearnAccount::TFrmBaseLearnAccount(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseLearnAccount"));
    setWindowTitle(QStringLiteral("学习帐套类别"));
    auto *layout = new QVBoxLayout(this);
    bsSkinRadioGroup1 = new QGroupBox(QStringLiteral("学习帐套类别"), this);
    bsSkinRadioGroup1->setObjectName(QStringLiteral("bsSkinRadioGroup1"));
    m_list = new QVBoxLayout(bsSkinRadioGroup1);
    RadioButtons = new QButtonGroup(this);
    RadioButtons->setExclusive(true);
    layout->addWidget(bsSkinRadioGroup1, 1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    layout->addWidget(ProgressBar1);
    auto *bottom = new QHBoxLayout;
    chkNoShow = new QCheckBox(QStringLiteral("不再显示"), this);
    chkNoShow->setObjectName(QStringLiteral("chkNoShow"));
    bottom->addWidget(chkNoShow);
    bottom->addStretch();
    btnOk = makeButton(this, QStringLiteral("btnOk"), QStringLiteral("确定"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    bottom->addWidget(btnOk);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    connect(btnOk, &QPushButton::clicked, this, &TFrmBaseLearnAccount::btnOkClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(chkNoShow, &QCheckBox::clicked, this, &TFrmBaseLearnAccount::chkNoShowClick);
}

void TFrmBaseLearnAccount::FormShow()
{
    TFrmBase::FormShow();
    // buttons() returns a list of its own, so taking buttons out of the group does not disturb the
    // loop. Deleting a button also removes it from m_list.
    for (QAbstractButton *b : RadioButtons->buttons()) {
        RadioButtons->removeButton(b);
        delete b;
    }
    const zq::vault::LearnSets read = zq::vault::readLearnSets(Site.appDir);
    m_sets = read.sets;
    // A failed read is reported, but whatever sets came back are still listed.
    if (!read.ok)
        Messenger::current().error(read.error, QStringLiteral("提示"));
    for (int i = 0; i < m_sets.size(); ++i) {
        auto *b = new QRadioButton(m_sets.at(i).name, bsSkinRadioGroup1);
        b->setObjectName(QStringLiteral("rbSet%1").arg(i));
        // The explicit id matters: without it the group hands out negative ids, and btnOkClick
        // would treat every button as no choice.
        RadioButtons->addButton(b, i);
        m_list->addWidget(b);
    }
    if (!m_sets.isEmpty())
        RadioButtons->button(0)->setChecked(true);
}

void TFrmBaseLearnAccount::chkNoShowClick()
{
    zq::Registry::write(QStringLiteral("LearnAccountNotRun"),
                        chkNoShow->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
}

void TFrmBaseLearnAccount::btnOkClick()
{
    const int index = RadioButtons->checkedId();
    // checkedId() is -1 when nothing is checked, as with an empty list.
    if (index < 0 || index >= m_sets.size()) {
        if (!EmptyChoiceText.isEmpty())
            Messenger::current().info(EmptyChoiceText, QStringLiteral("提示"));
        else
            Messenger::current().numbered(QStringLiteral("1142"), false, this);
        return;
    }
    btnOk->setEnabled(false);
    ProgressBar1->setVisible(true);
    // Override cursors stack, so this needs exactly one restore; it comes before the result is
    // tested so that success and failure both get it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const zq::vault::Result r = zq::vault::restoreLearnSet(Site, m_sets.at(index), Live, [this](int done, int total) {
        ProgressBar1->setMaximum(total);
        ProgressBar1->setValue(done);
        // Lets the bar repaint while this handler holds the thread. User input is held back, so no
        // click can act on the dialog in mid-restore. With 3 of 12 done the bar stands at 25 %.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QApplication::restoreOverrideCursor();
    ProgressBar1->setVisible(false);
    btnOk->setEnabled(true);
    if (!r.ok()) {
        Messenger::current().info(QStringLiteral("恢复学习帐套失败！") + QLatin1Char('\n') + zq::vault::texts::describe(r),
                                  QStringLiteral("提示"));
        return;
    }
    Restored = true;
    close();
}

#include "moc_FrmBaseLearnAccount.cpp"
