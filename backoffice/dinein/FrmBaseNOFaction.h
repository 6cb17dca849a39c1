#pragma once
#include "FrmBase.h"

class QAbstractItemModel;
class QPushButton;
class QStandardItemModel;
class QTabWidget;

namespace zq::widgets {
class DataGrid;
}

// "出品资料不完整资料列表": the dishes the recipe run found with incomplete data.
class TFrmBaseNOFaction : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseNOFaction(QWidget *parent = nullptr);

    // Columns shown, by field name, in order.
    static const QStringList &fields();

    QTabWidget *pcPages;                 // one page "不完整资料列表"
    zq::widgets::DataGrid *grdList;
    QPushButton *btnExport;              // 导出: EXCEL, WORD, 网页, 文本
    QPushButton *btnClose;               // 关闭

    // Shows the rows of source (the check query's result): its columns are
    // found by field name (header text, any letter case); missing ones stay empty.
    void setSource(const QAbstractItemModel *source);

    // Writes the list as kind (1 text, 3 htm, 4 rtf, 5 xlsx) after asking for a file.
    void exportAs(int kind);

private:
    QStandardItemModel *m_model;
};
