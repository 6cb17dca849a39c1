/*
 * Runs FormShow whenever the program shows the dialog, skipping spontaneous shows from the window
 * system, such as restoring a minimised window.
 */
#include "TillFrmBase.h"

#include <QShowEvent>

namespace zq::pos {

TFrmBase::TFrmBase(QWidget *parent) : QDialog(parent)
{
}

void TFrmBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

} // namespace zq::pos

#include "moc_TillFrmBase.cpp"
