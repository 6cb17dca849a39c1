#pragma once
#include "FrmBase.h"

#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

// "厨师确认": one button per cook; a click, or the cook's number typed into
// "厨师编号", names the chef. The back office's output list and the monitor's
// kitchen stations both confirm dishes with it.
class TFrmBaseSelCS : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseSelCS(QWidget *parent = nullptr);

    static constexpr int ButtonWidth = 110;
    static constexpr int ButtonHeight = 60;

    // What is being confirmed (the dish), shown above the cooks.
    void setHeading(const QString &text);

    // Results.
    bool Chosen = false;
    QString ChosenName;

    QLabel *lblHeading;           // the dish
    QScrollArea *sbChefs;         // the vertically scrolling panel
    QWidget *pnlChefs;            // its content, holding the buttons
    QPushButton *btnUp;           // scrolls up while held
    QPushButton *btnDown;         // scrolls down while held
    QLineEdit *edtCode;           // 厨师编号: E_ID + Enter
    QPushButton *btnExit;         // 退出

    // The chef buttons of the last fill, in order (their property "autId" is the employee's Aut_ID).
    QList<QPushButton *> chefButtons() const { return m_buttons; }

public slots:
    void fillChefs();
    // Chooses the one cook whose E_ID is the typed number; otherwise clears the field.
    void chooseByCode();

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(const QString &name);

    QList<QPushButton *> m_buttons;
    QStringList m_codes;   // E_ID of each button's cook
};
