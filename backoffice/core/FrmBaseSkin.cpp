/*
 * Shows a small dialog in which the user types or browses to a style sheet file and applies it as
 * the skin. The path is not checked until 确定 is pressed; the dialog closes with accept() only
 * after the file has been loaded.
 */
#include "FrmBaseSkin.h"

#include "Messenger.h"
#include "Skins.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFrmBaseSkin::TFrmBaseSkin(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseSkin"));
    setWindowTitle(QStringLiteral("更换皮肤"));
    // With CustomizeWindowHint only the listed hints count, so the title bar gets no close button
    // of its own.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);

    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("选择皮肤文件"), this);
    label->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label);
    bsSkinEdit1 = new QLineEdit(this);
    bsSkinEdit1->setObjectName(QStringLiteral("bsSkinEdit1"));
    bsSkinEdit1->setMinimumWidth(320);
    QAction *browse = bsSkinEdit1->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("bsSkinEdit1Button"));
    connect(browse, &QAction::triggered, this, &TFrmBaseSkin::bsSkinEdit1ButtonClick);
    layout->addWidget(bsSkinEdit1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    bsSkinButton1 = new QPushButton(QStringLiteral("确定"), this);
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    // Push buttons in a QDialog are auto-default, so Enter in the path field would otherwise press
    // one of them.
    bsSkinButton1->setAutoDefault(false);
    bsSkinButton2 = new QPushButton(QStringLiteral("关闭"), this);
    bsSkinButton2->setObjectName(QStringLiteral("bsSkinButton2"));
    bsSkinButton2->setAutoDefault(false);
    buttons->addWidget(bsSkinButton1);
    buttons->addWidget(bsSkinButton2);
    layout->addLayout(buttons);
    connect(bsSkinButton1, &QPushButton::clicked, this, &TFrmBaseSkin::bsSkinButton1Click);
    connect(bsSkinButton2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmBaseSkin::bsSkinEdit1ButtonClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Open skin"), QString(),
                                                      QStringLiteral("Qt 样式表 (*.qss)"));
    // The name is empty when the file dialog is cancelled, and the path entered before is then
    // kept.
    if (!file.isEmpty())
        bsSkinEdit1->setText(file);
}

void TFrmBaseSkin::bsSkinButton1Click()
{
    QString error;
    // A failed load returns without closing, so the path can be corrected. The number 1 must match
    // the one given to apply() below, or a different skin from the one just loaded would be shown.
    if (!zq::core::Skins::loadStored(1, bsSkinEdit1->text().trimmed(), &error)) {
        zq::core::Messenger::current().error(QStringLiteral("无法读取皮肤文件：%1").arg(error));
        return;
    }
    // The loaded skin is the one shown from now on.
    zq::core::Skins::apply(1);
    accept();
}

#include "moc_FrmBaseSkin.cpp"
