#pragma once
#include "FrmBase.h"

class QCalendarWidget;
class QPushButton;

// "万年历": a calendar as a child window of the frame.
class TFrmCDate : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmCDate(QWidget *parent = nullptr);
    ~TFrmCDate() override;

    QCalendarWidget *Calendar1;
    QPushButton *sptHelp;   // 帮助(&F1)
    QPushButton *cbtClose;  // 关闭

protected:
    void changeEvent(QEvent *e) override;
    void FormShow() override;

private:
    void maximise();
};

extern TFrmCDate *FrmCDate;
