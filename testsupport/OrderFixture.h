/*
 * Seeds an empty database and hands back the ids that tests need. seed inserts parents before the
 * rows that refer to them, using dish for the menu and insertId wherever an id is wanted. Several
 * rows refer to others by literal ids such as 1 and 2, so the tables must start empty with ids
 * counting from 1.
 */
#pragma once
// A small restaurant for the order-entry tests: one opened table with its bill,
// dishes in one and two units, a sold-out and a limited dish, a set meal with a
// compulsory and an optional item, processing ways and a daily special.
#include "DbValues.h"

#include <QDateTime>
#include <QSqlQuery>

namespace orderfix {

// Zero means not inserted, which is what seed checks at its end.
struct Ids {
    qint64 bill = 0;
    qint64 chicken = 0, beer = 0, fish = 0, soldOut = 0, limited = 0;
    qint64 setMeal = 0;
};

using zqtest::insertId;

// Inserts one dish and returns its id, 0 on failure. extraCols is a comma-separated list that must
// name as many columns as extraValues has values, in the same order: "isXL, XlAmount, ysAmount"
// goes with {1, 5, 0} and adds three marks.
inline qint64 dish(zq::Db &db, const QString &code, const QString &name, const QString &jianPin,
                   const QString &unit1, int price1, const QString &unit2 = QString(), int price2 = 0,
                   const QString &extraCols = QString(), const QVariantList &extraValues = {})
{
    QString cols = QStringLiteral("C_ID, C_Name, JianPin, B_ChuPinTypeAut_ID, Unit1, UPrice1, Unit2, UPrice2");
    // The literal 1 stands in the place of the type column, so every dish belongs to the first
    // type seeded. The bound values therefore skip that column.
    QString marks = QStringLiteral("?, ?, ?, 1, ?, ?, ?, ?");
    for (int i = 0; i < extraValues.size(); ++i)
        marks += QStringLiteral(", ?");
    if (!extraCols.isEmpty())
        cols += QStringLiteral(", ") + extraCols;
    QVariantList v{code, name, jianPin, unit1, price1, unit2, price2};
    v << extraValues;
    return insertId(db, QStringLiteral("INSERT INTO B_ChuPin (%1) VALUES (%2)").arg(cols, marks), v);
}

// Plain statements are chained through ok and stop after a failure, while the inserts that give
// ids run regardless and are judged by their ids at the end. The times of the specials sit on 30
// December 1899, the zero day of OLE dates, as only the time of day matters. The switched-off
// special would sell the chicken at 1 instead of 28, so a test that wrongly applied it would show
// at once.
inline bool seed(zq::Db &db, Ids &ids)
{
    bool ok = db.exec(QStringLiteral("INSERT INTO B_ChuPinType (ID, TName) VALUES ('01', '热菜'), ('02', '酒水')"));
    // The table and the bill below carry the same number, B001, which ties them together.
    ok = ok && db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A01', '一号台', 2, 'B001')"));
    // 6 May 2024 is a Monday, and 11:00 is the first minute of the beer special, so the bill's own
    // time falls within it.
    ids.bill = insertId(db, QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, MNum, X_Date) VALUES ('B001', 'A01', '一号台', 4, ?)"),
                        {QDateTime(QDate(2024, 5, 6), QTime(11, 0))});
    ids.chicken = dish(db, QStringLiteral("D01"), QStringLiteral("宫保鸡丁"), QStringLiteral("GBJD"), QStringLiteral("份"), 28);
    // The dish with two units: 10 for the first, 100 for the second. The special below changes the
    // second to 90.
    ids.beer = dish(db, QStringLiteral("D02"), QStringLiteral("啤酒"), QStringLiteral("PJ"), QStringLiteral("瓶"), 10,
                    QStringLiteral("箱"), 100, QStringLiteral("isZJ"), {1});
    // Has no JianPin, unlike the other dishes.
    ids.fish = dish(db, QStringLiteral("D03"), QStringLiteral("清蒸鲈鱼"), QString(), QStringLiteral("条"), 68,
                    QString(), 0, QStringLiteral("isPrice"), {1});
    ids.soldOut = dish(db, QStringLiteral("D04"), QStringLiteral("龙虾"), QStringLiteral("LX"), QStringLiteral("只"), 200,
                       QString(), 0, QStringLiteral("isGQ"), {1});
    // A limit of 5 with ysAmount at 0.
    ids.limited = dish(db, QStringLiteral("D05"), QStringLiteral("烤鸭"), QStringLiteral("KY"), QStringLiteral("只"), 98,
                       QString(), 0, QStringLiteral("isXL, XlAmount, ysAmount"), {1, 5, 0});
    ids.setMeal = insertId(db, QStringLiteral("INSERT INTO B_TaoCan (T_ID, TName, TPrice, CPAmount) VALUES ('T01', '商务套餐', 88, 2)"), {});
    // Refers to two dishes by id, so it must follow their inserts.
    ok = ok && db.exec(QStringLiteral("INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount, isSel, TName) "
                                      "VALUES (?, ?, 'D01', '宫保鸡丁', '份', 1, 1, ''), (?, ?, 'D03', '清蒸鲈鱼', '条', 0, 0, 'A区')"),
                       {ids.setMeal, ids.chicken, ids.setMeal, ids.fish});
    // The ways below point at these two rows as 1 and 2.
    ok = ok && db.exec(QStringLiteral("INSERT INTO B_JG (J_ID, JGTYPE) VALUES ('01', '做法'), ('02', '口味')"));
    ok = ok && db.exec(QStringLiteral("INSERT INTO B_JGWay (J_ID, JGWay, JPrice, B_JGAut_ID) VALUES "
                                      "('001', '清蒸', 0, 1), ('002', '加辣', 2, 2), ('003', '打包', 1, 1)"));
    // The fish gets two of the three ways; 003 stays in the general list only.
    ok = ok && db.exec(QStringLiteral("INSERT INTO B_ChupinJGWay (B_ChuPinAut_ID, J_ID, JGWay, JPrice, B_JGAut_ID) VALUES "
                                      "(?, '001', '清蒸', 0, 1), (?, '002', '加辣', 2, 2)"),
                       {ids.fish, ids.fish});
    // Beer by the case at 90 on Mondays 11:00-14:00 in May 2024.
    ok = ok && db.exec(QStringLiteral("INSERT INTO B_MRTJ (B_ChuPinAut_ID, C_ID, C_Name, Unit, SPrice, TPrice, BeginDate, EndDate, "
                                      "BeginTime, EndTime, isForever, Week1, Week2, Week3, Week4, Week5, Week6, Week7) "
                                      "VALUES (?, 'D02', '啤酒', '箱', 100, 90, ?, ?, ?, ?, 1, 1, 0, 0, 0, 0, 0, 0)"),
                       {ids.beer, QDate(2024, 5, 1), QDate(2024, 5, 31), QDateTime(QDate(1899, 12, 30), QTime(11, 0)),
                        QDateTime(QDate(1899, 12, 30), QTime(14, 0))});
    // A special switched off does not count.
    ok = ok && db.exec(QStringLiteral("INSERT INTO B_MRTJ (C_ID, C_Name, Unit, SPrice, TPrice, BeginDate, EndDate, BeginTime, EndTime, isForever) "
                                      "VALUES ('D01', '宫保鸡丁', '份', 28, 1, ?, ?, ?, ?, 0)"),
                       {QDate(2024, 5, 1), QDate(2024, 5, 31), QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
                        QDateTime(QDate(1899, 12, 30), QTime(23, 59))});
    ok = ok && db.exec(QStringLiteral("INSERT INTO B_Employee (E_ID, E_Name, isServer) VALUES ('01', '小王', 1)"));
    // Catches the failures that ok doesn't see, since insertId reports them only as 0.
    return ok && ids.bill && ids.chicken && ids.beer && ids.fish && ids.soldOut && ids.limited && ids.setMeal;
}

} // namespace orderfix
