#include "QueryPanel.h"

#include "DataRoutines.h"
#include "Db.h"
#include "Money.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>

namespace zq::core {

namespace {
const char *const kTables = "zqQueryTables";
const char *const kHint = "queryHint";
} // namespace

QueryDateEdit::QueryDateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    // The minimum stands for "no date"; it shows as the empty mask.
    setMinimumDate(QDate(1900, 1, 1));
    setSpecialValueText(QStringLiteral("    -  -  "));
    setDate(minimumDate());
}

QueryNumberEdit::QueryNumberEdit(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setDecimals(2);
    setRange(-1e12, 1e12);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setValue(0);
}

QueryLookupBox::QueryLookupBox(QWidget *parent)
    : QComboBox(parent)
{
}

QString QueryPanel::fragmentOfHint(const QString &hint)
{
    const int mark = hint.indexOf(QChar(0x3010));   // 【
    return mark < 0 ? QString() : hint.left(mark);
}

std::optional<QueryPanel::Fragment> QueryPanel::parseFragment(const QString &fragment)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(?:([A-Za-z_][A-Za-z0-9_]*)\\.)?([A-Za-z_][A-Za-z0-9_]*)"
        "(?:\\s*(<>|!=|<=|>=|=|<|>)|\\s+([Ll][Ii][Kk][Ee]))"
        "\\s*(')?\\s*$"));
    const QRegularExpressionMatch m = re.match(fragment);
    if (!m.hasMatch())
        return std::nullopt;
    Fragment f;
    f.qualifier = m.captured(1);
    f.column = m.captured(2);
    f.op = m.captured(4).isEmpty() ? m.captured(3) : QStringLiteral("like");
    if (f.op == QLatin1String("!="))
        f.op = QStringLiteral("<>");
    f.quoted = !m.captured(5).isEmpty();
    return f;
}

SqlCondition QueryPanel::term(Db &db, const QStringList &tables, const QString &hint, ValueKind kind,
                              const QVariant &value)
{
    SqlCondition c;
    const QString fragment = fragmentOfHint(hint);
    const std::optional<Fragment> f = parseFragment(fragment);
    auto refuse = [&](const QString &why) {
        c.ok = false;
        c.error = QStringLiteral("查询条件无效：%1（%2）").arg(fragment.isEmpty() ? hint : fragment, why);
        return c;
    };
    if (!f)
        return refuse(QStringLiteral("格式"));

    bool known = false;
    for (const QString &t : tables) {
        if (!f->qualifier.isEmpty() && f->qualifier.compare(t, Qt::CaseInsensitive) != 0)
            continue;
        if (DataRoutines::columnOk(db, t, f->column)) {
            known = true;
            break;
        }
    }
    if (!known)
        return refuse(QStringLiteral("字段"));

    const QString column = f->qualifier.isEmpty() ? f->column : f->qualifier + QLatin1Char('.') + f->column;
    if (f->isLike()) {
        QString text = kind == ValueKind::Number ? Money::parseRounded(value.toString()).value_or(Money()).toString(4)
                                                 : value.toString();
        QString pattern = DataRoutines::escapeLike(text);
        if (kind == ValueKind::Prefix)
            pattern += QLatin1Char('%');
        c.sql = QLatin1Char(' ') + db.dialect().ilike(column, QStringLiteral("?"));
        c.params << pattern;
        return c;
    }
    c.sql = QStringLiteral(" %1 %2 ?").arg(column, f->op);
    switch (kind) {
    case ValueKind::Number:
        c.params << QVariant::fromValue(Money::parseRounded(value.toString()).value_or(Money()));
        break;
    case ValueKind::Index:
        c.params << value.toInt();
        break;
    default:
        c.params << value;
        break;
    }
    return c;
}

QList<QueryFieldRow> QueryPanel::loadRows(Db &db, const QString &queryId, bool *ok)
{
    QList<QueryFieldRow> rows;
    QSqlQuery q;
    const bool done = db.exec(QStringLiteral("SELECT ID, Field, ControlType, LName, Hint, fTableName, fKeyField, "
                                             "fListField, iWidth FROM RepQuery WHERE ID = ? AND isShow = 1"),
                              {queryId}, &q);
    if (ok)
        *ok = done;
    if (!done)
        return rows;
    while (q.next()) {
        QueryFieldRow r;
        r.id = q.value(0).toString();
        r.field = q.value(1).toString();
        r.controlType = q.value(2).toInt();
        r.lName = q.value(3).toString();
        r.hint = q.value(4).toString();
        r.fTableName = q.value(5).toString();
        r.fKeyField = q.value(6).toString();
        r.fListField = q.value(7).toString();
        r.iWidth = q.value(8).isNull() ? 100 : q.value(8).toInt();
        rows << r;
    }
    return rows;
}

void QueryPanel::setTables(QWidget *panel, const QStringList &tables)
{
    if (panel)
        panel->setProperty(kTables, tables);
}

QStringList QueryPanel::tablesOf(const QWidget *panel)
{
    return panel ? panel->property(kTables).toStringList() : QStringList();
}

QString QueryPanel::hintOf(const QWidget *w)
{
    const QVariant h = w->property(kHint);
    return h.isValid() ? h.toString() : w->toolTip();
}

QList<QWidget *> QueryPanel::filterControls(QWidget *panel)
{
    QList<QWidget *> out;
    if (!panel)
        return out;
    for (QObject *o : panel->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || qobject_cast<QLabel *>(w) || qobject_cast<QToolButton *>(w) || qobject_cast<QPushButton *>(w))
            continue;
        out << w;
    }
    return out;
}

bool QueryPanel::isFilled(const QWidget *w)
{
    if (auto *d = qobject_cast<const QueryDateEdit *>(w))
        return !d->isEmpty();
    if (auto *l = qobject_cast<const QComboBox *>(w))
        return l->currentIndex() >= 0 || !l->currentText().isEmpty();
    if (auto *n = qobject_cast<const QDoubleSpinBox *>(w))
        return n->value() != 0;
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return !e->text().isEmpty();
    return false;
}

void QueryPanel::clearControl(QWidget *w)
{
    if (auto *d = qobject_cast<QueryDateEdit *>(w))
        d->clearDate();
    else if (auto *l = qobject_cast<QComboBox *>(w))
        l->setCurrentIndex(-1);
    else if (auto *n = qobject_cast<QDoubleSpinBox *>(w))
        n->setValue(0);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->clear();
}

bool QueryPanel::build(Db &db, QWidget *panel, const QString &queryId, const QStringList &tables, QString *error)
{
    if (!panel)
        return false;
    // The panel's own buttons stay; everything else was made by an earlier build.
    const QList<QObject *> old = panel->children();
    for (QObject *o : old) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && !qobject_cast<QToolButton *>(w) && !qobject_cast<QPushButton *>(w))
            delete w;
    }
    setTables(panel, tables);

    bool ok = false;
    const QList<QueryFieldRow> rows = loadRows(db, queryId, &ok);
    if (!ok) {
        if (error)
            *error = db.lastError();
        return false;
    }
    int x = 10;
    int n = 0;
    for (const QueryFieldRow &r : rows) {
        ++n;
        auto *label = new QLabel(r.lName, panel);
        label->setObjectName(QStringLiteral("QueryLabel%1").arg(n));
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->adjustSize();
        label->move(x, 14);
        label->show();
        x += label->width() + 5;

        QWidget *control = nullptr;
        switch (r.controlType) {
        case 1:
            control = new QLineEdit(panel);
            break;
        case 2:
            control = new QueryNumberEdit(panel);
            break;
        case 3:
            control = new QueryDateEdit(panel);
            break;
        case 4: {
            auto *box = new QueryLookupBox(panel);
            if (DataRoutines::columnOk(db, r.fTableName, r.fKeyField)
                && DataRoutines::columnOk(db, r.fTableName, r.fListField)) {
                QSqlQuery lq;
                if (db.exec(QStringLiteral("SELECT %1, %2 FROM %3").arg(r.fKeyField, r.fListField, r.fTableName), {}, &lq))
                    while (lq.next())
                        box->addItem(lq.value(1).toString(), lq.value(0));
            }
            box->setCurrentIndex(-1);
            control = box;
            break;
        }
        default:
            break;
        }
        if (!control)
            continue;
        control->setObjectName(QStringLiteral("QueryField%1").arg(n));
        control->setProperty(kHint, r.hint);
        control->setToolTip(r.hint);
        control->move(x, 9);
        control->resize(r.iWidth > 0 ? r.iWidth : 100, control->sizeHint().height());
        control->show();
        x += 5 + control->width();
    }
    return true;
}

SqlCondition QueryPanel::where(Db &db, QWidget *panel)
{
    SqlCondition all;
    if (!panel)
        return all;
    const QStringList tables = tablesOf(panel);
    QStringList terms;
    for (QWidget *w : filterControls(panel)) {
        const QString hint = hintOf(w);
        std::optional<std::pair<ValueKind, QVariant>> value;
        if (auto *d = qobject_cast<QueryDateEdit *>(w)) {
            if (!d->isEmpty())
                value = {ValueKind::Text, d->date()};
        } else if (auto *l = qobject_cast<QueryLookupBox *>(w)) {
            if (l->currentIndex() >= 0)
                value = {ValueKind::Key, l->currentData()};
        } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
            if (!cb->currentText().isEmpty() && !hint.isEmpty())
                value = {ValueKind::Text, cb->currentText()};
        } else if (auto *n = qobject_cast<QDoubleSpinBox *>(w)) {
            if (n->value() != 0)
                value = {ValueKind::Number, QString::number(n->value(), 'f', n->decimals())};
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (!e->text().isEmpty())
                value = {ValueKind::Prefix, e->text()};
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            const QList<QRadioButton *> radios = g->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
            for (int i = 1; i < radios.size(); ++i)
                if (radios.at(i)->isChecked())
                    value = {ValueKind::Index, i - 1};
        }
        if (!value)
            continue;
        const SqlCondition t = term(db, tables, hint, value->first, value->second);
        if (!t.ok)
            return t;
        terms << t.sql.mid(1);
        all.params << t.params;
    }
    if (!terms.isEmpty())
        all.sql = QLatin1Char(' ') + terms.join(QStringLiteral(" and "));
    return all;
}

} // namespace zq::core

#include "moc_QueryPanel.cpp"
