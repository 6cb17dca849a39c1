/*
 * Asks for a server, a user and a password and links the caller's connection with them. FormShow
 * fills the fields from the registry, and the confirm button passes them to
 * DatabaseOpener::linkNetwork. Success sets Linked and closes the dialog, while a failure shows a
 * message and leaves the entries in place to be corrected. The connection is held by reference, so
 * it must outlive the dialog.
 */
#include "FrmLinkDB.h"
#include "DatabaseOpener.h"
#include "Messenger.h"
#include "Registry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zq::core;

TFrmLinkDB::TFrmLinkDB(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmLinkDB"));
    setWindowTitle(QStringLiteral("连接服务器"));

    auto mk = [this](const char *name, bool password) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (password)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    bsSkinEdit1 = mk("bsSkinEdit1", false);
    bsSkinEdit2 = mk("bsSkinEdit2", false);
    bsSkinPasswordEdit1 = mk("bsSkinPasswordEdit1", true);
    bsSkinSpeedButton1 = new QPushButton(QStringLiteral("确定"), this);
    bsSkinSpeedButton1->setObjectName(QStringLiteral("bsSkinSpeedButton1"));
    // Dialog buttons are auto-default unless told otherwise, and Enter in a field would then press
    // one of them.
    bsSkinSpeedButton1->setAutoDefault(false);
    bsSkinSpeedButton2 = new QPushButton(QStringLiteral("关闭"), this);
    bsSkinSpeedButton2->setObjectName(QStringLiteral("bsSkinSpeedButton2"));
    bsSkinSpeedButton2->setAutoDefault(false);

    auto *grid = new QGridLayout;
    auto label = [this](const QString &text, const char *name) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    // Column 0 holds the caption, column 1 the field and column 2 the hint. The user has two
    // hints, so row 2 carries only the second one and the password moves down to row 3.
    grid->addWidget(label(QStringLiteral("服务器"), "Label1"), 0, 0);
    grid->addWidget(bsSkinEdit1, 0, 1);
    grid->addWidget(label(QStringLiteral("服务器是服务器电脑的名称或IP地址"), "Label4"), 0, 2);
    grid->addWidget(label(QStringLiteral("用户"), "Label2"), 1, 0);
    grid->addWidget(bsSkinEdit2, 1, 1);
    grid->addWidget(label(QStringLiteral("用户是服务器的SQL数据库的用户"), "Label5"), 1, 2);
    grid->addWidget(label(QStringLiteral("默认是sa"), "Label7"), 2, 2);
    grid->addWidget(label(QStringLiteral("口令"), "Label3"), 3, 0);
    grid->addWidget(bsSkinPasswordEdit1, 3, 1);
    grid->addWidget(label(QStringLiteral("口令是数据库用户的口令"), "Label6"), 3, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bsSkinSpeedButton1);
    buttons->addWidget(bsSkinSpeedButton2);
    auto *v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addLayout(buttons);

    connect(bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmLinkDB::bsSkinSpeedButton1Click);
    connect(bsSkinSpeedButton2, &QPushButton::clicked, this, &TFrmLinkDB::bsSkinSpeedButton2Click);
}

QString TFrmLinkDB::stationDatabaseName()
{
    return DatabaseOpener::stationName();
}

void TFrmLinkDB::FormShow()
{
    TFrmBase::FormShow();
    // Reset at each showing, so a dialog opened again and then closed does not report an earlier
    // link.
    Linked = false;
    bsSkinEdit1->setText(zq::Registry::read(QStringLiteral("DBServer")));
    bsSkinEdit2->setText(zq::Registry::read(QStringLiteral("DBUser")));
    // The password is read with readSecret, the other two values with plain read; keep the two
    // calls apart when changing this.
    bsSkinPasswordEdit1->setText(zq::Registry::readSecret(QStringLiteral("DBPWD")));
}

void TFrmLinkDB::bsSkinSpeedButton1Click()
{
    QString error;
    // Server and user are trimmed because stray blanks are easily typed there; the password goes
    // as typed, since a blank can be part of it. A name in DatabaseName wins over the station's
    // own database name.
    if (!DatabaseOpener::linkNetwork(m_db, bsSkinEdit1->text().trimmed(), bsSkinEdit2->text().trimmed(),
                                     bsSkinPasswordEdit1->text(),
                                     DatabaseName.isEmpty() ? stationDatabaseName() : DatabaseName, &error,
                                     CreateDatabase)) {
        // Only a schema refusal is shown in its own words. Any other error text is replaced by the
        // general request to check the input.
        Messenger::current().info(DatabaseOpener::isSchemaRefusal(error)
                                      ? error
                                      : QStringLiteral("无法连接数据库服务器，请检查输入是否正确！"));
        return;
    }
    // Set before accept(), so it already holds when the caller gets control back.
    Linked = true;
    accept();
}

void TFrmLinkDB::bsSkinSpeedButton2Click()
{
    // Linked is still false here, because only a successful link sets it.
    reject();
}

#include "moc_FrmLinkDB.cpp"
