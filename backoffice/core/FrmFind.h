#pragma once
#include "FrmBase.h"

#include <QString>

class QFrame;
class QPushButton;

namespace zq {
class Db;
}
namespace zq::core {
class LookupTableModel;
}
namespace zq::widgets {
class DataGrid;
}

// Lookup dialog: lists the table named by the RepQuery1 row of FindId, with a
// find panel built from the RepQuery rows of that id. Typing into the panel
// moves to the first matching row, Enter or F3 to the next one; a double click,
// "确定" or Enter in the grid picks the current row.
class TFrmBaseFind : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseFind(zq::Db &db, QWidget *parent = nullptr);

    QString FindId;          // set before the dialog shows
    bool Chosen = false;     // the user picked a row

    QFrame *PanelFind;
    zq::widgets::DataGrid *Grid;
    QFrame *PanelBottom;
    QPushButton *cbtField;   // 列设置
    QPushButton *cbtQuery;   // 查询设置
    QPushButton *sptHelp;    // 帮助(&F1)
    QPushButton *sbtEnter;   // 确定
    QPushButton *sbtClose;   // 关闭

    // From the RepQuery1 row (empty when there is none).
    QString TableName;
    QString KeyField;

    // Value of KeyField in the current row; empty without a row or a valid key column.
    QString chosenValue() const;
    // Moves to the next row (after the current one, or from it with
    // includeCurrent) that the panel's condition matches, wrapping at the end.
    // False when nothing is filled, nothing matches or a fragment was refused.
    bool findNext(bool includeCurrent = false);
    int rowCount() const;

    // The station file holding the list layouts (keyed by TableName); none:
    // the list keeps its own columns. IsAdmin may change them in "列设置".
    zq::Db *LayoutDb = nullptr;
    bool IsAdmin = false;

    // Creates the dialog for id (with the station's layout file and the operator's
    // rights), shows it modally and returns the key value of the picked row, or an empty text.
    static QString run(zq::Db &db, const QString &findId, QWidget *parent = nullptr);

public slots:
    void sbtEnterClick();
    void cbtFieldClick();
    void cbtQueryClick();

protected:
    void FormShow() override;
    void done(int r) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void openList();
    void wirePanel();
    zq::Db &m_db;
    zq::core::LookupTableModel *m_model;
    bool m_listOpen = false;
};
