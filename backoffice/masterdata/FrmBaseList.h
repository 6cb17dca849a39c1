#pragma once
#include "Browser.h"
#include "FrmBase.h"

#include <QString>

#include <functional>

class QAbstractItemView;
class QAction;
class QGroupBox;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QVBoxLayout;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

// Makes row the current and selected row of grid.
void selectGridRow(QAbstractItemView *grid, int row);

// Whether mask holds needed; otherwise "1064" through the messenger.
bool masterHasRight(int needed, int mask);

// The master-data browser: a category tree, the list of records, a find panel
// and the buttons. A subclass fills Desc in InitList (table, list select and
// order, tree, editor number) and adds its own hooks.
class TFrmBaseList : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseList(zq::Db &db, QWidget *parent = nullptr);
    ~TFrmBaseList() override;

    zq::masterdata::BrowserDescriptor Desc;
    QString TreeFkValue;               // value a new record gets in Desc.treeFkField
    zq::Db *LayoutDb = nullptr;        // station file of the grid layouts (none: not kept)
    bool IsAdmin = false;

    QTreeWidget *TV;                   // category tree
    QVBoxLayout *TreeChoices;          // radio buttons of a subclass (tree choice, quick filters)
    QWidget *PanelButton;              // node buttons
    QPushButton *btnNew, *btnEdit, *btnDelete, *sbZK, *sbtHL;
    QGroupBox *GBList;
    QTabWidget *PageList;
    QWidget *TSBG;
    zq::widgets::DataGrid *Grid;
    zq::masterdata::RecordTable *Table;
    zq::masterdata::RecordView *Query;
    QWidget *PanelFind;
    QPushButton *sbtFind;              // 查询(Ctrl+&F)
    QHBoxLayout *ExtraButtons;         // a subclass's own buttons
    QPushButton *sbtClose, *sptHelp, *sbtEnter, *cbtPrint, *sbtNew, *sbtDelete, *sbtRefresh, *cbtField, *cbtExcel;
    QMenu *PopupMenu;
    QAction *actNew, *actEdit, *actDelete, *actRefresh;

    // The statement the list was last opened with (a find keeps it).
    zq::masterdata::SqlCondition LastStatement;

    // How the editor opens: (number, Aut_ID, mask, TreeFkValue, TreeFkField, new?) -> Saved.
    // Default: the edit launchers with the common object's context.
    static std::function<bool(int, const QString &, int, const QString &, const QString &, bool, QWidget *)> openEditForm;
    // Printing through the print templates (set by the program).
    static std::function<void(QWidget *, int tag, int mask)> openPrintDesigner;
    static std::function<void(QWidget *, int tag)> printWithDefaultTemplate;
    // Export file name chooser (tests replace it); empty: cancelled.
    static std::function<QString(QWidget *, int kind)> exportFileName;

    virtual bool OpenList(const zq::masterdata::SqlCondition &condition);
    void ApplyTreeFilter();
    virtual void ReloadAndLocate(qint64 autId);
    qint64 currentId() const;
    bool locate(qint64 autId);
    void fillTree(const QString &table, const QString &codeColumn, const QString &nameColumn, bool coded);
    QString formName() const;
    // Puts "查询" after the filter controls of the find panel.
    void placeFindButton();

public slots:
    virtual void pmNewClick();
    virtual void ppmEditClick();
    virtual void pmDeleteClick();
    virtual void pmRefreshClick();
    void sbtFindClick();
    virtual void cbtPrintClick();
    virtual void ppmPrintClick();
    bool exportAs(int kind);
    void cbtFieldClick();
    virtual void btnNewClick();
    virtual void btnEditClick();
    virtual void btnDeleteClick();
    void sbZKClick();
    void sbtHLClick();
    void sbtCloseClick();

protected:
    virtual void InitList() {}
    void FormShow() override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void sortBy(int column);
    zq::Db &m_db;

private:
    bool m_shown = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
