/*
 * Edits the key and text pairs of one section of language.cs in a two-column list. Showing the
 * window loads the section named in SectionName, selecting a row copies its text into the edit
 * field, changeSelected puts the field back into the row, and save writes the rows to the file.
 * Until then changes live only in the list, so closing the window drops them.
 */
#include "FrmLanguageEdit.h"

#include "AppPaths.h"
#include "IniFile.h"
#include "MessageDialog.h"
#include "Messages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Loading and saving both take the path from here, so they work on the same file.
QString languageCs()
{
    return zq::appFile(QStringLiteral("language.cs"));
}
} // namespace

TFrmLanguageEdit::TFrmLanguageEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmLanguageEdit"));
    setWindowTitle(QStringLiteral("语言修改"));
    resize(480, 400);

    bsSkinListView1 = new QTreeWidget(this);
    bsSkinListView1->setObjectName(QStringLiteral("bsSkinListView1"));
    bsSkinListView1->setColumnCount(2);
    bsSkinListView1->setHeaderHidden(true);
    bsSkinListView1->setRootIsDecorated(false);
    bsSkinListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // No editing inside the list: column 0 is the key that save writes under and must stay as it
    // was loaded.
    bsSkinListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bsSkinListView1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    bsSkinEdit1 = new QLineEdit(this);
    bsSkinEdit1->setObjectName(QStringLiteral("bsSkinEdit1"));

    bsSkinSpeedButton1 = new QPushButton(QStringLiteral("修改"), this);
    bsSkinSpeedButton1->setObjectName(QStringLiteral("bsSkinSpeedButton1"));
    sptOK = new QPushButton(QStringLiteral("保存"), this);
    sptOK->setObjectName(QStringLiteral("sptOK"));
    sptClose = new QPushButton(QStringLiteral("关闭"), this);
    sptClose->setObjectName(QStringLiteral("sptClose"));
    sptHelp = new QPushButton(QStringLiteral("帮助"), this);
    sptHelp->setObjectName(QStringLiteral("sptHelp"));
    // Enter belongs to the edit ("修改"); no button may take it as the default.
    for (QPushButton *b : {bsSkinSpeedButton1, sptOK, sptClose, sptHelp})
        b->setAutoDefault(false);

    auto *editRow = new QHBoxLayout;
    editRow->addWidget(bsSkinEdit1, 1);
    editRow->addWidget(bsSkinSpeedButton1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(sptHelp);
    buttons->addStretch(1);
    buttons->addWidget(sptOK);
    buttons->addWidget(sptClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bsSkinListView1, 1);
    layout->addLayout(editRow);
    layout->addLayout(buttons);

    connect(bsSkinListView1, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> sel = bsSkinListView1->selectedItems();
        // The selection can also become empty, for instance when the list is cleared; the field
        // then keeps its text.
        if (!sel.isEmpty())
            bsSkinEdit1->setText(sel.first()->text(1));
    });
    connect(bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmLanguageEdit::changeSelected);
    connect(bsSkinEdit1, &QLineEdit::returnPressed, this, &TFrmLanguageEdit::changeSelected);
    connect(sptOK, &QPushButton::clicked, this, &TFrmLanguageEdit::save);
    connect(sptClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmLanguageEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored.
    // Loading again then would throw away changes not yet saved.
    if (!event->spontaneous())
        loadSection();
}

void TFrmLanguageEdit::keyPressEvent(QKeyEvent *event)
{
    // The edit field emits returnPressed first and then lets the key pass on to the dialog. It is
    // swallowed here so that QDialog does not look for a default button to press. Other keys, such
    // as Esc, keep their usual effect.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmLanguageEdit::loadSection()
{
    // Cleared before the name is tested, so an empty SectionName shows an empty list and no rows
    // of an earlier section.
    bsSkinListView1->clear();
    if (SectionName.isEmpty())
        return;
    const zq::IniFile ini(languageCs());
    const QStringList keys = ini.keys(SectionName);
    // Passing the list as parent appends the row and gives the list ownership, so rows keep the
    // order of keys and clear() deletes them.
    for (const QString &key : keys)
        new QTreeWidgetItem(bsSkinListView1, {key, ini.value(SectionName, key)});
}

void TFrmLanguageEdit::changeSelected()
{
    const QList<QTreeWidgetItem *> sel = bsSkinListView1->selectedItems();
    if (sel.isEmpty())
        return;
    // Changes the row only. An empty field is accepted and gives the key an empty text.
    sel.first()->setText(1, bsSkinEdit1->text());
}

void TFrmLanguageEdit::save()
{
    if (!SectionName.isEmpty()) {
        zq::IniFile ini(languageCs());
        // Every row is written, changed or not. The keys come from column 0 as loaded, so this
        // window cannot rename a key or add one of its own.
        for (int i = 0; i < bsSkinListView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = bsSkinListView1->topLevelItem(i);
            ini.setValue(SectionName, it->text(0), it->text(1));
        }
        ini.save();
    }
    zq::core::MessageDialog::showMessageById(QStringLiteral("1029"), false, this);
}

#include "moc_FrmLanguageEdit.cpp"
