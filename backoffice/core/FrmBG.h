#pragma once
#include <QWidget>

#include <functional>

class QLabel;
class QMdiArea;
class QTimer;

// Background of the frame: a picture filling the area behind the module windows.
// It lies under every child window and comes back into view when the last closes.
class TFrmBG : public QWidget {
    Q_OBJECT
public:
    explicit TFrmBG(QMdiArea *area);
    ~TFrmBG() override;

    QLabel *Image1;
    QTimer *Timer1;   // 3 600 000 ms, disabled; the command box sets its interval

    // Called when the background becomes the active window again (no child left).
    std::function<void()> onActivate;

    // The picture of the design (before main.jpg replaces it).
    static QPixmap designPicture(const QSize &size);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QMdiArea *m_area;
    bool m_ownPicture = false;
    void fill();
};

extern TFrmBG *FrmBG;
