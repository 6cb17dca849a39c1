#pragma once
// Helpers shared by the source files of TFrmGath (FrmGath*.cpp); not for other windows.
#include "CheckoutService.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QLabel;
class QObject;
class QPushButton;
class QScrollArea;
class QStandardItemModel;
class QToolButton;
class QVBoxLayout;
class QWidget;
namespace zq::widgets {
class DataGrid;
}

namespace zq::dinein::gathparts {

inline const QString kGath = QStringLiteral("结账");
inline const QString kRequestBill = QStringLiteral("买单");
inline const QString kClear = QStringLiteral("清除");
inline const QString kLineDiscount = QStringLiteral("单品折扣");

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text = QString());
QStandardItemModel *makeModel(QObject *parent, const QString &name);
zq::widgets::DataGrid *makeGrid(QWidget *parent, const QString &name, QStandardItemModel *model);
// Two arrow buttons (<prefix>Up, <prefix>Down) that scroll a button panel while held down.
QVBoxLayout *scrollArrows(QWidget *page, QScrollArea *area, const QString &prefix, QToolButton **up,
                          QToolButton **down);
// Places buttons in rows, as many per row as the width allows at the given step.
void placeButtons(QWidget *panel, const QList<QPushButton *> &buttons, int width, int height, int step,
                  int availableWidth);

// A data set from rows read: the field names as column headers (the fields the reports see).
void fillModel(QStandardItemModel *m, const RowSet &rows);
void fillFixed(QStandardItemModel *m, const QStringList &names, const QList<QVariantList> &rows);

struct GridColumn {
    const char *field;
    const char *title;
    bool sum = false;
};
// Shows the listed columns in their order with their titles; the other fields stay in the data set.
void showColumns(zq::widgets::DataGrid *g, const QList<GridColumn> &cols);

// An amount with two decimals.
QString moneyText(const QVariant &v);

} // namespace zq::dinein::gathparts
