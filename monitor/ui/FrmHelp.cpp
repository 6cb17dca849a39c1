/*
 * Shows the commands of the command box as plain text in a dialog. The static lines() holds the
 * text, the constructor joins it into one label, and the close button, Enter or Esc ends the
 * dialog.
 */
#include "FrmHelp.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zq::cookboard {

// Static, so the text can be read without creating a dialog. Each entry becomes one line of the
// label.
QStringList TFrmHelp::lines()
{
    return {QStringLiteral("操作帮助:"),
            QStringLiteral("选择窗体： * 窗体数字 回车  例如： *1 按回车选择1号窗体 窗体选择后会显示不同于其他窗体的颜色"),
            QStringLiteral("选择出品:  + 出品序号 回车"),
            QStringLiteral("完成出品:  - 出品序号 回车"),
            QStringLiteral("选择未显示的台到第4窗体:  / 房台号 回车"),
            QStringLiteral("整单完成:  -- 回车（厨房出品此功能无效）")};
}

TFrmHelp::TFrmHelp(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmHelp"));
    setWindowTitle(QStringLiteral("操作帮助"));
    auto *top = new QVBoxLayout(this);
    lblText = new QLabel(lines().join(QLatin1Char('\n')), this);
    lblText->setObjectName(QStringLiteral("lblText"));
    QFont f = lblText->font();
    f.setPixelSize(16);
    lblText->setFont(f);
    top->addWidget(lblText);
    auto *bar = new QHBoxLayout;
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    bar->addStretch(1);
    bar->addWidget(btnClose);
    top->addLayout(bar);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrmHelp::keyPressEvent(QKeyEvent *event)
{
    // Both the main Enter key and the one on the number pad count; returning here keeps them from
    // the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    TFrmBase::keyPressEvent(event);   // Esc closes as in every dialog
}

} // namespace zq::cookboard

#include "moc_FrmHelp.cpp"
