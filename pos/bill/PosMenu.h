#pragma once
#include "Money.h"
#include "OrderEntry.h"
#include "OrderRemarks.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace zq {
class Db;
}

namespace zq::pos {

// A dish as the till reads it from B_ChuPin.
struct PosDish {
    qint64 Aut_ID = 0;
    QString C_ID, C_Name, CodeBar, JianPin;
    qint64 B_ChuPinTypeAut_ID = 0;
    QString Unit1, Unit2, Unit3;
    Money UPrice1, UPrice2, UPrice3;
    Money Rate2, Rate3;
    bool isPrice = false;     // 可改价
    bool isZJ = false;        // 正价（不可打折）
    bool isKCPrint = false;   // 快餐不打印
    bool isGQ = false;        // sold out
    bool isTillbay = false;   // 快餐出品
    bool isStop = false, isMertic = false;

    // Unit k (1..3): its name and list price; an empty name for another k.
    QString unit(int k) const;
    Money unitPrice(int k) const;
};

// A top-level dish category of the strip.
struct PosCategory {
    qint64 Aut_ID = 0;
    QString ID, TName;
};

// Today's special as the menu shows it; B_ChuPinAut_ID names the picture.
struct PosSpecial {
    qint64 Aut_ID = 0;
    qint64 B_ChuPinAut_ID = 0;
    QString C_ID, C_Name, Unit;
    Money SPrice, TPrice;
};

struct PosDiscountPlan {
    qint64 Aut_ID = 0;
    QString disName;
    Money discount = Money::fromInt(1);
};

struct PosPayWay {
    qint64 Aut_ID = 0;
    QString P_ID, PName;
    Money Rate = Money::fromInt(1);
};

// The cooking-way panel of a dish: hidden when the dish has no ways of its own
// and only own ways are to be offered.
struct PosCookingWays {
    bool visible = true;
    QList<zq::dinein::ProcessingWay> ways;
};

// A client found by a stored-value card, with what a card payment needs.
struct PosCardClient {
    qint64 Aut_ID = 0;
    QString C_ID, C_Name;
    qint64 B_EmployeeAut_ID = 0;
    std::optional<qint64> disFAAut_ID;   // the client's plan, when set
    Money YMoney;                        // balance
};

// What a limited dish still allows.
struct PosLimitCheck {
    bool ok = true;        // the quantity may be sold
    Money left;            // when !ok: what is left
    QString error;         // a database failure (ok is false too)
};

// The reads the bill needs, so the bill can be driven without a database in
// tests. Every method returns nullopt (or an empty/failed result) with *error
// set on a database failure.
class BillMenu {
public:
    virtual ~BillMenu() = default;
    // Any dish by code, stopped ones too; letter case ignored.
    virtual std::optional<PosDish> dishByCode(const QString &code, QString *error) = 0;
    virtual std::optional<PosDish> dishById(qint64 autId, QString *error) = 0;
    // The special price of code in unit now, else listPrice.
    virtual std::optional<Money> specialPrice(const QString &code, const QString &unit, Money listPrice,
                                              const QDateTime &now, QString *error) = 0;
    // A set meal that is not stopped, by T_ID.
    virtual std::optional<zq::dinein::SetMeal> setMeal(const QString &T_ID, QString *error) = 0;
    // The factor plan gives each dish (vwm_DisFA: dish Aut_ID -> disCount).
    virtual std::optional<QHash<qint64, Money>> planFactors(qint64 plan, QString *error) = 0;
    // The plan's own discount when exactly one disFA row has that Aut_ID; an
    // empty optional inside when there is none (or several).
    virtual std::optional<std::optional<Money>> planDiscount(qint64 plan, QString *error) = 0;
    // Every payment way in its order.
    virtual std::optional<QList<PosPayWay>> payWays(QString *error) = 0;
    // Whether quantity of a limited dish may still be sold (nothing counted).
    virtual PosLimitCheck limitedSale(const QString &code, Money quantity) = 0;
};

// The menu of the bill screen on the database: categories, dishes, set meals,
// daily specials, the code list, cooking ways, discount plans, payment ways and
// the card look-up. Every value is bound.
class PosMenu : public BillMenu {
public:
    explicit PosMenu(Db &db) : m_db(db) {}

    // Top-level categories (two-character ID) of dishes that are not raw
    // material, in ascending ID.
    std::optional<QList<PosCategory>> categories(QString *error = nullptr);
    // The dishes under a category code (its whole sub-tree; an empty prefix:
    // every category), neither stopped nor raw material, by C_ID. A prefix
    // without category rows gives no dishes. onlyTillbay: 只显示快餐出品.
    std::optional<QList<PosDish>> dishesUnder(const QString &prefix, bool onlyTillbay, QString *error = nullptr);
    // Set meals that are not stopped.
    std::optional<QList<zq::dinein::SetMeal>> setMeals(QString *error = nullptr);
    // Today's specials at now (the dine-in front desk's rule).
    std::optional<QList<PosSpecial>> dailySpecials(const QDateTime &now, QString *error = nullptr);
    // The code mode's list: every dish that is not raw material, by C_ID.
    std::optional<QList<PosDish>> codeList(QString *error = nullptr);
    // The rows of list whose C_ID or JianPin begins with text (taken literally,
    // letter case ignored); an empty text keeps every row.
    static QList<PosDish> filterCodeList(const QList<PosDish> &list, const QString &text);
    // The cooking-way panel for a dish (0: no dish).
    std::optional<PosCookingWays> cookingWays(qint64 dishAutId, bool ownWaysOnly, QString *error = nullptr);
    // The plans of the discount panel (discount other than 1).
    std::optional<QList<PosDiscountPlan>> discountPlans(QString *error = nullptr);
    // Clients a paying card names in the local client file: by inner code, else
    // by the card number of a card without one (MemberCards). None for "".
    std::optional<QList<PosCardClient>> cardClients(const QString &cardText, QString *error = nullptr);

    std::optional<PosDish> dishByCode(const QString &code, QString *error) override;
    std::optional<PosDish> dishById(qint64 autId, QString *error) override;
    std::optional<Money> specialPrice(const QString &code, const QString &unit, Money listPrice,
                                      const QDateTime &now, QString *error) override;
    std::optional<zq::dinein::SetMeal> setMeal(const QString &T_ID, QString *error) override;
    std::optional<QHash<qint64, Money>> planFactors(qint64 plan, QString *error) override;
    std::optional<std::optional<Money>> planDiscount(qint64 plan, QString *error) override;
    std::optional<QList<PosPayWay>> payWays(QString *error) override;
    PosLimitCheck limitedSale(const QString &code, Money quantity) override;

private:
    Db &m_db;
};

// A menu button's caption: a name longer than 12 GBK bytes is cut after its
// 12th byte (before a character that would cross it) and the rest put on a
// second line.
QString splitCaption(const QString &name);

} // namespace zq::pos
