/*
 * Lays out fixed-size buttons in a scrollable grid and reports a click as the index of its
 * caption. setButtons builds the buttons and then runs place, which derives the column count from
 * the viewport width; resizeEvent runs place again when that count changes. Colours that were set
 * earlier are kept and used for buttons built later.
 */
#include "ButtonPanel.h"

#include "HeldScroll.h"
#include "PosDialogs.h"

#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zq::pos {

ButtonPanel::ButtonPanel(const QSize &buttonSize, QWidget *parent) : QWidget(parent), m_size(buttonSize)
{
    m_area = new QScrollArea(this);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setFrameShape(QFrame::NoFrame);
    m_inner = new QWidget;
    m_grid = new QGridLayout(m_inner);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // m_inner is created without a parent because the scroll area takes ownership of it here.
    m_area->setWidget(m_inner);
    btnUp = new QPushButton(QStringLiteral("▲"), this);
    btnUp->setObjectName(QStringLiteral("btnUp"));
    btnDown = new QPushButton(QStringLiteral("▼"), this);
    btnDown->setObjectName(QStringLiteral("btnDown"));
    for (QPushButton *b : {btnUp, btnDown})
        b->setAutoDefault(false);
    auto *keys = new QVBoxLayout;
    keys->addWidget(btnUp);
    keys->addStretch(1);
    keys->addWidget(btnDown);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_area, 1);
    lay->addLayout(keys);
    // One scroll step is a button's height, so the panel moves by whole rows; the negative step
    // goes up.
    widgets::makeHeldScroll(btnUp, m_area->verticalScrollBar(), -m_size.height());
    widgets::makeHeldScroll(btnDown, m_area->verticalScrollBar(), m_size.height());
}

void ButtonPanel::setColors(const QColor &color, const QColor &fontColor)
{
    m_color = color;
    m_fontColor = fontColor;
    for (QPushButton *b : m_buttons)
        paintButton(b, m_color, m_fontColor);
}

void ButtonPanel::setButtons(const QStringList &captions)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QPushButton(captions.at(i), m_inner);
        b->setObjectName(QStringLiteral("row%1").arg(i));
        b->setProperty("zqRowButton", true);
        b->setAutoDefault(false);
        b->setFixedSize(m_size);
        paintButton(b, m_color, m_fontColor);
        connect(b, &QPushButton::clicked, this, [this, i] { emit clicked(i); });
        m_buttons << b;
    }
    place();
}

void ButtonPanel::place()
{
    const int width = m_area->viewport()->width();
    // The inner qMax guards against dividing by a zero button width, the outer keeps at least one
    // column for the divisions below. With 110-wide buttons and a 500-wide viewport there are 4
    // columns, so index 5 lands in row 1, column 1.
    m_columns = qMax(1, width / qMax(1, m_size.width()));
    for (QPushButton *b : m_buttons)
        m_grid->removeWidget(b);
    for (int i = 0; i < m_buttons.size(); ++i)
        m_grid->addWidget(m_buttons.at(i), i / m_columns, i % m_columns);
}

void ButtonPanel::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const int columns = qMax(1, m_area->viewport()->width() / qMax(1, m_size.width()));
    // Laying the grid out again is skipped while the column count stays the same.
    if (columns != m_columns)
        place();
}

} // namespace zq::pos
