/*
 * Builds the filter controls of a find panel from definition rows and turns the filled ones into
 * one SQL condition. build() stores the table list on the panel and the hint on each control as
 * dynamic properties, so where() can work from the widgets alone. where() picks a value kind by
 * widget class and leaves checking and joining the terms to QueryConditions. The cast chains test
 * a derived class before its Qt base, because qobject_cast also accepts the base.
 */
#include "QueryPanel.h"

#include "QueryDefinitions.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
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
    // Qt shows this text whenever the date equals the minimum, the same test isEmpty() makes.
    // 1900-01-01 therefore cannot serve as a filter date.
    setSpecialValueText(QStringLiteral("    -  -  "));
    setDate(minimumDate());
}

QueryNumberEdit::QueryNumberEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // Up to fifteen whole digits and four decimals: what NUMERIC(19,4) holds.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,15}(\\.[0-9]{0,4})?")), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

std::optional<zq::Money> QueryNumberEdit::value() const
{
    return zq::Money::parse(text());
}

void QueryNumberEdit::setValue(const zq::Money &v)
{
    setText(v.toPlainString());
}

bool QueryNumberEdit::isFilled() const
{
    const std::optional<zq::Money> v = value();
    // A typed 0.00 parses to a value but is still not filled, so it adds no term to the condition.
    return v && !v->isZero();
}

QueryLookupBox::QueryLookupBox(QWidget *parent)
    : QComboBox(parent)
{
}

SqlCondition QueryPanel::term(Db &db, const QStringList &tables, const QString &hint, ValueKind kind,
                              const QVariant &value)
{
    return QueryConditions::term(db, tables, hint, kind, value);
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
    // An invalid variant means the property was never set, as on a control placed by a form. A
    // hint that was set but is empty stays empty and does not fall back to the tool tip.
    return h.isValid() ? h.toString() : w->toolTip();
}

QList<QWidget *> QueryPanel::filterControls(QWidget *panel)
{
    QList<QWidget *> out;
    if (!panel)
        return out;
    // Only direct children are visited, so the radio buttons inside a group box are not listed
    // themselves; where() reaches them through the box.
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
    // Covers QueryLookupBox too. An editable box with typed text counts even when no item is
    // selected.
    if (auto *l = qobject_cast<const QComboBox *>(w))
        return l->currentIndex() >= 0 || !l->currentText().isEmpty();
    if (auto *n = qobject_cast<const QueryNumberEdit *>(w))
        return n->isFilled();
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
    else if (auto *n = qobject_cast<QueryNumberEdit *>(w))
        n->clear();
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->clear();
}

bool QueryPanel::build(Db &db, QWidget *panel, const QString &queryId, const QStringList &tables, QString *error)
{
    if (!panel)
        return false;
    // The panel's own buttons stay; everything else was made by an earlier build.
    const QList<QObject *> old = panel->children();
    // The loop runs over a copy because each delete takes the widget out of the panel's own child
    // list.
    for (QObject *o : old) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && !qobject_cast<QToolButton *>(w) && !qobject_cast<QPushButton *>(w))
            delete w;
    }
    // Stored before the rows are read, so after a failed read the panel holds the new tables but
    // no filter controls.
    setTables(panel, tables);

    bool ok = false;
    const QList<QueryFieldRow> rows = QueryDefinitions::panelRows(db, queryId, &ok, error);
    if (!ok)
        return false;
    // Left edge of the next widget. A label 60 wide at 10 puts its control at 75; a control 100
    // wide then puts the next label at 180.
    int x = 10;
    int n = 0;
    for (const QueryFieldRow &r : rows) {
        // Counts rows, not controls, so QueryLabel3 and QueryField3 belong to the same row. A row
        // with an unknown control type uses up its number and leaves only a label.
        ++n;
        auto *label = new QLabel(r.lName, panel);
        label->setObjectName(QStringLiteral("QueryLabel%1").arg(n));
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->adjustSize();
        label->move(x, 14);
        // A child added to a panel that is already visible stays hidden until it is shown
        // explicitly.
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
            for (const auto &[text, key] : QueryDefinitions::lookupItems(db, r.fTableName, r.fKeyField, r.fListField))
                box->addItem(text, key);
            // Adding the first item to an empty combo box selects it; without this reset a fresh
            // panel would already filter by that item.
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
    if (!panel)
        return SqlCondition();
    QList<QueryConditions::Filled> filled;
    for (QWidget *w : filterControls(panel)) {
        const QString hint = hintOf(w);
        if (auto *d = qobject_cast<QueryDateEdit *>(w)) {
            if (!d->isEmpty())
                filled.append({hint, ValueKind::Text, d->date()});
        } else if (auto *l = qobject_cast<QueryLookupBox *>(w)) {
            // The index decides, not the text, and the term gets the item's key instead of the
            // caption shown.
            if (l->currentIndex() >= 0)
                filled.append({hint, ValueKind::Key, l->currentData()});
        } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
            if (!cb->currentText().isEmpty() && !hint.isEmpty())
                filled.append({hint, ValueKind::Text, cb->currentText()});
        } else if (auto *n = qobject_cast<QueryNumberEdit *>(w)) {
            // The text as typed; QueryConditions reads it as an integer or Money.
            if (n->isFilled())
                filled.append({hint, ValueKind::Number, n->text()});
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (!e->text().isEmpty())
                filled.append({hint, ValueKind::Prefix, e->text()});
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            const QList<QRadioButton *> radios = g->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
            int chosen = -1;
            // Starts at 1 because the first button means no filter, and numbers the rest from 0:
            // of three buttons the second gives 0 and the third 1. With the first or none checked,
            // chosen stays -1 and no term is added.
            for (int i = 1; i < radios.size(); ++i)
                if (radios.at(i)->isChecked())
                    chosen = i - 1;
            if (chosen >= 0)
                filled.append({hint, ValueKind::Index, chosen});
        }
    }
    return QueryConditions::allOf(db, tablesOf(panel), filled);
}

} // namespace zq::core

#include "moc_QueryPanel.cpp"
