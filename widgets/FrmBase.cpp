/*
 * Gives the derived forms a common font, help and caption shortcuts, Enter as a step to the next
 * field, and a hook at show. The shortcuts run their slots directly, while other keys arrive in
 * keyPressEvent after the focused control has passed them on. showEvent calls FormShow, where
 * derived forms put their per-show setup.
 */
#include "FrmBase.h"

#include "AppPaths.h"
#include "FrmLanguageEdit.h"
#include "TranslateForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QPointer>
#include <QShortcut>
#include <QShowEvent>
#include <QUrl>

std::function<bool()> TFrmBase::captionCaptureProvider = [] { return false; };

TFrmBase::TFrmBase(QWidget *parent) : QDialog(parent)
{
    QFont f = font();
    // The second family is the fallback where the first is not installed.
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei")});
    f.setPixelSize(12);
    setFont(f);

    // Shortcuts are matched before the focused control sees the key, as the
    // form's key preview did.
    F1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    F1->setObjectName(QStringLiteral("F1"));
    connect(F1, &QShortcut::activated, this, &TFrmBase::F1Execute);
    CtrlF1 = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1), this);
    CtrlF1->setObjectName(QStringLiteral("CtrlF1"));
    connect(CtrlF1, &QShortcut::activated, this, &TFrmBase::CtrlF1Execute);
}

QPushButton *TFrmBase::makeButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

void TFrmBase::F1Execute()
{
    const QString help = zq::appFile(QStringLiteral("hlp.chm"));
    if (QFileInfo::exists(help))
        QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

void TFrmBase::CtrlF1Execute()
{
    // exec() runs an event loop in which this form may be destroyed. The editor is its child and
    // would go with it; its pointer is then null and the delete does nothing.
    QPointer<TFrmBase> self(this);
    QPointer<TFrmLanguageEdit> editor = new TFrmLanguageEdit(this);
    editor->SectionName = objectName();
    editor->exec();
    delete editor;
    if (!self)
        return;
    // Calling an empty std::function throws, so a cleared provider counts as "apply".
    zq::core::translateForm(this, captionCaptureProvider ? captionCaptureProvider() : false);
}

void TFrmBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, and must not repeat the setup.
    if (!event->spontaneous())
        FormShow();
}

void TFrmBase::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Reaching here, the focused control left Enter unused. QDialog would press the
        // default button; here Enter means "next field" instead, except in a data grid.
        QWidget *fw = QApplication::focusWidget();
        // Focus may sit on a cell editor inside the grid, so the parents are searched up to this
        // form.
        for (QWidget *w = fw; w && w != this; w = w->parentWidget()) {
            if (qobject_cast<QAbstractItemView *>(w)) {
                event->ignore();
                return;
            }
        }
        focusNextChild();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

#include "moc_FrmBase.cpp"
