#pragma once
#include "FrmBase.h"

#include <QString>

class QAbstractItemModel;
class QGroupBox;
class QPushButton;
class QTableView;

namespace zq {
class Db;
}

class TGridColModel;

// "显示列设置": edits the layout rows of one grid key in the station file. Changes
// stay in memory until "保存(F4)"; "关闭" drops them. A double click on the group
// box "显示列" toggles design mode (all rows, more columns, rows may be added and
// deleted).
class TFrmBaseGridCol : public TFrmBase {
    Q_OBJECT
public:
    // local: the station file holding dit_Grid.
    explicit TFrmBaseGridCol(zq::Db &local, QWidget *parent = nullptr);
    ~TFrmBaseGridCol() override;

    // Set before showing: the grid key.
    QString GridKey;
    // Read after closing: true when the user saved.
    bool Saved = false;

    // Columns of the grid gridCols.
    enum Column {
        ColCaption, ColCustomCaption, ColShow, ColMoney, ColGridMoney, ColFoot, ColLabel, ColSum, ColCount,
        ColCursor, ColSet, ColDataType, ColField, ColReadOnly, ColumnCount
    };

    QGroupBox *GroupBox1 = nullptr;     // "显示列"
    QTableView *gridCols = nullptr;
    QWidget *navigator = nullptr;       // design mode only
    QPushButton *btnAppend = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnSave = nullptr;     // "保存(F4)"
    QPushButton *btnClose = nullptr;    // "关闭"
    QPushButton *btnHelp = nullptr;     // "帮助(&F1)"

    bool designMode() const { return m_design; }
    void setDesignMode(bool on);
    QAbstractItemModel *layoutModel() const;

public slots:
    void btnSaveClick();
    void btnCloseClick();
    void btnAppendClick();
    void btnDeleteClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveToNextCell();

    zq::Db &m_local;
    TGridColModel *m_model = nullptr;
    bool m_design = false;
};
