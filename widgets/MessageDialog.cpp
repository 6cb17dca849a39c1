#include "MessageDialog.h"

#include "FrmBaseDLG.h"
#include "Messages.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace zq::core {

bool MessageDialog::showMessageById(const QString &id, bool withConfirm, QWidget *parent)
{
    const QString text = Messages::getLanguageText(QStringLiteral("china"), id);
    QPointer<TFrmBaseDLG> dlg = new TFrmBaseDLG(parent);
    dlg->lblMsg->setText(text);
    dlg->bsSkinSpeedButton1->setVisible(withConfirm);
    dlg->exec();
    // The parent may have gone while the dialog ran; then so has the dialog.
    if (!dlg)
        return false;
    const bool confirmed = withConfirm && dlg->Confirmed;
    delete dlg;
    return confirmed;
}

} // namespace zq::core
