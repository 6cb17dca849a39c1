/*
 * Creates the closing buttons of a picker, adds them to the given row and hands them back through
 * the reference parameters.
 */
#include "PickerButtons.h"

#include "FrmBase.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QShortcut>

namespace zq::dinein {

void addPickerButtons(TFrmBase *picker, QBoxLayout *row, QPushButton *&ok, QPushButton *&close,
                      QPushButton *&help, const std::function<void()> &confirm)
{
    ok = TFrmBase::makeButton(picker, QStringLiteral("btnOk"), QStringLiteral("确定(F4)"));
    close = TFrmBase::makeButton(picker, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    help = TFrmBase::makeButton(picker, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    for (QPushButton *b : {ok, close, help})
        row->addWidget(b);
    // With the picker as context object, confirm is no longer called once the picker is destroyed;
    // whatever confirm captures must live as long as the picker.
    QObject::connect(ok, &QPushButton::clicked, picker, confirm);
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_F4), picker), &QShortcut::activated, picker, confirm);
    QObject::connect(close, &QPushButton::clicked, picker, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, picker, &TFrmBase::F1Execute);
}

} // namespace zq::dinein
