#pragma once
#include "FrmBase.h"
#include "KitchenForms.h"
#include "PrinterSetup.h"

#include <QList>
#include <QStringList>
#include <QVariant>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zq {
class Db;
}

namespace zq::kitchenprint {

// "打印机设置": main and backup printer of each kitchen department, the floor
// printer DLPrint and the table printer PBPrint.
class TFrmPrintSet : public TFrmBase {
    Q_OBJECT
public:
    TFrmPrintSet(zq::Db &db, const QStringList &installedPrinters, QWidget *parent = nullptr);

    QTreeWidget *tvDepartments;       // 所属部门
    QTableWidget *grdDepartments;     // 出品部门
    QLabel *lblCount;                 // 总量：
    QLabel *lblCode;                  // 编号 of the current row
    QLabel *lblName;                  // 部门 of the current row
    QComboBox *cbMainPrinter;         // 主打印机
    QComboBox *cbBackupPrinter;       // 备用打印机
    QAction *actClearPrinters;        // 清除打印机
    QPushButton *btnSave;             // 保存
    QPushButton *btnExit;             // 退出
    QComboBox *cbFloorPrinter;        // 地哩打印机
    QPushButton *btnFloorSave, *btnFloorClear, *btnFloorDesign, *btnReturnDesign, *btnChangeDesign;
    QComboBox *cbTablePrinter;        // 台单打印机
    QPushButton *btnTableSave, *btnTableClear, *btnTableDesign;

    bool hasPendingChanges() const;

public slots:
    void btnSaveClick();
    void clearPrinters();

protected:
    void FormShow() override;

private:
    void load();
    void showRows();
    void currentChanged();
    void printerChosen();
    int currentIndex() const;
    void fillTree();
    void saveMachinePrinter(const QString &name, QComboBox *box);
    void clearMachinePrinter(const QString &name, QComboBox *box);
    void design(const QString &file, const QString &dataSet, const zq::printing::DataSet &sample);

    PrinterSetup m_setup;
    QStringList m_printers;
    HeldRows<KitchenDepartment> m_rows;
    QVariant m_filter;    // department Aut_ID or null for all
    bool m_filling = false;
};

} // namespace zq::kitchenprint
