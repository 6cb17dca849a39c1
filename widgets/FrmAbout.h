#pragma once
#include "FrmBase.h"

class QLabel;
class QPlainTextEdit;
class QTabWidget;

// "关于": the branding of tmp/Temp.db. Any key closes it.
class TFrmAbout : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget *parent = nullptr);

    QTabWidget *bsSkinPageControl1;
    QLabel *bsSkinDBText1;          // Title
    QPlainTextEdit *bsSkinDBMemo1;  // About
    QLabel *DBImage1;               // AboutImg

protected:
    void keyPressEvent(QKeyEvent *e) override;
};
