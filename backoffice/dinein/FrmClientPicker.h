#pragma once
#include "FrmBase.h"
#include "ItemTableModel.h"
#include "Pickers.h"

#include <QList>
#include <QVariantMap>
#include <QVector>

class QLineEdit;
class QStandardItemModel;
class QTabWidget;
class QPushButton;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}


// "选择客户": chooses a regular guest, a member, a group or one member of a group.
// Reads the client file only.
class TFrmBaseSelClient : public TFrmBase {
    Q_OBJECT
public:
    // local: the station's grid-layout file (none: layouts are not kept).
    TFrmBaseSelClient(zq::Db &db, zq::Db *local, QWidget *parent = nullptr);
    ~TFrmBaseSelClient() override;

    int StartPage = 0;
    bool Confirmed = false;
    QString ChosenCode;
    QString ChosenName;
    int ChosenId = 0;

    QTabWidget *PageControl1;                 // "  常客  ", "  会员  ", "  团队  "
    zq::widgets::DataGrid *grids[3];          // GridGuest, GridMember, GridGroup
    zq::widgets::DataGrid *GridGroupMember;   // 团队成员
    zq::widgets::ItemTableModel *models[3];
    zq::widgets::ItemTableModel *MemberModel;
    // Filter boxes of each page, in the order of the page's captions.
    QVector<QLineEdit *> filters[3];
    QPushButton *btnOk, *btnClose, *btnHelp;

    // SelectClient: -1 when nothing was confirmed, else ChosenId (code and name in the out texts).
    static int SelectClient(zq::Db &db, zq::Db *local, int page, QString *code, QString *name,
                            QWidget *parent = nullptr);

    // Confirms from the given list (0..2 pages, 3 the group members); -1 = the button.
    void confirmFrom(int list);

protected:
    void FormShow() override;
    void done(int r) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    struct FilterBox {
        QStringList columns;   // one column, or Tel and Mobile
    };
    void pageChanged(int page);
    void openPage(int page);
    void applyFilter(int page);
    void loadMembers();
    int currentRow(int page) const;

    zq::Db &m_db;
    zq::Db *m_local;
    QList<QVariantMap> m_rows[3];
    QList<FilterBox> m_boxes[3];
    QList<zq::dinein::GroupMember> m_members;
    bool m_opened[3] = {false, false, false};
    QStringList m_columns;
};
