#pragma once
#include "FrmBase.h"
#include "RightsAdmin.h"

#include <QPointer>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QStandardItem;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

// "用户组": the name of an operator group.
class TFrmUGroup : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmUGroup(QWidget *parent = nullptr);

    QLineEdit *edtName;        // 组名称
    QPushButton *btnSave;      // 保存 (closes only with a name)
    QPushButton *btnCancel;    // 取消

public slots:
    void btnSaveClick();
};

// "操作用户": number, name, group and password of an operator.
class TFrmUser : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmUser(QWidget *parent = nullptr);

    QLineEdit *edtNumber;      // 编号
    QLineEdit *edtName;        // 用户名
    QComboBox *cbGroup;        // 操作用户组 (item data: R_ID)
    QLineEdit *edtPwd;         // 密码
    QLineEdit *edtPwd2;        // 确认密码
    QPushButton *btnSave;      // 保存
    QPushButton *btnClose;     // 关闭

    // An existing operator is edited: an empty password keeps the stored one.
    bool Editing = false;

    void setGroups(const QList<zq::core::rightsadmin::Group> &groups, int selected);
    zq::core::rightsadmin::OperatorInput input() const;

public slots:
    void btnSaveClick();
};

// "权限控制": operator groups, operators and their module and report rights.
class TFrmRight : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmRight(QWidget *parent = nullptr);
    ~TFrmRight() override;

    // Rights mask the window was opened with.
    int ModuleRights = 0;

    QListWidget *lstGroup;         // 操作用户组 (first entry 全部)
    QPushButton *btnAddGroup;
    QPushButton *btnDelGroup;
    QListWidget *lstUser;          // 操作用户
    QPushButton *btnAddUser;
    QPushButton *btnDelUser;
    QPushButton *btnCard;          // 制作操作员登陆卡
    QPushButton *btnHand;          // 登记操作员指纹
    QPushButton *btnReadCard;      // 登记只读卡
    QTabWidget *PageControl1;      // 功能模块权限, 报表模块权限
    QTreeWidget *TreeView1;        // 功能模块
    QTableView *gridModule;
    QStandardItemModel *modelModule;
    QWidget *pnlColumns;           // the column boxes
    QCheckBox *chkColumn[zq::core::rightsadmin::FlagCount];
    QGroupBox *gbPos;              // 触摸前台权限
    QCheckBox *chkPosUse;          // 使用前台
    QCheckBox *chkPosPay;          // 收款功能
    QPushButton *btnSavePos;       // 保存权限
    QTableView *gridReport;        // 报表名称, 使用
    QStandardItemModel *modelReport;
    QPushButton *btnInit;          // 初始权限
    QPushButton *btnClose;         // 关闭
    QPushButton *btnHelp;          // 帮助(&F1)
    QPushButton *btnUnlock;        // 授权
    QPushButton *btnGrant;         // 授权操作
    QMenu *mnuGrant;
    QAction *actGrantAll;          // 全部授权
    QAction *actGrantNone;         // 全部取消
    QPushButton *btnExpand;        // 展开内容
    QPushButton *btnCollapse;      // 合拢内容
    QPushButton *btnRebuild;       // 重建

    // The grids may be edited (after "授权").
    bool editable() const { return m_editable; }
    // U_ID of the operator selected in the list, 0 when none.
    int selectedUser() const;
    // R_ID of the group selected, 0 for "全部" or none.
    int selectedGroup() const;
    // The module rows shown, as last stored.
    const QList<zq::core::rightsadmin::ModuleRight> &moduleRows() const { return m_modules; }

    // Dialogs opened for an operator, replaceable by tests.
    static std::function<void(QWidget *parent, int uId, int kind)> openPersonDialog;

public slots:
    void btnAddGroupClick();
    void btnDelGroupClick();
    void btnAddUserClick();
    void btnDelUserClick();
    void editGroup();
    void editUser();
    void btnUnlockClick();
    void btnSavePosClick();
    void btnInitClick();
    void grantAll(bool on);
    void columnBoxClicked(int k);
    // Dropping the operator of user row onto the group of group row.
    void dropUserOnGroup(int userRow, int groupRow);
    void personDialog(int kind);   // 0 card, 1 fingerprint, 2 read-only card
    void rebuildTree();

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void loadGroups(int selectGroup = 0);
    void groupSelected();
    void userSelected();
    void loadUsers(int group, int selectUser = 0);
    void showRights(zq::core::rightsadmin::Owner owner, int id);
    void clearRights();
    void lockEditing();
    void fillModuleGrid();
    void fillReportGrid();
    void setItemsEditable();
    void limitToNode(QTreeWidgetItem *item);
    void moduleRowChanged();
    void moduleItemChanged(QStandardItem *item);
    void reportItemChanged(QStandardItem *item);
    bool saveModuleRows(const QList<int> &rows);
    bool saveReportRows(const QList<int> &rows);
    // Tells the user why an action was refused; false unless ok.
    bool report(const zq::core::rightsadmin::Result &r, bool deleting = false);
    int actor() const;
    zq::Db &db() const;

    zq::core::rightsadmin::Owner m_owner = zq::core::rightsadmin::Owner::Group;
    int m_ownerId = 0;           // 0: nothing shown
    bool m_system = false;       // group 1 / operator 1 shown
    bool m_editable = false;
    bool m_loading = false;
    QList<zq::core::rightsadmin::ModuleRight> m_modules;
    QList<zq::core::rightsadmin::ReportRight> m_reports;
};

namespace zq::core {
// The open rights window (cleared when it closes).
extern QPointer<TFrmRight> FrmRight;
} // namespace zq::core
