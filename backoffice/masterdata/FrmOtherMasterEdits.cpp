/*
 * Builds a record editor out of a descriptor: the constructor makes one widget per described field
 * and files it in Fields under its column name, and later steps find the widgets through that map.
 * InitRecord fills the combos, OpenRecord reads or creates the single row of Record and copies it
 * into the widgets, and saveRecord goes the other way and stores the row. InitRecord has to run
 * before OpenRecord, since a lookup can be shown just when its items exist. The subclasses mostly
 * supply a descriptor number; kitchens replace a choice list and employees add device buttons that
 * work on the saved row.
 */
#include "FrmOtherMasterEdits.h"

#include "Clock.h"
#include "FrmBaseList.h"
#include "FrmOperatorCards.h"
#include "Messenger.h"
#include "Money.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zq::masterdata;
using zq::core::Messenger;

namespace {

// Used both to show and to parse dates, so a date written by loadFields is accepted again by
// storeFields.
const char *const kDateFormat = "yyyy-MM-dd";

// Compares by text, so a number 1 and a text "1" count as equal whatever their types, while null
// and empty text count as different.
bool sameValue(const QVariant &a, const QVariant &b)
{
    return a.isNull() == b.isNull() && a.toString() == b.toString();
}

} // namespace

TFrmBaseEditListOther::TFrmBaseEditListOther(zq::Db &db, int number, QWidget *parent)
    : TFrmBaseEditList(db, parent), Desc(OtherMasterData::editor(number))
{
    setObjectName(Desc.formName);
    setWindowTitle(Desc.caption);
    auto *root = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    root->addLayout(form);
    // The code and name edits come from the base class; entering them in Fields lets loadFields
    // fill them along with the described ones, while storeFields writes them separately.
    Fields.insert(Desc.keyColumn, bsSkinDBEdit1);
    Fields.insert(Desc.nameColumn, bsSkinDBEdit2);
    form->addWidget(new QLabel(Desc.keyCaption), 0, 0);
    form->addWidget(bsSkinDBEdit1, 0, 1);
    form->addWidget(new QLabel(Desc.nameCaption), 0, 2);
    form->addWidget(bsSkinDBEdit2, 0, 3);

    int slot = 2; // two fields a row, after the code and the name
    for (const EditField &f : Desc.fields) {
        QWidget *w = nullptr;
        switch (f.kind) {
        case EditField::Check:
            w = new QCheckBox(f.caption, this);
            break;
        case EditField::Lookup:
        case EditField::Choice:
            w = new QComboBox(this);
            break;
        case EditField::Text:
        case EditField::Money:
        case EditField::Date: {
            auto *e = new QLineEdit(this);
            // Applies to line edits; storeFields skips read-only fields of whatever kind.
            e->setReadOnly(f.readOnly);
            if (f.kind == EditField::Date)
                e->setPlaceholderText(QStringLiteral("年-月-日"));
            w = e;
            break;
        }
        }
        w->setObjectName(f.column);
        Fields.insert(f.column, w);
        // Ungrouped fields share the main grid and use up slots, hidden ones included. Grouped
        // fields go to their own box and leave the slot count alone, so the main grid gets no gaps
        // from them.
        QGridLayout *target = form;
        int at = slot;
        if (!f.group.isEmpty()) {
            // value() gives null for a group not met yet, so its first field creates the box and
            // later fields of the same group join it.
            QGroupBox *box = Groups.value(f.group);
            if (!box) {
                box = new QGroupBox(f.group, this);
                box->setLayout(new QGridLayout);
                Groups.insert(f.group, box);
                root->addWidget(box);
            }
            target = static_cast<QGridLayout *>(box->layout());
            // The doubled row count is even, so the field lands in the first column pair. An empty
            // grid layout already reports one row, hence the first field gets at = 2 and row 1,
            // the next at = 4 and row 2.
            at = target->rowCount() * 2; // one field a row in a group
        } else {
            ++slot;
        }
        // Each slot covers a caption column and a widget column: slot 2 gives row 1, columns 0 and
        // 1; slot 3 gives row 1, columns 2 and 3.
        const int row = at / 2, col = (at % 2) * 2;
        // A check box carries its own caption, so it takes the widget column and leaves the
        // caption column empty.
        if (f.kind == EditField::Check) {
            target->addWidget(w, row, col + 1);
        } else {
            auto *label = new QLabel(f.caption, this);
            label->setObjectName(QStringLiteral("lbl") + f.column);
            target->addWidget(label, row, col);
            target->addWidget(w, row, col + 1);
            if (f.hidden)
                label->hide();
        }
        if (f.hidden)
            w->hide();
    }
    // A group of hidden fields is hidden as a whole.
    for (QGroupBox *box : std::as_const(Groups)) {
        // An ungrouped field looks up as null and therefore never matches a box.
        bool anyShown = false;
        for (const EditField &f : Desc.fields)
            anyShown = anyShown || (Groups.value(f.group) == box && !f.hidden);
        box->setVisible(anyShown);
    }

    // Stays empty here; it has to exist before a subclass constructor runs, because that is where
    // the subclass adds its own part.
    m_extra = new QVBoxLayout;
    root->addLayout(m_extra);
    auto *bar = new QHBoxLayout;
    bar->addWidget(RBContent);
    bar->addStretch();
    bar->addWidget(cbtSave);
    bar->addWidget(sptHelp);
    bar->addWidget(cbtClose);
    root->addLayout(bar);
}

// Called from InitRecord and not from the constructor, where a subclass's override would not be
// reached yet.
QStringList TFrmBaseEditListOther::choicesOf(const EditField &f) const
{
    return f.choices;
}

// Names the table and key for the base class and fills the combos. Each combo is cleared first, so
// running this again renews the choices and does not double them.
void TFrmBaseEditListOther::InitRecord()
{
    EditTable = Desc.table;
    EditKeyField = Desc.keyColumn;
    for (const EditField &f : Desc.fields) {
        auto *box = qobject_cast<QComboBox *>(Fields.value(f.column));
        if (!box)
            continue;
        box->clear();
        if (f.kind == EditField::Lookup) {
            // Item 0 is the blank choice without data: loadFields falls back to it and storeFields
            // turns it into null.
            box->addItem(QString(), QVariant());
            for (const auto &[id, text] : OtherMasterData::lookupChoices(m_db, f.lookupTable, f.lookupName))
                box->addItem(text, id);
        } else {
            for (const QString &c : choicesOf(f))
                box->addItem(c, c);
        }
    }
}

// Returns true just when Record ends up with exactly one row, so an id that finds no record gives
// false even though no error was reported.
bool TFrmBaseEditListOther::OpenRecord()
{
    QString error;
    // A new record opens with id 0 and then gets its row from newRecord. OperatorId and the tree
    // key must be set by then, as they are handed over for the starting values.
    const qint64 id = IsNew ? 0 : RecordId.toLongLong();
    if (!OtherMasterData::open(m_db, Desc, Record, id, &error)) {
        Messenger::current().error(error);
        return false;
    }
    if (IsNew)
        Record.append(OtherMasterData::newRecord(m_db, zq::Clock::system(), OperatorId, Desc, TreeFkField, TreeFkValue));
    loadFields();
    return Record.count() == 1;
}

// The widget's class decides how a value is shown, and the field's kind refines it. A column that
// the descriptor does not list is treated as plain text, which suits the code and the name.
void TFrmBaseEditListOther::loadFields()
{
    for (auto it = Fields.begin(); it != Fields.end(); ++it) {
        const QVariant v = Record.value(0, it.key());
        EditField::Kind kind = EditField::Text;
        for (const EditField &f : Desc.fields)
            if (f.column == it.key())
                kind = f.kind;
        if (auto *e = qobject_cast<QLineEdit *>(it.value())) {
            if (kind == EditField::Money)
                e->setText(zq::Money::fromDb(v).toPlainString());
            else if (kind == EditField::Date)
                e->setText(v.isNull() ? QString() : v.toDate().toString(QLatin1String(kDateFormat)));
            else
                e->setText(v.toString());
        } else if (auto *b = qobject_cast<QComboBox *>(it.value())) {
            if (kind == EditField::Lookup) {
                // Null, or an id that is not among the items, selects the blank item 0.
                const int i = v.isNull() ? 0 : b->findData(v.toLongLong());
                b->setCurrentIndex(i < 0 ? 0 : i);
            } else {
                // A value no longer offered (a printer removed) stays as it is.
                if (!v.toString().isEmpty() && b->findText(v.toString()) < 0)
                    b->addItem(v.toString(), v.toString());
                // An empty value that is not among the choices gives index -1, which leaves the
                // combo without a selection.
                b->setCurrentIndex(b->findText(v.toString()));
            }
        } else if (auto *c = qobject_cast<QCheckBox *>(it.value())) {
            // Just 1 counts as checked; null reads as 0.
            c->setChecked(v.toInt() == 1);
        }
    }
}

// Copies the widgets into Record, setting just the values that differ. It stops with false at the
// first bad amount or date, after a message and with the focus on that edit; fields handled before
// it are then already in Record, but nothing has gone to the database.
bool TFrmBaseEditListOther::storeFields()
{
    auto put = [this](const QString &field, const QVariant &v) {
        if (!sameValue(Record.value(0, field), v))
            Record.setValue(0, field, v);
    };
    put(Desc.keyColumn, bsSkinDBEdit1->text().trimmed());
    put(Desc.nameColumn, bsSkinDBEdit2->text().trimmed());
    for (const EditField &f : Desc.fields) {
        QWidget *w = Fields.value(f.column);
        if (f.readOnly)
            continue;
        switch (f.kind) {
        case EditField::Check:
            put(f.column, static_cast<QCheckBox *>(w)->isChecked() ? 1 : 0);
            break;
        case EditField::Lookup: {
            const QVariant id = static_cast<QComboBox *>(w)->currentData();
            // The blank item has no valid data and becomes a typed null, which sameValue finds
            // equal to a column that is null already.
            put(f.column, id.isValid() ? id : QVariant(QMetaType(QMetaType::LongLong)));
            break;
        }
        case EditField::Choice:
            put(f.column, static_cast<QComboBox *>(w)->currentText());
            break;
        case EditField::Text:
            put(f.column, static_cast<QLineEdit *>(w)->text().trimmed());
            break;
        case EditField::Money: {
            auto *e = static_cast<QLineEdit *>(w);
            const QString text = e->text().trimmed();
            // Empty text stands for a zero amount; other text has to parse.
            const auto value = text.isEmpty() ? std::optional<zq::Money>(zq::Money()) : zq::Money::parse(text);
            if (!value) {
                Messenger::current().numbered(QStringLiteral("1030"), false, this);
                e->setFocus();
                return false;
            }
            // Compared as amounts and not as text, so a different way of typing the same amount is
            // no change. A null column is written in any case, so an amount left empty turns null
            // into zero.
            if (Record.value(0, f.column).isNull() || zq::Money::fromDb(Record.value(0, f.column)) != *value)
                Record.setValue(0, f.column, value->toDb());
            break;
        }
        case EditField::Date: {
            auto *e = static_cast<QLineEdit *>(w);
            const QString text = e->text().trimmed();
            // Empty text also gives an invalid date, so it is let through separately and means
            // null. A 30th of February is refused.
            const QDate d = QDate::fromString(text, QLatin1String(kDateFormat));
            if (!text.isEmpty() && !d.isValid()) {
                Messenger::current().numbered(QStringLiteral("1800"), false, this);
                e->setFocus();
                return false;
            }
            const QVariant old = Record.value(0, f.column);
            const QDate before = old.isNull() ? QDate() : old.toDate();
            // Two invalid dates compare equal, so the second test is needed for a stored value
            // that is not null yet is no valid date: clearing its edit still writes null.
            if (before != d || old.isNull() != text.isEmpty())
                Record.setValue(0, f.column, text.isEmpty() ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(d));
            break;
        }
        }
    }
    return true;
}

// Checks and copies the fields first, then saves with the user's rights; each refusal shows its
// own message and leaves IsNew and RecordId as they were. After a save the row has its id, so the
// editor goes on as one for an existing record, and loadFields shows the stored form, such as
// trimmed text.
bool TFrmBaseEditListOther::saveRecord()
{
    if (!storeFields())
        return false;
    QString error;
    const OtherMasterData::Save s = OtherMasterData::save(m_db, Record, RightsMask, &error);
    if (s != OtherMasterData::Save::Saved) {
        Messenger::current().numbered(OtherMasterData::messageOf(s), false, this);
        return false;
    }
    IsNew = false;
    RecordId = QString::number(Record.autId(0));
    loadFields();
    return true;
}

// --- the six editors -------------------------------------------------------------

TFrmBaseEditListVendor::TFrmBaseEditListVendor(zq::Db &db, QWidget *parent) : TFrmBaseEditListOther(db, 1002, parent) {}

// Asked again at each InitRecord, so the list follows the printers present at that time.
std::function<QStringList()> TFrmBaseEditListDepartMentChuPin::installedPrinters = [] {
    return QPrinterInfo::availablePrinterNames();
};

TFrmBaseEditListDepartMentChuPin::TFrmBaseEditListDepartMentChuPin(zq::Db &db, QWidget *parent)
    : TFrmBaseEditListOther(db, 1003, parent)
{
}

QStringList TFrmBaseEditListDepartMentChuPin::choicesOf(const EditField &f) const
{
    // An unset function gives an empty list; a printer name already stored still appears, because
    // loadFields adds it.
    if (f.column == QLatin1String("MPrint"))
        return installedPrinters ? installedPrinters() : QStringList();
    return TFrmBaseEditListOther::choicesOf(f);
}

TFrmBaseEditListStroe::TFrmBaseEditListStroe(zq::Db &db, QWidget *parent) : TFrmBaseEditListOther(db, 1006, parent) {}

TFrmBaseEditListEmployee::TFrmBaseEditListEmployee(zq::Db &db, QWidget *parent) : TFrmBaseEditListOther(db, 1007, parent)
{
    GBDevice = new QGroupBox(QStringLiteral("外设备操作"), this);
    GBDevice->setObjectName(QStringLiteral("GBDevice"));
    auto *box = new QHBoxLayout(GBDevice);
    btnCard = makeButton(GBDevice, QStringLiteral("btnCard"), QStringLiteral("登记经理特权卡"));
    btnHand = makeButton(GBDevice, QStringLiteral("btnHand"), QStringLiteral("登记特权指纹"));
    btnReadCard = makeButton(GBDevice, QStringLiteral("btnReadCard"), QStringLiteral("登记特权只读卡"));
    for (QPushButton *b : {btnCard, btnHand, btnReadCard})
        box->addWidget(b);
    // Puts the box between the fields and the button bar.
    m_extra->addWidget(GBDevice);
    connect(btnCard, &QPushButton::clicked, this, &TFrmBaseEditListEmployee::btnCardClick);
    connect(btnHand, &QPushButton::clicked, this, &TFrmBaseEditListEmployee::btnHandClick);
    connect(btnReadCard, &QPushButton::clicked, this, &TFrmBaseEditListEmployee::btnReadCardClick);
}

// Takes the code from Record and not from the edit, so a code typed but not yet saved is not used.
QString TFrmBaseEditListEmployee::savedCode()
{
    if (!isSaved()) {
        Messenger::current().numbered(QStringLiteral("1149"), false, this);
        return {};
    }
    return Record.value(0, Desc.keyColumn).toString();
}

namespace {

// Works for dialogs that have PersonId and IsEmployee, which are set before exec. The QPointer
// turns null if the parent is destroyed while the dialog runs, and deleting null does nothing.
template <typename Dialog>
void runEmployeeDialog(QWidget *parent, const QString &code)
{
    QPointer<Dialog> d = new Dialog(parent);
    d->PersonId = code;
    d->IsEmployee = true;
    d->exec();
    delete d;
}

} // namespace

// An empty code means that savedCode has already told the user why, so nothing more is said. The
// other two device buttons work the same way.
void TFrmBaseEditListEmployee::btnCardClick()
{
    const QString code = savedCode();
    if (!code.isEmpty())
        runEmployeeDialog<TFrmBaseOperatorCard>(this, code);
}

void TFrmBaseEditListEmployee::btnHandClick()
{
    const QString code = savedCode();
    if (!code.isEmpty())
        runEmployeeDialog<TFrmBaseOperatorHand>(this, code);
}

void TFrmBaseEditListEmployee::btnReadCardClick()
{
    const QString code = savedCode();
    if (!code.isEmpty())
        runEmployeeDialog<TFrmBaseOperatorReadCard>(this, code);
}

TFrmBaseEditListLW::TFrmBaseEditListLW(zq::Db &db, QWidget *parent) : TFrmBaseEditListOther(db, 1008, parent) {}

TFrmBaseEditListDepartMent::TFrmBaseEditListDepartMent(zq::Db &db, QWidget *parent)
    : TFrmBaseEditListOther(db, 1009, parent)
{
}
