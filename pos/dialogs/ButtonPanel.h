#pragma once
#include <QColor>
#include <QSize>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QPushButton;
class QScrollArea;

namespace zq::pos {

// A panel of touch buttons built from table rows: in row order, left to right
// and top to bottom, as many to a row as the panel holds whole buttons, with a
// pair of keys that scroll it while held.
class ButtonPanel : public QWidget {
    Q_OBJECT
public:
    ButtonPanel(const QSize &buttonSize, QWidget *parent = nullptr);

    void setColors(const QColor &color, const QColor &fontColor);
    // Replaces the buttons; a button's index is its caption's index.
    void setButtons(const QStringList &captions);
    QList<QPushButton *> buttons() const { return m_buttons; }
    int columns() const { return m_columns; }

    QPushButton *btnUp;
    QPushButton *btnDown;

signals:
    void clicked(int index);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void place();
    QSize m_size;
    QColor m_color, m_fontColor;
    QScrollArea *m_area;
    QWidget *m_inner;
    QGridLayout *m_grid;
    QList<QPushButton *> m_buttons;
    int m_columns = 1;
};

} // namespace zq::pos
