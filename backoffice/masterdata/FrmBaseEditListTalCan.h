#pragma once
#include "FrmBaseEditList.h"
#include "SetMealService.h"

#include <QHash>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QTableWidget;

// "套餐资料编辑" (editor 1005): a set meal, its items grouped into choice
// zones and its picture. The set meal waits for "保存"; each item line is
// written as soon as it changes.
class TFrmBaseEditListTalCan : public TFrmBaseEditList {
    Q_OBJECT
public:
    explicit TFrmBaseEditListTalCan(zq::Db &db, QWidget *parent = nullptr);

    QString AppPath;
    QString ImgFile = QStringLiteral("img");
    bool LearningMode = false;   // marker file "sample": pictures go to "sTalCan"
    QString OperatorId;

    QComboBox *cbType;           // 类别
    QHash<QString, QWidget *> Fields;
    QTableWidget *GridUnit;      // the items
    QLabel *lblFooter;           // 总数：
    QLabel *Image1;              // 商品图片(双击加入图片)
    QMenu *PopupItems;

    zq::masterdata::SetMealRecord Record;

    // Picture file chooser (tests replace it); empty: cancelled.
    static std::function<QString(QWidget *)> choosePicture;

    // The dish picker in item mode for line row (-1: a new line).
    void pickLine(int row);
    // AddSetMealLine: the dish of code on line row (-1: a new line).
    bool AddSetMealLine(const QString &code, int row = -1);
    void deleteLine(int row);
    void pickPicture();
    // Saves a new set meal before a line or a picture refers to it.
    bool ensureSaved();
    void refreshItems();

    enum Column { ColZone, ColCode, ColName, ColUnit, ColAmount, ColSel };

protected:
    void InitRecord() override;
    bool OpenRecord() override;
    bool saveRecord() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void loadFields();
    bool storeFields();
    void loadPicture();
    void lineEdited(int row, const QString &column, const QVariant &value);
    bool m_refreshing = false;
};
