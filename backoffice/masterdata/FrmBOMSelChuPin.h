/*
 * Declares a pick dialog whose caller sets its public options before showing it and reads the
 * result from public fields afterwards.
 */
#pragma once
#include "Browser.h"
#include "FrmBase.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

// "出品选择": picks a raw material (MaterialMode) or a dish by code or name.
class TFrmBOMSelChuPin : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBOMSelChuPin(zq::Db &db, QWidget *parent = nullptr);
    bool MaterialMode = false;
    bool Picked = false;
    // Only meaningful while Picked is true; it is not cleared when the form is shown again.
    QString ChosenCode;
    // May stay null; column layouts are then neither applied nor saved.
    zq::Db *LayoutDb = nullptr;
    bool IsAdmin = false;

    QLineEdit *txtFind;
    QCheckBox *RB1;              // 编号(&F2)
    QCheckBox *RB3;              // 名称(F3)
    QPushButton *cbtField;       // 列设置
    zq::widgets::DataGrid *Grid;
    zq::masterdata::RecordTable *Table;
    zq::masterdata::RecordView *Query;

    void applyFind();
    void pickCurrent();

protected:
    void FormShow() override;
    void done(int r) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    zq::Db &m_db;
};
