#include "FrmBaseTypeContent.h"

#include "CategoryTree.h"
#include "CategoryTreeView.h"
#include "DataRoutines.h"
#include "Db.h"
#include "Messenger.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::core;

namespace {
constexpr int kIdRole = Qt::UserRole;
constexpr int kDirtyRole = Qt::UserRole + 1;

bool isNumericType(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}
} // namespace

TFrmBaseTypeContent::TFrmBaseTypeContent(Db &db, QWidget *parent)
    : TFrmBase(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseTypeContent"));
    setWindowTitle(QStringLiteral("内容编辑"));
    resize(560, 360);
    auto *lay = new QVBoxLayout(this);
    lblHint = new QLabel(QStringLiteral("编号规则： 例如：01 为上级，0101为01的下级，02为01的同级，如此类推！"), this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lay->addWidget(lblHint);
    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (m_loading)
            return;
        if (QTableWidgetItem *first = Grid->item(it->row(), 0))
            first->setData(kDirtyRole, true);
    });
    Grid->installEventFilter(this);
    lay->addWidget(Grid, 1);

    auto *bar = new QHBoxLayout;
    RB = new QCheckBox(QStringLiteral("连续新增"), this);
    RB->setObjectName(QStringLiteral("RB"));
    bar->addWidget(RB);
    bar->addStretch();
    bsSkinButton1 = new QPushButton(QStringLiteral("保存(F4)"), this);
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    bsSkinButton1->setAutoDefault(false);
    bsSkinButton2 = new QPushButton(QStringLiteral("关闭"), this);
    bsSkinButton2->setObjectName(QStringLiteral("bsSkinButton2"));
    bsSkinButton2->setAutoDefault(false);
    bar->addWidget(bsSkinButton1);
    bar->addWidget(bsSkinButton2);
    lay->addLayout(bar);
    connect(bsSkinButton1, &QPushButton::clicked, this, &TFrmBaseTypeContent::bsSkinButton1Click);
    connect(bsSkinButton2, &QPushButton::clicked, this, &TFrmBaseTypeContent::bsSkinButton2Click);
    auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, &TFrmBaseTypeContent::bsSkinButton1Click);
}

QString TFrmBaseTypeContent::checkRow(const QString &code, const QString &name, const QString &codeCaption,
                                      const QString &nameCaption)
{
    if (code.trimmed().isEmpty())
        return codeCaption + QStringLiteral(" 内容不能为空!");
    if (code.size() % 2 != 0)
        return QStringLiteral("编号长度应该是2，4，6，8 偶数位！");
    if (name.trimmed().isEmpty())
        return nameCaption + QStringLiteral(" 内容不能为空!");
    return QString();
}

bool TFrmBaseTypeContent::loadColumns()
{
    Fields.clear();
    Captions.clear();
    m_numeric.clear();
    if (!DataRoutines::columnOk(m_db, CategoryTable, QStringLiteral("Aut_ID"))
        || !DataRoutines::columnOk(m_db, CategoryTable, QStringLiteral("ID")))
        return false;
    auto count = m_db.scalar(QStringLiteral("SELECT count(*) FROM dit_Base WHERE TableName = ?"), {CategoryTable});
    if (!count)
        return false;
    if (count->toInt() == 0) {
        // First use of the table: one row per column; the identity stays hidden.
        const QStringList cols = m_db.columns(CategoryTable);
        Transaction tx(m_db);
        bool ok = tx.isActive();
        for (int i = 0; ok && i < cols.size(); ++i) {
            const bool identity = cols.at(i).compare(QLatin1String("Aut_ID"), Qt::CaseInsensitive) == 0;
            ok = m_db.exec(QStringLiteral("INSERT INTO dit_Base (TableName, Fileld, Caption, isShow, isOrder) VALUES (?, ?, ?, ?, ?)"),
                           {CategoryTable, cols.at(i), cols.at(i), identity ? 0 : 1, i});
        }
        if (!ok || !tx.commit())
            return false;
    }
    // Numeric columns take 0 when left empty. SQLite's driver reports declared
    // types such as SMALLINT or NUMERIC as text, so ask the table itself there.
    QHash<QString, bool> numeric;
    if (m_db.engine() == Engine::SQLite) {
        QSqlQuery info;
        if (m_db.exec(QStringLiteral("PRAGMA table_info(%1)").arg(CategoryTable), {}, &info))
            while (info.next()) {
                const QString type = info.value(2).toString().toUpper();
                numeric.insert(info.value(1).toString().toLower(),
                               type.contains(QLatin1String("INT")) || type.contains(QLatin1String("NUM"))
                                   || type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("DOUB"))
                                   || type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DEC")));
            }
    } else {
        const QSqlRecord rec = m_db.database().record(CategoryTable.toLower());
        for (int i = 0; i < rec.count(); ++i)
            numeric.insert(rec.fieldName(i).toLower(), isNumericType(rec.field(i).metaType()));
    }
    QSqlQuery q;
    if (!m_db.exec(QStringLiteral("SELECT Fileld, Caption FROM dit_Base WHERE TableName = ? AND isShow = 1 ORDER BY isOrder, Aut_ID"),
                   {CategoryTable}, &q))
        return false;
    // Read every row first: a forward-only PostgreSQL result is dropped by the next statement.
    QList<std::pair<QString, QString>> shown;
    while (q.next())
        shown.append({q.value(0).toString(), q.value(1).toString()});
    for (const auto &[f, cap] : std::as_const(shown)) {
        if (!DataRoutines::columnOk(m_db, CategoryTable, f) || f.compare(QLatin1String("Aut_ID"), Qt::CaseInsensitive) == 0)
            continue;
        Fields << f;
        Captions << (cap.isEmpty() ? f : cap);
        m_numeric << numeric.value(f.toLower(), false);
    }
    return Fields.size() >= 2;
}

void TFrmBaseTypeContent::loadRows()
{
    m_loading = true;
    Grid->clear();
    Grid->setColumnCount(Fields.size());
    Grid->setHorizontalHeaderLabels(Captions);
    Grid->setRowCount(0);
    QString sql = QStringLiteral("SELECT Aut_ID, %1 FROM %2").arg(Fields.join(QStringLiteral(", ")), CategoryTable);
    QVariantList params;
    if (!NodeCode.isEmpty()) {
        sql += QStringLiteral(" WHERE ID = ?");
        params << NodeCode;
    }
    sql += QStringLiteral(" ORDER BY ID, Aut_ID");
    QSqlQuery q;
    if (m_db.exec(sql, params, &q)) {
        while (q.next()) {
            const int row = Grid->rowCount();
            Grid->insertRow(row);
            for (int c = 0; c < Fields.size(); ++c) {
                auto *it = new QTableWidgetItem(q.value(c + 1).toString());
                if (c == 0) {
                    it->setData(kIdRole, q.value(0).toLongLong());
                    it->setData(kDirtyRole, false);
                }
                Grid->setItem(row, c, it);
            }
        }
    } else {
        Messenger::current().error(m_db.lastError());
    }
    m_loading = false;
}

void TFrmBaseTypeContent::appendRow()
{
    m_loading = true;
    const int row = Grid->rowCount();
    Grid->insertRow(row);
    for (int c = 0; c < Fields.size(); ++c) {
        auto *it = new QTableWidgetItem(m_numeric.value(c) ? QStringLiteral("0") : QString());
        if (c == 0)
            it->setData(kDirtyRole, true);
        Grid->setItem(row, c, it);
    }
    m_loading = false;
    Grid->setCurrentCell(row, 0);
}

void TFrmBaseTypeContent::FormShow()
{
    TFrmBase::FormShow();
    if (m_opened)
        return;
    m_opened = true;
    if (!loadColumns()) {
        Messenger::current().error(QStringLiteral("内容表无效：%1").arg(CategoryTable));
        return;
    }
    loadRows();
    if (IsNewNode)
        appendRow();
}

bool TFrmBaseTypeContent::save()
{
    Messenger &m = Messenger::current();
    if (Fields.size() < 2)
        return false;
    auto text = [this](int row, int col) {
        const QTableWidgetItem *it = Grid->item(row, col);
        return it ? it->text().trimmed() : QString();
    };
    QList<int> dirty;
    for (int row = 0; row < Grid->rowCount(); ++row) {
        if (!Grid->item(row, 0)->data(kDirtyRole).toBool())
            continue;
        const QString msg = checkRow(text(row, 0), text(row, 1), Captions.at(0), Captions.at(1));
        if (!msg.isEmpty()) {
            Grid->setCurrentCell(row, 0);
            m.info(msg);
            return false;
        }
        dirty << row;
    }

    Transaction tx(m_db);
    bool ok = tx.isActive();
    for (int i = 0; ok && i < dirty.size(); ++i) {
        const int row = dirty.at(i);
        const QVariant id = Grid->item(row, 0)->data(kIdRole);
        // A code names one category: the tree, the filters and the delete all rely on it.
        const auto taken = m_db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ? AND Aut_ID <> ?")
                                           .arg(CategoryTable, Fields.at(0)),
                                       {text(row, 0), id.isValid() ? id.toLongLong() : qint64(-1)});
        if (!taken) {
            ok = false;
            break;
        }
        if (taken->toInt() > 0) {
            Grid->setCurrentCell(row, 0);
            m.info(QStringLiteral("编号已存在！"));
            return false;
        }
        QVariantList values;
        for (int c = 0; c < Fields.size(); ++c) {
            const QString v = text(row, c);
            if (v.isEmpty())
                values << (m_numeric.at(c) ? QVariant(0) : QVariant(QString("")));
            else
                values << v;
        }
        if (id.isValid()) {
            QStringList sets;
            for (const QString &f : std::as_const(Fields))
                sets << f + QStringLiteral(" = ?");
            ok = m_db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE Aut_ID = ?").arg(CategoryTable, sets.join(QStringLiteral(", "))),
                           values + QVariantList{id});
        } else {
            QStringList marks;
            for (int c = 0; c < Fields.size(); ++c)
                marks << QStringLiteral("?");
            ok = m_db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(CategoryTable, Fields.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                           values);
        }
    }
    if (!ok || !tx.commit()) {
        m.error(QStringLiteral("保存数据出错！") + QLatin1Char('\n') + m_db.lastError());
        return false;
    }

    if (CategoryTree) {
        zq::core::CategoryTreeView::refill(m_db, CategoryTree, Fields.at(0), Fields.at(1));
        CategoryTree->expandAll();
    }
    loadRows();
    return true;
}

void TFrmBaseTypeContent::bsSkinButton1Click()
{
    if (!save())
        return;
    if (RB->isChecked())
        appendRow();
    else
        accept();
}

bool TFrmBaseTypeContent::eventFilter(QObject *o, QEvent *e)
{
    // Enter in the grid moves to the next cell, as Tab does.
    if (o == Grid && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)) {
            const int cols = Grid->columnCount();
            const int row = Grid->currentRow(), col = Grid->currentColumn();
            if (cols > 0 && row >= 0) {
                const int next = row * cols + col + 1;
                if (next < Grid->rowCount() * cols)
                    Grid->setCurrentCell(next / cols, next % cols);
            }
            return true;
        }
    }
    return TFrmBase::eventFilter(o, e);
}

void TFrmBaseTypeContent::bsSkinButton2Click()
{
    reject();
}

void TFrmBaseTypeContent::open(Db &db, QTreeWidget *tree, const QString &table, const QString &code, bool isNew,
                               QWidget *parent)
{
    TFrmBaseTypeContent f(db, parent);
    f.CategoryTree = tree;
    f.CategoryTable = table;
    f.NodeCode = code;
    f.IsNewNode = isNew;
    f.exec();
}

#include "moc_FrmBaseTypeContent.cpp"
