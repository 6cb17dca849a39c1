#pragma once
#include "FrmBase.h"
#include "MenuDesign.h"

#include <QTreeWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zq {
class Db;
}

// The module tree: a drop re-parents the dragged module under the node below
// the drop point (the top when there is none), through the designer.
class TMenuDesignTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TMenuDesignTree(QWidget *parent = nullptr);
    std::function<bool(QTreeWidgetItem *dragged, QTreeWidgetItem *target)> onDrop;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool ownDrag(const QDropEvent *event) const;
};

// "菜单设计": edits B_Model (tree, grid, right boxes), the report switches of
// S_Rep, and writes the two start-up scripts of the Template folder.
class TFrmBaseMenuDesign : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseMenuDesign(zq::Db &db, const QString &appDir, QWidget *parent = nullptr);
    ~TFrmBaseMenuDesign() override;

    QTabWidget *bsSkinPageControl1;    // 内容, 导出, 报表模块
    TMenuDesignTree *tvModules;        // 全部默认模块
    QCheckBox *cbRightsOnly;           // 权控
    QPushButton *btnExpand, *btnCollapse, *btnRebuild;   // 展开内容, 合拢内容, 刷新
    QTableWidget *gridModules;         // 功能定义
    QLineEdit *edtNode;                // 顺号
    QPushButton *btnAdd, *btnDelete, *btnPost, *btnCancel, *btnRefresh;
    QList<QCheckBox *> rightBoxes;     // 新增 ... 运行
    QList<QLineEdit *> rightCaptions;  // bAdd ... bExec
    QPushButton *btnSetRights;         // 设置权限
    QPlainTextEdit *memoExport;
    QPushButton *btnExport;            // 导出 (menu switches)
    QTableWidget *gridReports;         // 报表名称, 显示
    QPushButton *btnRepPost, *btnRepRefresh, *btnRepExport;

    // The item of a module in the tree (nullptr when not shown).
    QTreeWidgetItem *treeItem(int bid) const;
    // BID of the grid's current row (0 when none).
    int currentBid() const;
    // The node the list is narrowed to (0: none).
    int filterNode() const { return m_filterNode; }

public slots:
    void rebuild();
    void selectNode(QTreeWidgetItem *item);
    bool moveModule(QTreeWidgetItem *dragged, QTreeWidgetItem *target);
    void addModule();
    void deleteModule();
    bool postModule();
    void cancelModule();
    void setRights();
    bool exportMenu();
    bool exportReports();
    bool postReports();

private:
    void fillTree();
    void fillGrid();
    void showRowDetails();
    void loadReports();
    zq::core::MenuDesign::Row rowAt(int r) const;
    void showRefusal(const zq::core::MenuDesign::Result &r);

    zq::Db &m_db;
    QString m_appDir;
    QList<zq::core::MenuDesign::Row> m_rows;   // as loaded (all, or those with rights)
    int m_filterNode = 0;
    int m_dirtyRow = -1;
    bool m_filling = false;
};
