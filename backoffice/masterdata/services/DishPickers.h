#pragma once
#include "Browser.h"

#include <QList>
#include <QString>

namespace zq::masterdata {

// The lists of the dish pickers.
class DishPickers {
public:
    // TFrmBOMSelChuPin: raw materials (isMertic = 1) or the other items (a null
    // flag counts as not a material).
    static SqlCondition bomPickerList(bool materialMode);
    // TFrmBaseSelGoods: stock goods (isStore = 1) or sale items (isMertic not 1),
    // never a stopped one.
    static SqlCondition goodsList(bool dishMode);

    // The units panel of the goods picker: the goods' own units with their
    // rates and prices (the small unit has rate 1).
    struct UnitRow {
        QString unit;
        QString rate;
        QString salePrice;
        QString cost;
    };
    static QList<UnitRow> unitsOf(const RecordView &view, int viewRow);
};

} // namespace zq::masterdata
