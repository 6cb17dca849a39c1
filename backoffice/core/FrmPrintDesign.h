#pragma once
#include "DataSet.h"
#include "FrmBase.h"
#include "Report.h"

#include <QMap>
#include <QPointer>
#include <QVariantMap>

class QAction;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStandardItem;
class QStandardItemModel;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zq {
class Db;
}
namespace zq::printing {
class ReportDesigner;
class ReportPreview;
}
namespace zq::widgets {
class DataGrid;
}
namespace zq::core {
struct Options;
}

// "新加": the name of a new print format and whether it starts blank or as a copy
// of the format shown.
class TFrmPrintDesignAdd : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmPrintDesignAdd(QWidget *parent = nullptr);

    QLineEdit *edtName;          // 格式名称
    QGroupBox *gbKind;           // 格式类型
    QRadioButton *rbSelected;    // 选定格式 (default)
    QRadioButton *rbBlank;       // 空白格式
    QPushButton *btnOK;          // 确定
    QPushButton *btnClose;       // 关闭

    bool Confirmed = false;
    QString formatName() const;
    bool blank() const;

public slots:
    void btnOKClick();
};

// "打印设置": the print formats of one print tag (folder rep/<tag>/ and its rows of
// B_MPrint): preview, print, design, add, delete, choose the default.
class TFrmPrintDesign : public TFrmBase {
    Q_OBJECT
public:
    TFrmPrintDesign(zq::Db &db, const zq::core::Options &options, QWidget *parent = nullptr);
    ~TFrmPrintDesign() override;

    // The window whose data sets and caption the formats use; set before InitForPrintTag.
    QPointer<QWidget> CallerForm;
    // <AppPath>/rep/<tag>/, empty while no usable folder.
    QString FormatFolder;
    // File name (inside FormatFolder) of the format loaded in the preview.
    QString CurrentFormatFile;

    // Links the caller's data sets, makes the folder when missing, brings the
    // catalogue in step with the folder's files and previews the default format.
    void InitForPrintTag(const QString &tag);

    // Opens the dialog for tag and caller, modally.
    static void OpenForTag(zq::Db &db, const zq::core::Options &options, int tag, int rightsMask, QWidget *caller);

    QTabWidget *pcLeft;
    QWidget *tsFormat;               // 打印格式
    QWidget *tsModule;               // 打印模块 (hidden)
    QGroupBox *gbFormat;             // the caller's caption
    zq::widgets::DataGrid *grdFormat;
    QStandardItemModel *qryPrint;    // 名称 (FileTitle), 默认 (isDefault)
    QPushButton *btnDesign;          // 设计
    QPushButton *btnAdd;             // 新加
    QMenu *popFormat;
    QAction *actDelete;              // 删除格式
    QTreeWidget *tvModule;
    QLabel *lblTitle;
    zq::printing::ReportPreview *Preview;
    QPushButton *btnPreview;         // 预览(Ctrl+O)
    QPushButton *btnPrint;           // 打印(Ctrl+P)
    QPushButton *btnHelp;            // 帮助
    QPushButton *btnExit;            // 退出

    // The format loaded in the preview, with the caller's data sets and variables.
    zq::printing::Report &report() { return m_report; }
    int currentRow() const;
    void setCurrentRow(int row);
    // Row data of the list.
    int rowId(int row) const;
    QString rowFileName(int row) const;
    bool rowIsSys(int row) const;
    // Whether the context menu is offered on the row (not on system formats).
    bool canDeleteRow(int row) const;

    // Reads the tag's rows again (without looking at the folder) and selects the
    // row selectId when given.
    void refreshList(int selectId = -1);

    // Creates the catalogue row and file of a new format (as "新加" confirmed does)
    // and selects it; false with a message when it cannot.
    bool addFormat(const QString &title, bool blank);

public slots:
    void previewClick();
    void printClick();
    void designClick();
    void addClick();
    void deleteFormat();

protected:
    void FormShow() override;

private:
    void loadCurrent();
    void openDesigner(const QString &fileName);
    void fillModules();
    void listItemChanged(QStandardItem *item);
    void showContextMenu(const QPoint &pos);
    void applyRights();

    zq::Db &m_db;
    const zq::core::Options &m_options;
    QString m_tagText;
    zq::printing::Report m_report;
    QVariantMap m_variables;
    QMap<QString, zq::printing::DataSet> m_dataSets;
    bool m_loading = false;
    bool m_modulesFilled = false;
};
