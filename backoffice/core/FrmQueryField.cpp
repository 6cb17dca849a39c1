#include "FrmQueryField.h"

#include "DataRoutines.h"
#include "Db.h"
#include "Messages.h"
#include "Messenger.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::core;

namespace {
constexpr int kIdRole = Qt::UserRole;        // Aut_ID of the row (invalid for a new row)
constexpr int kDirtyRole = Qt::UserRole + 1; // the row was changed
} // namespace

std::function<bool()> TFrmQueryField::isAdminProvider;

const QStringList &TFrmQueryField::gridFields()
{
    static const QStringList f{QStringLiteral("ID"),         QStringLiteral("Field"),     QStringLiteral("ControlType"),
                               QStringLiteral("LName"),      QStringLiteral("Hint"),      QStringLiteral("fTableName"),
                               QStringLiteral("fKeyField"),  QStringLiteral("fListField"), QStringLiteral("isShow"),
                               QStringLiteral("iWidth")};
    return f;
}

TFrmQueryField::TFrmQueryField(Db &db, QWidget *parent)
    : TFrmBase(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("FrmQueryField"));
    setWindowTitle(QStringLiteral("查询字段"));
    resize(900, 500);
    auto *lay = new QVBoxLayout(this);

    auto *top = new QFormLayout;
    auto edit = [&](QLineEdit *&e, const char *name, const QString &caption) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        top->addRow(caption, e);
    };
    edit(edtID, "edtID", QStringLiteral("ID"));
    edtID->setReadOnly(true);
    edit(edtTableName, "edtTableName", QStringLiteral("查询表"));
    edit(edtCaption, "edtCaption", QStringLiteral("标题"));
    edit(edtKeyField, "edtKeyField", QStringLiteral("主键"));
    lay->addLayout(top);

    Grid = new QTableWidget(0, gridFields().size(), this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("字段"), QStringLiteral("控件"),
                                     QStringLiteral("标题"), QStringLiteral("条件和备注"), QStringLiteral("外键表"),
                                     QStringLiteral("主键"), QStringLiteral("显示键"), QStringLiteral("显示"),
                                     QStringLiteral("宽度")});
    connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (m_loading)
            return;
        if (QTableWidgetItem *first = Grid->item(it->row(), 0))
            first->setData(kDirtyRole, true);
    });
    lay->addWidget(Grid, 1);

    auto *bar = new QHBoxLayout;
    auto nav = [&](QToolButton *&b, const char *name, const QString &text) {
        b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        bar->addWidget(b);
    };
    nav(navFirst, "navFirst", QStringLiteral("|<"));
    nav(navPrior, "navPrior", QStringLiteral("<"));
    nav(navNext, "navNext", QStringLiteral(">"));
    nav(navLast, "navLast", QStringLiteral(">|"));
    nav(navInsert, "navInsert", QStringLiteral("+"));
    nav(navDelete, "navDelete", QStringLiteral("-"));
    auto go = [this](int delta, bool absolute) {
        const int n = Grid->rowCount();
        if (n == 0)
            return;
        int row = absolute ? (delta < 0 ? 0 : n - 1) : Grid->currentRow() + delta;
        Grid->setCurrentCell(std::clamp(row, 0, n - 1), std::max(Grid->currentColumn(), 0));
    };
    connect(navFirst, &QToolButton::clicked, this, [go] { go(-1, true); });
    connect(navPrior, &QToolButton::clicked, this, [go] { go(-1, false); });
    connect(navNext, &QToolButton::clicked, this, [go] { go(1, false); });
    connect(navLast, &QToolButton::clicked, this, [go] { go(1, true); });
    connect(navInsert, &QToolButton::clicked, this, &TFrmQueryField::appendRow);
    connect(navDelete, &QToolButton::clicked, this, &TFrmQueryField::deleteRow);
    bar->addStretch();
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    bar->addWidget(btnSave);
    bar->addWidget(btnClose);
    lay->addLayout(bar);
    connect(btnSave, &QPushButton::clicked, this, &TFrmQueryField::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmQueryField::addGridRow(qint64 autId, const QVariantList &values)
{
    const int row = Grid->rowCount();
    Grid->insertRow(row);
    for (int c = 0; c < gridFields().size(); ++c) {
        auto *it = new QTableWidgetItem(values.value(c).toString());
        if (c == 0) {
            if (autId > 0)
                it->setData(kIdRole, autId);
            it->setData(kDirtyRole, autId <= 0);
        }
        Grid->setItem(row, c, it);
    }
}

void TFrmQueryField::loadRows()
{
    m_loading = true;
    Grid->setRowCount(0);
    m_deleted.clear();
    QSqlQuery q;
    if (m_db.exec(QStringLiteral("SELECT Aut_ID, %1 FROM RepQuery WHERE ID = ? ORDER BY Aut_ID")
                      .arg(gridFields().join(QStringLiteral(", "))),
                  {QueryId}, &q)) {
        while (q.next()) {
            QVariantList values;
            for (int c = 0; c < gridFields().size(); ++c)
                values << q.value(c + 1);
            addGridRow(q.value(0).toLongLong(), values);
        }
    } else {
        Messenger::current().error(m_db.lastError());
    }
    m_loading = false;
}

void TFrmQueryField::FormShow()
{
    TFrmBase::FormShow();
    if (m_opened || QueryId.isEmpty())
        return;
    m_opened = true;
    edtID->setText(QueryId);

    QSqlQuery q;
    if (!m_db.exec(QStringLiteral("SELECT TableName, Caption, KeyField FROM RepQuery1 WHERE ID = ?"), {QueryId}, &q)) {
        Messenger::current().error(m_db.lastError());
        return;
    }
    if (q.next()) {
        edtTableName->setText(q.value(0).toString());
        edtCaption->setText(q.value(1).toString());
        edtKeyField->setText(q.value(2).toString());
    } else {
        m_db.exec(QStringLiteral("INSERT INTO RepQuery1 (ID, TableName) VALUES (?, ?)"), {QueryId, QueryId});
        edtTableName->setText(QueryId);
    }

    loadRows();
    const QString table = edtTableName->text().trimmed();
    if (Grid->rowCount() == 0 && !table.isEmpty()) {
        // First use: one row per field of the table, to be completed by hand.
        if (!DataRoutines::tableOk(m_db, table)) {
            Messenger::current().info(QStringLiteral("查询表不存在！"));
            return;
        }
        Transaction tx(m_db);
        bool ok = tx.isActive();
        for (const QString &field : m_db.columns(table)) {
            if (!ok)
                break;
            ok = m_db.exec(QStringLiteral("INSERT INTO RepQuery (ID, Field) VALUES (?, ?)"), {QueryId, field});
        }
        if (!ok || !tx.commit()) {
            Messenger::current().error(m_db.lastError());
            return;
        }
        loadRows();
    }
}

void TFrmQueryField::appendRow()
{
    m_loading = true;
    addGridRow(0, {QueryId, QString(), 0, QString(), QString(), QString(), QString(), QString(), 1, 100});
    m_loading = false;
    Grid->setCurrentCell(Grid->rowCount() - 1, 1);
}

void TFrmQueryField::deleteRow()
{
    const int row = Grid->currentRow();
    if (row < 0)
        return;
    const QVariant id = Grid->item(row, 0)->data(kIdRole);
    if (id.isValid())
        m_deleted << id.toLongLong();
    Grid->removeRow(row);
}

bool TFrmQueryField::save()
{
    Messenger &m = Messenger::current();
    const QString table = edtTableName->text().trimmed();
    if (!table.isEmpty() && !DataRoutines::tableOk(m_db, table)) {
        m.info(QStringLiteral("查询表不存在！"));
        return false;
    }
    auto toInt = [](const QTableWidgetItem *it, int def) {
        bool ok = false;
        const int v = it ? it->text().trimmed().toInt(&ok) : 0;
        return ok ? v : def;
    };
    Transaction tx(m_db);
    bool ok = tx.isActive()
        && m_db.exec(QStringLiteral("UPDATE RepQuery1 SET TableName = ?, Caption = ?, KeyField = ? WHERE ID = ?"),
                     {table, edtCaption->text(), edtKeyField->text().trimmed(), QueryId});
    for (qint64 id : std::as_const(m_deleted))
        ok = ok && m_db.exec(QStringLiteral("DELETE FROM RepQuery WHERE Aut_ID = ?"), {id});
    const QStringList &fields = gridFields();
    for (int row = 0; ok && row < Grid->rowCount(); ++row) {
        QTableWidgetItem *first = Grid->item(row, 0);
        if (!first->data(kDirtyRole).toBool())
            continue;
        QVariantList values;
        for (int c = 0; c < fields.size(); ++c) {
            const QTableWidgetItem *it = Grid->item(row, c);
            const QString &f = fields.at(c);
            if (f == QLatin1String("ControlType"))
                values << toInt(it, 0);
            else if (f == QLatin1String("isShow"))
                values << (toInt(it, 1) != 0 ? 1 : 0);
            else if (f == QLatin1String("iWidth"))
                values << toInt(it, 100);
            else
                values << (it ? it->text() : QString());
        }
        if (values.at(0).toString().isEmpty())
            values[0] = QueryId;
        const QVariant id = first->data(kIdRole);
        if (id.isValid()) {
            QStringList sets;
            for (const QString &f : fields)
                sets << f + QStringLiteral(" = ?");
            ok = m_db.exec(QStringLiteral("UPDATE RepQuery SET %1 WHERE Aut_ID = ?").arg(sets.join(QStringLiteral(", "))),
                           values + QVariantList{id});
        } else {
            QStringList marks;
            for (int i = 0; i < fields.size(); ++i)
                marks << QStringLiteral("?");
            ok = m_db.exec(QStringLiteral("INSERT INTO RepQuery (%1) VALUES (%2)")
                               .arg(fields.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                           values);
        }
    }
    if (!ok || !tx.commit()) {
        m.error(QStringLiteral("保存数据出错！\n") + m_db.lastError());
        return false;
    }
    loadRows();
    m.info(QStringLiteral("保存成功"));
    return true;
}

void TFrmQueryField::btnSaveClick()
{
    save();
}

bool TFrmQueryField::run(Db &db, const QString &queryId, QWidget *parent)
{
    if (!isAdminProvider || !isAdminProvider()) {
        Messenger::current().info(Messages::getLanguageText(QStringLiteral("china"), QStringLiteral("1113")));
        return false;
    }
    TFrmQueryField f(db, parent);
    f.QueryId = queryId;
    f.exec();
    return true;
}

#include "moc_FrmQueryField.cpp"
