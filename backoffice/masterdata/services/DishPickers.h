#pragma once
#include "Browser.h"

#include <QList>
#include <QPair>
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

    // The dish browser (2004, editor 1004) on its category tree, or on its
    // kitchen tree (flat, by name).
    static BrowserDescriptor dishBrowser(const QString &formName);
    static void useCategoryTree(BrowserDescriptor &d);
    static void useKitchenTree(BrowserDescriptor &d);

    // The kitchen assignment's lists: every kitchen, every dish with its kitchen.
    static SqlCondition kitchenList();
    static SqlCondition kitchenDishList();
    // Choices of the dish editor's boxes: (Aut_ID, text) of the categories as
    // "[code]name" in code order, and of the kitchens by name.
    static QList<QPair<qint64, QString>> categoryChoices(zq::Db &db);
    static QList<QPair<qint64, QString>> kitchenChoices(zq::Db &db);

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
