/*
 * Declares the dialog for ways, bands, table types and tables. One Setup object holds the data of
 * the lists, and the grids are views of it that the refresh methods rebuild. Only the rooms grid
 * is filtered, so its rows need translating to set rows.
 */
#pragma once
#include "FrmBase.h"
#include "RoomService.h"

#include <QVector>

class QCheckBox;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;

namespace zq {
class Db;
}

// "房台设置" (module 2102): consumption ways with their time bands, table
// types and tables. Every list keeps its edits pending until its own save.
class TFrmBaseCRoom : public TFrmBase {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 2102;
    explicit TFrmBaseCRoom(zq::Db &db, QWidget *parent = nullptr);

    QTabWidget *PageControl;
    QWidget *TabWays;             // 【消费方式】
    QWidget *TabRooms;            // 【房台资料】
    QTableWidget *GridWays;       // 消费方式列表
    QTableWidget *GridBands;      // 时段房费消费
    QPushButton *btnBandNew, *btnBandSave, *btnBandDelete, *btnBandCancel;
    QTableWidget *GridTypes;      // 房台类别
    QPushButton *btnTypeNew, *btnTypeSave, *btnTypeDelete, *btnTypeCancel;
    QTableWidget *GridRooms;      // 房台内容
    QCheckBox *cbShowAll;         // 显示全部
    QPushButton *sbtNew, *sbtSave, *sbtDelete, *sbtCancel, *cbtClose, *sptHelp;

    // The working copy behind the grids; edits land here first and reach the database through the
    // save slots.
    zq::masterdata::RoomSetup Setup;

    // The values are grid column numbers and must follow the order of the titles given in the
    // constructor.
    enum WayColumn { WId, WName, WType, WMin, WService, WTea, WRoom };
    enum BandColumn { BBegin, BEnd, BDay, BPrice };
    enum TypeColumn { TId, TName };
    enum RoomColumn { RId, RName, RSeats, RRemark, RType, RWay };

    // The set row of a grid row of the rooms list (-1 when none).
    int roomRowOf(int gridRow) const;
    // Returns -1 when the filter hides the table.
    int gridRowOfRoom(int setRow) const;
    bool waysPage() const;

public slots:
    void sbtNewClick();
    void sbtSaveClick();
    void sbtDeleteClick();
    void sbtCancelClick();
    void cbtCloseClick();
    void bandNew();
    void bandSave();
    void bandDelete();
    void bandCancel();
    void typeNew();
    void typeSave();
    void typeDelete();
    void typeCancel();

protected:
    void FormShow() override;

private:
    void refreshWays();
    void refreshBands();
    void refreshTypes();
    void refreshRooms();
    void wayMoved();
    qint64 currentWayId() const;
    qint64 currentTypeId() const;
    void wayEdited(QTableWidgetItem *i);
    void bandEdited(QTableWidgetItem *i);
    void typeEdited(QTableWidgetItem *i);
    void roomEdited(QTableWidgetItem *i);
    bool setMoney(zq::masterdata::CachedRecordSet &set, int row, const QString &column, const QString &text,
                  const QString &title);
    // Only referenced, so the database object must outlive the form.
    zq::Db &m_db;
    // Set row for each visible grid row, rebuilt by refreshRooms.
    QVector<int> m_roomRows;
    // True while a grid is being filled; change handlers must then do nothing.
    bool m_refreshing = false;
    // Limits loading to the first show.
    bool m_opened = false;
};
