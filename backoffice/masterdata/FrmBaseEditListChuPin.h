#pragma once
#include "DishService.h"
#include "FrmBaseEditList.h"

#include <QHash>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QTabWidget;
class QTableWidget;

// "出品资料编辑" (editor 1004): a dish with its recipe ("配方信息"), its
// processing ways ("出品备注") and its picture, saved together.
class TFrmBaseEditListChuPin : public TFrmBaseEditList {
    Q_OBJECT
public:
    explicit TFrmBaseEditListChuPin(zq::Db &db, QWidget *parent = nullptr);

    QString AppPath;            // program folder (pictures)
    QString ImgFile = QStringLiteral("img");
    bool LearningMode = false;  // marker file "sample": new pictures go to "schupin"
    QString OperatorId;         // numbering rules may put it into a code

    QComboBox *cbType;          // 出品类别
    QComboBox *cbKitchen;       // 出品部门
    QHash<QString, QWidget *> Fields; // column -> edit, combo or check box
    QLabel *Image1;             // 出品图片(只支持BMP图)
    QTabWidget *PageControl;
    QTableWidget *GridJG;       // 编号 出品备注 价格
    QTableWidget *GridUnit;     // 物品编号 物品名称 单位 数量
    QMenu *PopupBom;
    QMenu *PopupWay;

    zq::masterdata::DishRecord Record;

    // Picture file chooser (tests replace it); empty: cancelled.
    static std::function<QString(QWidget *)> choosePicture;

    // The recipe picker for line row (-1: a new line).
    void pickBomLine(int row);
    // The processing-way dialog in pick-one mode, then a new way line.
    void pickWayLine();
    void pickPicture();
    // Saves a new dish before a line or picture refers to it.
    bool ensureDishSaved();
    void refreshBom();
    void refreshWays();

protected:
    void InitRecord() override;
    bool OpenRecord() override;
    bool saveRecord() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void loadFields();
    bool storeFields();
    void loadPicture();
    void showStockLimits();
    bool m_refreshing = false;
};
