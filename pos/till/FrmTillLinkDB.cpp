/*
 * Narrows the inherited connection dialog for a touch station: the constructor sets its database
 * options and installs this object as event filter on three fields, so that a mouse press there
 * opens the touch keyboard.
 */
#include "FrmTillLinkDB.h"

#include "FrmBaseKeyBoard.h"

#include <QEvent>
#include <QLineEdit>

namespace zq::pos {

TFrmLinkDB::TFrmLinkDB(zq::Db &db, const QString &databaseName, QWidget *parent) : ::TFrmLinkDB(db, parent)
{
    CreateDatabase = false;
    DatabaseName = databaseName;
    for (QLineEdit *e : {bsSkinEdit1, bsSkinEdit2, bsSkinPasswordEdit1})
        e->installEventFilter(this);
}

bool TFrmLinkDB::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        if (auto *edit = qobject_cast<QLineEdit *>(o)) {
            const QString typed = TFrmBaseKeyBoard::TouchKeyboardInput(edit == bsSkinPasswordEdit1, edit, this);
            edit->setText(typed);
            // Returning true consumes the press, so the line edit itself does not handle it.
            return true;
        }
    }
    return ::TFrmLinkDB::eventFilter(o, e);
}

} // namespace zq::pos

#include "moc_FrmTillLinkDB.cpp"
