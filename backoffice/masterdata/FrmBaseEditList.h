#pragma once
#include "FrmBase.h"

#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zq {
class Db;
}

// The modal record editor of the master-data browsers: one record of one table
// by its Aut_ID, a business code from the numbering rules, "连续新增". A
// subclass sets EditTable and EditKeyField in InitRecord and writes the record
// in saveRecord().
class TFrmBaseEditList : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseEditList(zq::Db &db, QWidget *parent = nullptr);

    bool IsNew = false;
    QString RecordId;          // Aut_ID of the browser's current row
    QString TreeFkField;
    QString TreeFkValue;
    QString EditTable;
    QString EditKeyField;
    bool Saved = false;        // a save was attempted (the opener reloads)

    QLineEdit *bsSkinDBEdit1;  // code
    QLineEdit *bsSkinDBEdit2;  // name
    QPushButton *cbtSave;      // 保存(F&4)
    QPushButton *cbtClose;     // 关闭(Esc)
    QPushButton *sptHelp;      // 帮助
    QCheckBox *RBContent;      // 连续新增

public slots:
    void cbtSaveClick();
    void cbtCloseClick();

protected:
    virtual void InitRecord() {}
    // Opens the record (RecordId), or a new one when IsNew.
    virtual bool OpenRecord() = 0;
    // Writes the record; false keeps the dialog open with the input.
    virtual bool saveRecord() = 0;
    void FormShow() override;
    zq::Db &m_db;
    bool m_opened = false;
};
