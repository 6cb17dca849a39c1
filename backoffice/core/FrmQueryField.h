#pragma once
#include "FrmBase.h"

#include <QList>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace zq {
class Db;
}
namespace zq::core {
struct QueryFieldEdit;
}

// "查询字段": edits the find-panel rows (RepQuery) and the lookup definition
// (RepQuery1) of one query id. Changes are kept until "保存". Administrators only.
class TFrmQueryField : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmQueryField(zq::Db &db, QWidget *parent = nullptr);

    QString QueryId;         // set before the dialog shows

    QLineEdit *edtID;        // the id (read-only)
    QLineEdit *edtTableName; // 查询表
    QLineEdit *edtCaption;   // 标题
    QLineEdit *edtKeyField;  // 主键
    QTableWidget *Grid;      // RepQuery rows of the id
    QToolButton *navFirst, *navPrior, *navNext, *navLast, *navInsert, *navDelete;
    QPushButton *btnSave;    // 保存
    QPushButton *btnClose;   // 关闭

    // Grid columns, in order.
    static const QStringList &gridFields();

    // Whether the logged-in operator is an administrator; the program installs it.
    static std::function<bool()> isAdminProvider;
    // Runs the dialog for id when the operator is an administrator, else shows
    // message "1113". True when it ran.
    static bool run(zq::Db &db, const QString &queryId, QWidget *parent = nullptr);

    // Applies the pending changes; false (and a message) on a refusal or error.
    bool save();

public slots:
    void btnSaveClick();
    void appendRow();
    void deleteRow();

protected:
    void FormShow() override;

private:
    void loadRows();
    void addGridRow(const zq::core::QueryFieldEdit &values);

    zq::Db &m_db;
    QList<qint64> m_deleted;
    bool m_loading = false;
    bool m_opened = false;
};
