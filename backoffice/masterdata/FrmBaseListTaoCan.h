#pragma once
#include "FrmBaseList.h"

// "套餐资料" (module 2005): the set-meal browser on its category tree.
class TFrmBaseListTaoCan : public TFrmBaseList {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 2005;
    explicit TFrmBaseListTaoCan(zq::Db &db, QWidget *parent = nullptr);

protected:
    void InitList() override;
};
