#pragma once
#include "ClientFile.h"
#include "FrmBase.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QWidget;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

// "客户档案": members, regular guests and groups, one page each. Edits stay
// pending until "保存(F4)"; deleting a client and binding a card write at once,
// and only their own change.
class TFrmBaseClient : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseClient(zq::Db &db, QWidget *parent = nullptr);

    static constexpr int ModuleTag = 6101;
    enum Page { PageMember = 0, PageGuest = 1, PageGroup = 2 };

    // Set by the opener.
    zq::Db *LayoutDb = nullptr;   // grid layouts (the station file)
    bool IsAdmin = false;
    qint64 DefaultPlan = 0;       // the options' discount plan of new clients

    // Wired by the program; tests replace them.
    static std::function<QString(QWidget *, bool requireKnown, bool localOnly, bool askPassword)> swipeMemberCard;
    static std::function<bool()> readerPresent;
    static std::function<void(QWidget *parent, int tag, int rightsMask)> openPrintDesigner;
    static std::function<bool(QWidget *parent, int tag)> printWithDefaultTemplate;
    static std::function<bool(QWidget *parent, int kind, QWidget *grid)> exportGrid;
    // The stored-value dialogs, given the client's Aut_ID and this window's mask.
    static std::function<void(QWidget *parent, qint64 clientId, int rightsMask)> openRecharge;
    static std::function<void(QWidget *parent, qint64 clientId, int rightsMask)> openEnquiry;
    // Picks a picture file for the photograph (empty: none).
    static std::function<QString(QWidget *parent)> choosePhotoFile;
    // Runs the employee picker; the chosen employee's Aut_ID, 0 when none.
    static std::function<qint64(QWidget *parent, zq::Db &db)> pickEmployee;
    // Runs the card-writing dialog for a client code; true when a card was bound.
    static std::function<bool(QWidget *parent, zq::Db &db, const QString &code)> writeCard;

    QTabWidget *PageControl1;
    QPushButton *btnAdd, *btnSave, *btnCancel, *btnDelete, *btnColumns, *btnHelp, *btnClose, *btnPrint, *btnExport;
    QPushButton *btnAll, *btnUse, *btnStop, *btnLost;
    QMenu *mnuPrint, *mnuExport;
    QStandardItemModel *Clients;            // the one client list, shown by the page in view
    zq::widgets::DataGrid *grids[3];        // HYList, CKList, TDList
    QLineEdit *search[3][5];
    QPushButton *btnQuery[3];
    // The detail fields of each page by column name.
    QHash<QString, QWidget *> fields[3];
    QPushButton *btnEmployee[3];
    QLabel *imgPhoto;                       // 照片(右键导入相片)
    QPushButton *btnReadCard, *btnRecharge, *btnBind, *btnFind, *btnAgreement;
    zq::widgets::DataGrid *gridPersons;
    QStandardItemModel *Persons;
    QPushButton *btnPAdd, *btnPCancel, *btnPDelete, *btnPSave;

    // The rows as the window holds them (pending edits included).
    struct Row {
        QVariantMap v;
        QSet<QString> dirty;
        bool isNew = false;
    };
    const QList<Row> &rows() const { return m_rows; }
    // Rows shown (indices into rows()) in list order.
    const QList<int> &shown() const { return m_shown; }
    int currentRow() const;                  // index into rows(), -1 when none
    bool selectClient(qint64 id);
    QWidget *field(const QString &column) const;   // a field of the page in view
    void setField(const QString &column, const QVariant &value);   // as if typed
    bool hasPending() const;
    QByteArray shownPhoto() const { return m_photo; }

    void Add();
    void Save();
    void Cancel();
    void Delete();
    void Query();
    void FilterUseState(const QString &state);   // empty: all
    void ReadCard();
    void BindCard();
    void Recharge();
    void Enquiry();
    void PickEmployee();
    void ImportPhoto();
    void ShowAgreement();
    void Columns();
    void PrintDesign();
    void PrintNow();
    void Export(int kind);
    void AddPerson();
    void SavePersons();
    void CancelPersons();
    void DeletePerson();
    void LoadPage(qint64 keepId = 0);

protected:
    void FormShow() override;
    void done(int r) override;
    bool event(QEvent *e) override;

private:
    zq::members::ClientKind kind() const;
    QString layoutKey(int page) const;
    void buildPage(int page);
    void fillList();
    void fillRow(int listRow);
    void showCurrent();
    void fieldEdited(const QString &column, const QVariant &value);
    void loadPersons();
    bool may(int right);
    bool currentHasPending() const;

    zq::Db &m_db;
    QList<Row> m_rows;
    QList<int> m_shown;
    QStringList m_searchTexts;
    QString m_useState;
    QList<QString> m_gridColumns;
    QHash<QString, QList<zq::members::ClientFile::Lookup>> m_lookups;
    QByteArray m_photo;
    QList<QVariantMap> m_agreements;
    QList<QVariantMap> m_persons;
    QSet<int> m_personsDirty;
    QList<qint64> m_personsDeleted;
    qint64 m_personsOf = 0;
    bool m_filling = false;
    bool m_layoutApplied = false;
};

namespace zq::members {
// Registers module 6101 and the batch card maker 6107.
void registerClientWindows();
} // namespace zq::members
