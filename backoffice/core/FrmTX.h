#pragma once
#include <QWidget>

class QLabel;
class QTimer;

// Reminder that slides up at the bottom right corner of the screen and closes
// itself after 13 seconds.
class TFrmTX : public QWidget {
    Q_OBJECT
public:
    explicit TFrmTX(QWidget *parent = nullptr);
    ~TFrmTX() override;

    QLabel *Label1;   // large digits
    QLabel *Label3;   // place name
    QTimer *Timer1;   // 100 ms
    int Ticks = 0;

public slots:
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *e) override;
};

// The reminder shown last (cleared when it closes).
extern TFrmTX *FrmTX;
