#pragma once
#include "FrmBase.h"

#include <QList>

class QPushButton;
class QScrollArea;
class QWidget;

// "厨师确认": one button per cook; a click names the chef.
class TFrmBaseSelCS : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseSelCS(QWidget *parent = nullptr);

    static constexpr int ButtonWidth = 110;
    static constexpr int ButtonHeight = 60;

    // Results.
    bool Chosen = false;
    QString ChosenName;

    QScrollArea *sbChefs;         // the vertically scrolling panel
    QWidget *pnlChefs;            // its content, holding the buttons
    QPushButton *btnExit;         // 退出

    // The chef buttons of the last fill, in order (their property "autId" is the employee's Aut_ID).
    QList<QPushButton *> chefButtons() const { return m_buttons; }

public slots:
    void fillChefs();

protected:
    void FormShow() override;

private:
    QList<QPushButton *> m_buttons;
};
