/*
 * Declares list windows that differ in their module number, their buttons and their way of filling
 * the tree. Each subclass hands its ModuleTag to the shared base, which keeps it so that InitList
 * can look up the matching descriptor.
 */
#pragma once
#include "FrmBaseList.h"

class QRadioButton;

// The browsers of vendors (2001), kitchens (2003), stores (2007), employees
// (2104), gifts (2105) and departments (2008): each sets its descriptor and
// adds its own buttons.
class TFrmBaseListOther : public TFrmBaseList {
    Q_OBJECT
public:
    TFrmBaseListOther(zq::Db &db, int moduleTag, QWidget *parent = nullptr);

protected:
    // Overrides call this one first and then adjust the result, except the one for gifts, which
    // replaces it.
    void InitList() override;
    // Set by the constructor and read at each InitList.
    int m_moduleTag;
};

class TFrmBaseListVendor : public TFrmBaseListOther {
    Q_OBJECT
public:
    // A compile-time constant, so it can be passed to the base constructor before the object's own
    // members exist.
    static constexpr int ModuleTag = 2001;
    explicit TFrmBaseListVendor(zq::Db &db, QWidget *parent = nullptr);
    // A click on either button swaps the tree and drops the filter of the one before.
    QRadioButton *RBType;      // 类别
    QRadioButton *RBArea;      // 地区
public slots:
    void RBTypeClick();
    void RBAreaClick();
protected:
    void InitList() override;
};

class TFrmBaseListDepartMentChuPin : public TFrmBaseListOther {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 2003;
    explicit TFrmBaseListDepartMentChuPin(zq::Db &db, QWidget *parent = nullptr);
    QPushButton *btnChuPinSet; // 设置出品
public slots:
    void btnChuPinSetClick();
protected:
    void InitList() override;
};

class TFrmBaseListStore : public TFrmBaseListOther {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 2007;
    explicit TFrmBaseListStore(zq::Db &db, QWidget *parent = nullptr);
};

class TFrmBaseListEmployee : public TFrmBaseListOther {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 2104;
    explicit TFrmBaseListEmployee(zq::Db &db, QWidget *parent = nullptr);
    QPushButton *btnPwd;       // 修改密码
    QPushButton *btnCardCheck; // 检查工卡
public slots:
    // Works on the current row and does nothing without one.
    void btnPwdClick();
    void btnCardCheckClick();
protected:
    void InitList() override;
};

class TFrmBaseListLW : public TFrmBaseListOther {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 2105;
    explicit TFrmBaseListLW(zq::Db &db, QWidget *parent = nullptr);
    // The tree of the gift kinds in use.
    void fillKinds();
protected:
    void InitList() override;
};

class TFrmBaseListDepartMent : public TFrmBaseListOther {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 2008;
    explicit TFrmBaseListDepartMent(zq::Db &db, QWidget *parent = nullptr);
protected:
    void InitList() override;
};
