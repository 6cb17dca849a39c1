#pragma once
#include "FrmBaseEditList.h"
#include "OtherMasterData.h"

#include <QHash>
#include <QStringList>

#include <functional>

class QGroupBox;
class QVBoxLayout;

// The editors of vendors (1002), kitchens (1003), stores (1006), employees
// (1007), gifts (1008) and departments (1009): the code, the name and the
// descriptor's fields of one record, saved together.
class TFrmBaseEditListOther : public TFrmBaseEditList {
    Q_OBJECT
public:
    TFrmBaseEditListOther(zq::Db &db, int number, QWidget *parent = nullptr);

    QString OperatorId;                    // numbering rules may put it into a code
    zq::masterdata::EditorDescriptor Desc;
    zq::masterdata::CachedRecordSet Record;
    QHash<QString, QWidget *> Fields;      // column -> edit, combo or check box
    QHash<QString, QGroupBox *> Groups;    // group caption -> its box

    bool isSaved() const { return Record.autId(0) != 0; }

protected:
    void InitRecord() override;
    bool OpenRecord() override;
    bool saveRecord() override;
    // Choices of a Choice field (the descriptor's by default).
    virtual QStringList choicesOf(const zq::masterdata::EditField &f) const;
    QVBoxLayout *m_extra;                  // a subclass's own part, below the fields

private:
    void loadFields();
    bool storeFields();
};

class TFrmBaseEditListVendor : public TFrmBaseEditListOther {
    Q_OBJECT
public:
    explicit TFrmBaseEditListVendor(zq::Db &db, QWidget *parent = nullptr);
};

// The kitchen's printer list is that of the printers installed here.
class TFrmBaseEditListDepartMentChuPin : public TFrmBaseEditListOther {
    Q_OBJECT
public:
    explicit TFrmBaseEditListDepartMentChuPin(zq::Db &db, QWidget *parent = nullptr);
    // Names of the installed printers (tests replace it).
    static std::function<QStringList()> installedPrinters;
protected:
    QStringList choicesOf(const zq::masterdata::EditField &f) const override;
};

class TFrmBaseEditListStroe : public TFrmBaseEditListOther {
    Q_OBJECT
public:
    explicit TFrmBaseEditListStroe(zq::Db &db, QWidget *parent = nullptr);
};

// The employee; the password is never shown here (TFrmBaseEmpPWD changes it).
class TFrmBaseEditListEmployee : public TFrmBaseEditListOther {
    Q_OBJECT
public:
    explicit TFrmBaseEditListEmployee(zq::Db &db, QWidget *parent = nullptr);
    QGroupBox *GBDevice;        // 外设备操作
    QPushButton *btnCard;       // 登记经理特权卡
    QPushButton *btnHand;       // 登记特权指纹
    QPushButton *btnReadCard;   // 登记特权只读卡
public slots:
    void btnCardClick();
    void btnHandClick();
    void btnReadCardClick();
private:
    // The employee's code, or empty with "1149" when not saved yet.
    QString savedCode();
};

class TFrmBaseEditListLW : public TFrmBaseEditListOther {
    Q_OBJECT
public:
    explicit TFrmBaseEditListLW(zq::Db &db, QWidget *parent = nullptr);
};

class TFrmBaseEditListDepartMent : public TFrmBaseEditListOther {
    Q_OBJECT
public:
    explicit TFrmBaseEditListDepartMent(zq::Db &db, QWidget *parent = nullptr);
};
