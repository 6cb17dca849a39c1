#pragma once
#include "FrmBase.h"

#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace zq {
class Db;
}

// "内容编辑": edits the rows of a coded category table in a grid of the
// columns dit_Base shows for it (the first is the code, the second the name).
// Changes are kept until "保存(F4)"; after a save the tree is refilled.
class TFrmBaseTypeContent : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseTypeContent(zq::Db &db, QWidget *parent = nullptr);

    QTreeWidget *CategoryTree = nullptr;  // tree to refill (may be none)
    QString CategoryTable;
    bool IsNewNode = false;               // append a new row on show
    QString NodeCode;                     // code of the row to edit; empty: all rows

    QLabel *lblHint;
    QTableWidget *Grid;
    QPushButton *bsSkinButton1;           // 保存(F4)
    QPushButton *bsSkinButton2;           // 关闭
    QCheckBox *RB;                        // 连续新增

    // Shown columns (from dit_Base) and their captions.
    QStringList Fields;
    QStringList Captions;

    // Checks one row: the message to show, or empty when it may be saved.
    static QString checkRow(const QString &code, const QString &name, const QString &codeCaption,
                            const QString &nameCaption);

    // OpenCategoryEditor: creates the editor, shows it modally, releases it.
    static void open(zq::Db &db, QTreeWidget *tree, const QString &table, const QString &code, bool isNew,
                     QWidget *parent = nullptr);

    // Applies the pending rows; false (and a message) on a refusal or error.
    bool save();
    void appendRow();

public slots:
    void bsSkinButton1Click();
    void bsSkinButton2Click();

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    bool loadColumns();
    void loadRows();

    zq::Db &m_db;
    QList<bool> m_numeric;   // per shown column: integer or numeric type
    bool m_loading = false;
    bool m_opened = false;
};
