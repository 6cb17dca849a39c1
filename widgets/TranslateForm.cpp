#include "TranslateForm.h"

#include "AppPaths.h"
#include "IniFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <cstring>
#include <functional>

namespace zq::core {

namespace {

// One text of the form that the pass handles: how to read it and how to set it.
struct Caption {
    QString key;
    std::function<QString()> get;
    std::function<void(const QString &)> set;
};

bool isInternal(const QObject *o)
{
    const QString n = o->objectName();
    if (n.isEmpty() || n.startsWith(QLatin1String("qt_")) || n.startsWith(QLatin1String("_q_")))
        return true;
    // The scroll arrows of a tab bar are named buttons Qt makes for itself.
    return qobject_cast<const QTabBar *>(o->parent()) != nullptr;
}

// Tab widget holding w as one of its pages, or null.
QTabWidget *tabOfPage(QWidget *w, int *index)
{
    auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
    if (!stack)
        return nullptr;
    auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget());
    if (!tabs || std::strcmp(tabs->metaObject()->className(), "QTabWidget") != 0)
        return nullptr;
    *index = tabs->indexOf(w);
    return *index >= 0 ? tabs : nullptr;
}

QList<Caption> captionsOf(QWidget *form)
{
    QList<Caption> out;
    const QList<QObject *> all = form->findChildren<QObject *>();
    for (QObject *o : all) {
        if (isInternal(o))
            continue;
        const QString key = o->objectName();
        const QByteArray cls = o->metaObject()->className();
        if (cls == "QLabel") {
            auto *l = static_cast<QLabel *>(o);
            out.append({key, [l] { return l->text(); }, [l](const QString &t) { l->setText(t); }});
        } else if (cls == "QPushButton" || cls == "QToolButton" || cls == "QCheckBox" || cls == "QRadioButton") {
            auto *b = static_cast<QAbstractButton *>(o);
            out.append({key, [b] { return b->text(); }, [b](const QString &t) { b->setText(t); }});
        } else if (cls == "QGroupBox") {
            auto *g = static_cast<QGroupBox *>(o);
            out.append({key, [g] { return g->title(); }, [g](const QString &t) { g->setTitle(t); }});
        } else if (cls == "QAction") {
            auto *a = static_cast<QAction *>(o);
            out.append({key, [a] { return a->text(); }, [a](const QString &t) { a->setText(t); }});
        } else if (cls == "QMenu") {
            auto *m = static_cast<QMenu *>(o);
            out.append({key, [m] { return m->title(); }, [m](const QString &t) { m->setTitle(t); }});
        } else if (o->isWidgetType()) {
            int index = -1;
            if (QTabWidget *tabs = tabOfPage(static_cast<QWidget *>(o), &index)) {
                auto *page = static_cast<QWidget *>(o);
                out.append({key,
                            [tabs, page] { return tabs->tabText(tabs->indexOf(page)); },
                            [tabs, page](const QString &t) { tabs->setTabText(tabs->indexOf(page), t); }});
            }
        }
    }
    return out;
}

} // namespace

void translateForm(QWidget *form, bool captionCapture)
{
    if (!form)
        return;
    const QString section = form->objectName();
    if (section.isEmpty())
        return;

    // One read and at most one write per pass; the file is not kept between passes.
    IniFile ini(zq::appFile(QStringLiteral("language.cs")));
    const QString captionKey = QStringLiteral("caption");
    QList<Caption> items;
    items.append({captionKey, [form] { return form->windowTitle(); },
                  [form](const QString &t) { form->setWindowTitle(t); }});
    items += captionsOf(form);

    if (captionCapture) {
        bool changed = false;
        for (const Caption &c : std::as_const(items)) {
            if (!ini.value(section, c.key).isEmpty())
                continue;
            ini.setValue(section, c.key, c.get());
            changed = true;
        }
        if (changed)
            ini.save();   // an unwritable file is not reported
        // The form's own caption is read back in both modes; components stay as they are.
        const QString caption = ini.value(section, captionKey);
        if (!caption.isEmpty())
            form->setWindowTitle(caption);
        return;
    }

    // Only texts the file holds are applied: a missing key keeps the design text
    // rather than turning into the component's name.
    for (const Caption &c : std::as_const(items)) {
        const QString text = ini.value(section, c.key);
        if (!text.isEmpty())
            c.set(text);
    }
}

} // namespace zq::core
