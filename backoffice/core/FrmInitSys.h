#pragma once
#include <QWidget>

class QProgressBar;

// Progress shown while the menus are built. Closing it frees it.
class TFrmInitSys : public QWidget {
    Q_OBJECT
public:
    explicit TFrmInitSys(QWidget *parent = nullptr);
    QProgressBar *bsSkinGauge1;
};
