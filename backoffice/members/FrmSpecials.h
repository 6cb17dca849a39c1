/*
 * Declares three Qt dialogs: an editor for price specials, an editor for coupons with a second
 * page for handing them out, and a dialog that generates a coupon series. The two editors share
 * one structure: records sit in m_rows, a QStandardItemModel holds what the grid shows, and m_view
 * ties a list row to its record. A grid row number therefore has to go through m_view before it is
 * used on m_rows. Each dialog works on the database reference given to its constructor.
 */
#pragma once
#include "CashCoupons.h"
#include "DailySpecials.h"
#include "FrmBase.h"

#include <array>
#include <functional>

// Forward declarations are enough here because the members are only pointers; a source file that
// calls into these widgets has to include their headers itself.
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTabWidget;
class QTimeEdit;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

// "每日特价" (5102): the specials in a batch kept until "保存"; "删除" deletes
// the current special at once and nothing else.
class TFrmBaseMRTJ : public TFrmBase {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 5102;
    explicit TFrmBaseMRTJ(zq::Db &db, QWidget *parent = nullptr);

    // The values double as model column numbers, so CCode is 0, CMemo is 10 and CCount, being
    // last, is the number of columns, 11. A new column goes before CCount, and inserting one in
    // the middle shifts the numbers after it.
    enum Column { CCode, CName, CUnit, CSPrice, CTPrice, CBegin, CEnd, CBeginTime, CEndTime, CForever, CMemo, CCount };

    // Export file chooser; tests replace it.
    static std::function<QString(QWidget *parent, int kind)> exportFileName;

    zq::widgets::DataGrid *grdList = nullptr; // 特价列表
    QLineEdit *edtFindCode = nullptr, *edtFindName = nullptr;
    QPushButton *btnFind = nullptr;
    QLineEdit *edtCode = nullptr;
    QPushButton *btnDish = nullptr; // "..."
    QLabel *lblName = nullptr;
    QComboBox *cmbUnit = nullptr;
    QLineEdit *edtTPrice = nullptr;
    QLabel *lblSPrice = nullptr;
    QDateEdit *dtBegin = nullptr, *dtEnd = nullptr;
    QTimeEdit *tmBegin = nullptr, *tmEnd = nullptr;
    QCheckBox *chkForever = nullptr;
    // The braces set all seven pointers to null, in line with the single widget pointers, until
    // the check boxes are created.
    std::array<QCheckBox *, 7> chkWeek{};
    QLineEdit *edtMemo = nullptr;
    QPushButton *cbtAdd = nullptr, *cbtSave = nullptr, *cbtDelete = nullptr, *cbtCancel = nullptr,
                *cbtPrint = nullptr, *cbtExport = nullptr, *cbtClose = nullptr;
    QRadioButton *rbAll = nullptr, *rbValid = nullptr, *rbInvalid = nullptr;
    QDateEdit *dtRef = nullptr;

    // Hands out a reference to the live list, not a snapshot: element references and iterators
    // taken from it do not survive a change to m_rows.
    const QList<zq::members::DailySpecialRow> &rows() const { return m_rows; }
    QStandardItemModel *list() const { return m_model; }

public slots:
    void addClick();
    void saveClick();
    void deleteClick();
    void cancelClick();
    void findClick();
    void dishClick();
    void previewClick();
    void printClick();
    void exportClick(int kind);
    void reload();

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    int currentIndex() const; // into m_rows, -1 for none
    void fillList(int select = -1);
    void fillRow(int listRow, const zq::members::DailySpecialRow &r);
    void showCurrent();
    void postEditor();
    void refillUnits();
    // Held by reference and not owned, so the database object must outlive the dialog.
    zq::Db &m_db;
    QStandardItemModel *m_model = nullptr;
    QList<zq::members::DailySpecialRow> m_rows;
    // With m_view = {0, 3}, list row 1 stands for m_rows[3]. Inserting or removing a record in
    // m_rows shifts later indexes, so the mapping has to be rebuilt afterwards.
    QList<int> m_view; // list row -> m_rows index
    QList<qint64> m_deleted;
    // Empty while no dish units are held, so test it before reading the value.
    std::optional<zq::members::DishUnits> m_dish;
    bool m_showing = false;
};

// "批量生成": a coupon series, written whole or not at all.
class TFrmBaseTicketPl : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseTicketPl(zq::Db &db, QWidget *parent = nullptr);

    QLineEdit *edtPrefix = nullptr, *edtStart = nullptr, *edtEnd = nullptr, *edtMoney = nullptr;
    QDateEdit *dtBegin = nullptr, *dtEnd = nullptr;
    QLineEdit *edtRemark = nullptr, *edtTitle = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *btnGenerate = nullptr, *btnCancel = nullptr, *btnClose = nullptr;
    // Public and false at first, so the code that opened the dialog can read it once the dialog is
    // closed.
    bool Generated = false;

public slots:
    void generateClick();

protected:
    void FormShow() override;

private:
    void checkNumber(QLineEdit *edit);
    zq::Db &m_db;
    bool m_running = false;
    bool m_cancel = false;
};

// "现金券管理" (5103): coupons by hand in a batch kept until "保存", series,
// and the distribution register.
class TFrmBaseTicket : public TFrmBase {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 5103;
    explicit TFrmBaseTicket(zq::Db &db, QWidget *parent = nullptr);

    // Same scheme as the specials list: CNumber is 0, CRemark is 10 and CCount gives 11 columns.
    enum Column { CNumber, CTitle, CMoney, CBegin, CEnd, CUse, CUseDate, COver, CFH, CFHDate, CRemark, CCount };

    // Static, so one replacement serves every instance until it is set back; it is separate from
    // the hook of the same name in TFrmBaseMRTJ.
    static std::function<QString(QWidget *parent, int kind)> exportFileName;

    QTabWidget *pages = nullptr;
    // 现金券列表
    zq::widgets::DataGrid *grdList = nullptr;
    QLineEdit *edtFindNumber = nullptr, *edtFindTitle = nullptr, *edtFindMoney = nullptr;
    QDateEdit *dtFindBegin = nullptr, *dtFindEnd = nullptr;
    QCheckBox *chkFindOver = nullptr, *chkFindUse = nullptr;
    QPushButton *btnFind = nullptr;
    QLineEdit *edtNumber = nullptr, *edtTitle = nullptr, *edtMoney = nullptr, *edtRemark = nullptr;
    QDateEdit *dtBegin = nullptr, *dtEnd = nullptr;
    QCheckBox *chkUse = nullptr, *chkOver = nullptr;
    QLabel *lblUseDate = nullptr;
    // 现金券发放登记
    QLineEdit *edtPrefix = nullptr;
    zq::widgets::DataGrid *grdAvailable = nullptr, *grdChosen = nullptr;
    QLabel *lblAvailableSum = nullptr, *lblChosenSum = nullptr;
    QPushButton *btnAddChosen = nullptr, *btnRemoveChosen = nullptr, *btnDistribute = nullptr;
    // bottom bar
    QPushButton *cbtAdd = nullptr, *cbtSave = nullptr, *cbtCancel = nullptr, *cbtDelete = nullptr,
                *cbtSeries = nullptr, *cbtPrint = nullptr, *cbtExport = nullptr, *cbtClose = nullptr;
    QRadioButton *rbAll = nullptr, *rbFH = nullptr, *rbNotFH = nullptr;

    const QList<zq::members::CouponRecord> &coupons() const { return m_rows; }
    QStandardItemModel *list() const { return m_model; }
    QStandardItemModel *availableList() const { return m_available; }
    QStandardItemModel *chosenList() const { return m_chosen; }

public slots:
    void addClick();
    void saveClick();
    void cancelClick();
    void deleteClick();
    void seriesClick();
    void findClick();
    void addChosenClick();
    void removeChosenClick();
    void distributeClick();
    void previewClick();
    void printClick();
    void exportClick(int kind);
    void reload();

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    int currentIndex() const;
    void fillList(int select = -1);
    void fillRow(int listRow, const zq::members::CouponRecord &c);
    void showCurrent();
    void postEditor();
    void reloadDistribution();
    void fillDistribution();
    zq::Db &m_db;
    QStandardItemModel *m_model = nullptr, *m_available = nullptr, *m_chosen = nullptr;
    QList<zq::members::CouponRecord> m_rows;
    QList<int> m_view;
    QList<qint64> m_deleted;
    QList<zq::members::CouponRecord> m_availableRows; // not distributed, not void
    // These lists hold records by value, so changing a coupon in m_rows does not reach its copy
    // here.
    QList<zq::members::CouponRecord> m_chosenRows;
    QList<zq::members::CouponRecord> m_availableShown;
    bool m_showing = false;
};
