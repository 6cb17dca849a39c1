/*
 * Shows the branding's picture beside a tab with its title and text. The constructor builds the
 * widgets and loads the branding once, so an open window does not follow later changes to it. The
 * text box and the tab widget refuse focus, which lets key presses arrive at the window's own
 * handler, where they close it.
 */
#include "FrmAbout.h"

#include "Branding.h"
#include "DM.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

using zq::core::Branding;
using zq::core::DM;

TFrmAbout::TFrmAbout(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowTitle(QStringLiteral("关于") + QStringLiteral("--") + QApplication::applicationDisplayName());
    resize(480, 300);

    auto *layout = new QHBoxLayout(this);
    DBImage1 = new QLabel(this);
    DBImage1->setObjectName(QStringLiteral("DBImage1"));
    DBImage1->setFixedSize(140, 200);
    DBImage1->setScaledContents(true);
    layout->addWidget(DBImage1);

    bsSkinPageControl1 = new QTabWidget(this);
    bsSkinPageControl1->setObjectName(QStringLiteral("bsSkinPageControl1"));
    auto *page = new QWidget(bsSkinPageControl1);
    page->setObjectName(QStringLiteral("bsSkinTabSheet1"));
    auto *pageLayout = new QVBoxLayout(page);
    bsSkinDBText1 = new QLabel(page);
    bsSkinDBText1->setObjectName(QStringLiteral("bsSkinDBText1"));
    QFont big = bsSkinDBText1->font();
    big.setPixelSize(18);
    big.setBold(true);
    bsSkinDBText1->setFont(big);
    bsSkinDBMemo1 = new QPlainTextEdit(page);
    bsSkinDBMemo1->setObjectName(QStringLiteral("bsSkinDBMemo1"));
    bsSkinDBMemo1->setReadOnly(true);
    bsSkinDBMemo1->setFocusPolicy(Qt::NoFocus);   // keys reach the window, which closes on any
    pageLayout->addWidget(bsSkinDBText1);
    pageLayout->addWidget(bsSkinDBMemo1);
    bsSkinPageControl1->addTab(page, QStringLiteral("联系方式 "));
    bsSkinPageControl1->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(bsSkinPageControl1, 1);

    // Without DM, or without a branding record, title and text stay empty and the window still
    // opens.
    if (const auto brand = DM ? Branding::load(DM->OEMCon) : std::nullopt) {
        bsSkinDBText1->setText(brand->title);
        bsSkinDBMemo1->setPlainText(brand->about);
        QPixmap pm;
        if (pm.loadFromData(brand->aboutImg))
            DBImage1->setPixmap(pm);
    }
    // Covers both a missing record and image data that cannot be read; the layout then gives the
    // picture's 140 pixels to the tab.
    if (DBImage1->pixmap().isNull())
        DBImage1->hide();
}

void TFrmAbout::keyPressEvent(QKeyEvent *e)
{
    // The base goes first, since it treats Enter as a move to the next field; the window closes
    // whichever way the key was handled. F1 and Ctrl+F1 are taken by the base's shortcuts before
    // they get here.
    TFrmBase::keyPressEvent(e);
    close();
}

#include "moc_FrmAbout.cpp"
