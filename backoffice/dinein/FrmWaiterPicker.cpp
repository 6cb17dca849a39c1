/*
 * Lists active employees and lets the user pick one. The rows are read once per showing into
 * m_rows, and every filter control goes through setFilter(), which redraws the grid from those
 * rows without another read. Each grid cell remembers the index of its row in m_rows, and
 * current() uses it to return the full record. The caller checks Accepted and then asks for
 * current().
 */
#include "FrmWaiterPicker.h"

#include "DataGrid.h"
#include "Messenger.h"
#include "PickerButtons.h"
#include "Pickers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace zq;

namespace {
// The names serve both as keys into the employee rows and as grid field names, so their spelling
// must match the data. Both arrays run in parallel, and their length must agree with the 5 used
// for the model's columns.
const char *const kFields[] = {"E_ID", "E_Name", "isManger", "isServer", "DepName"};
const char *const kTitles[] = {"编号", "员工名称", "经理", "服务员", "部门"};
} // namespace

TFrmBaseSelServerMan::TFrmBaseSelServerMan(Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseSelServerMan"));
    setWindowTitle(QStringLiteral("选择员工"));
    resize(620, 420);
    auto *root = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *deps = new QGroupBox(QStringLiteral("过滤（按部门）"), this);
    auto *dl = new QVBoxLayout(deps);
    lstDep = new QListWidget(deps);
    lstDep->setObjectName(QStringLiteral("lstDep"));
    dl->addWidget(lstDep);
    left->addWidget(deps, 1);
    rbAll = new QRadioButton(QStringLiteral("全部"), this);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbAll->setChecked(true);
    rbManager = new QRadioButton(QStringLiteral("经理"), this);
    rbManager->setObjectName(QStringLiteral("rbManager"));
    rbServer = new QRadioButton(QStringLiteral("服务员"), this);
    rbServer->setObjectName(QStringLiteral("rbServer"));
    for (QRadioButton *b : {rbAll, rbManager, rbServer})
        left->addWidget(b);
    root->addLayout(left);

    auto *right = new QVBoxLayout;
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("编号"), this));
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    filters->addWidget(edtCode);
    filters->addWidget(new QLabel(QStringLiteral("员工名称"), this));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    filters->addWidget(edtName);
    right->addLayout(filters);
    DBGrid1 = new zq::widgets::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Model = new QStandardItemModel(0, 5, this);
    DBGrid1->setModel(Model);
    for (int c = 0; c < 5; ++c) {
        DBGrid1->setFieldName(c, QLatin1String(kFields[c]));
        DBGrid1->setColumnTitle(c, QString::fromUtf8(kTitles[c]));
    }
    DBGrid1->installEventFilter(this);
    right->addWidget(DBGrid1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    zq::dinein::addPickerButtons(this, buttons, btnOk, btnClose, btnHelp, [this] { confirm(); });
    right->addLayout(buttons);
    root->addLayout(right, 1);

    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { confirm(); });
    connect(lstDep, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *i) { setFilter(QStringLiteral("DepName"), i->text()); });
    // clicked fires even when the button is already checked, so pressing this one again lifts a
    // department, code or name filter set in the meantime.
    connect(rbAll, &QRadioButton::clicked, this, [this] { setFilter(QString(), {}); });
    connect(rbManager, &QRadioButton::clicked, this, [this] { setFilter(QStringLiteral("isManger"), 1); });
    connect(rbServer, &QRadioButton::clicked, this, [this] { setFilter(QStringLiteral("isServer"), 1); });
    // An emptied box passes an empty field name, which shows all rows again instead of searching
    // for an empty code.
    connect(edtCode, &QLineEdit::textChanged, this, [this](const QString &t) {
        setFilter(t.isEmpty() ? QString() : QStringLiteral("E_ID"), t);
    });
    connect(edtName, &QLineEdit::textChanged, this, [this](const QString &t) {
        setFilter(t.isEmpty() ? QString() : QStringLiteral("E_Name"), t);
    });
}

void TFrmBaseSelServerMan::FormShow()
{
    TFrmBase::FormShow();
    Accepted = false;
    QString error;
    // On failure the message is shown and m_rows is emptied, so employees from an earlier showing
    // can't be picked.
    if (const auto rows = zq::dinein::EmployeePicks::activeEmployees(m_db, &error)) {
        m_rows = *rows;
    } else {
        m_rows.clear();
        zq::core::Messenger::current().error(error);
    }
    lstDep->clear();
    lstDep->addItems(zq::dinein::EmployeePicks::departmentNames(m_db));
    // An empty field name switches filtering off. m_value may keep its old content, since fill()
    // doesn't look at it then.
    m_field.clear();
    fill();
}

// Replaces the previous filter rather than adding to it: choosing a department after typing a code
// lists the whole department.
void TFrmBaseSelServerMan::setFilter(const QString &field, const QVariant &value)
{
    m_field = field;
    m_value = value;
    fill();
}

// Redraws the grid from m_rows, keeping the rows whose m_field equals m_value.
void TFrmBaseSelServerMan::fill()
{
    Model->removeRows(0, Model->rowCount());
    for (int i = 0; i < m_rows.size(); ++i) {
        const QVariantMap &r = m_rows.at(i);
        if (!m_field.isEmpty()) {
            const QVariant v = r.value(m_field);
            // The role filters pass the int 1, so flags are compared as numbers and a stored true
            // or "1" matches too. Other filters compare whole strings, case included: typing "1"
            // finds code "1" but not "12".
            const bool match = m_value.typeId() == QMetaType::Int ? v.toInt() == m_value.toInt()
                                                                  : v.toString() == m_value.toString();
            if (!match)
                continue;
        }
        QList<QStandardItem *> items;
        for (const char *f : kFields) {
            auto *it = new QStandardItem(r.value(QLatin1String(f)).toString());
            // The grid row differs from the index in m_rows once a filter is on. If only rows 0
            // and 2 match, grid row 1 carries 2.
            it->setData(i, Qt::UserRole + 1);
            items << it;
        }
        Model->appendRow(items);
    }
    // Makes the first match current, so that Enter or the OK button has an employee to return
    // without a click.
    if (Model->rowCount() > 0)
        DBGrid1->setCurrentIndex(Model->index(0, 0));
}

QVariantMap TFrmBaseSelServerMan::current() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    if (!i.isValid())
        return {};
    // Column 0 is enough, as all cells of a row carry the same index. The range test below guards
    // the lookup in m_rows.
    const int row = Model->item(i.row(), 0)->data(Qt::UserRole + 1).toInt();
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : QVariantMap();
}

// Accepts even when the grid is empty. current() then returns an empty map, so a caller has to
// check for that as well as for Accepted.
void TFrmBaseSelServerMan::confirm()
{
    Accepted = true;
    accept();
}

bool TFrmBaseSelServerMan::eventFilter(QObject *o, QEvent *e)
{
    if (o == DBGrid1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Handled before the grid gets the key, so Enter confirms the current row instead of
        // acting inside the table.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            confirm();
            return true;
        }
    }
    return TFrmBase::eventFilter(o, e);
}

#include "moc_FrmWaiterPicker.cpp"
