#pragma once
#include "AdVideoPlayer.h"
#include "CustomerScreen.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QLabel;
class QListView;
class QModelIndex;
class QScreen;
class QSlider;
class QTabWidget;
class QTimer;

namespace zq::pos {

// The screen facing the customers on the monitor beside the till's own:
// advertising pictures (a slide show on a timer) or videos from <AppPath>/ADimage,
// and along the bottom the lines of the bill being rung up and the amount due.
class TFrmBaseAD : public QWidget, public CustomerScreen {
    Q_OBJECT
public:
    using PlayerMaker = std::function<std::unique_ptr<AdVideoPlayer>()>;

    // player: nullptr takes the Qt Multimedia player. Either is set up only when
    // a video is to be shown.
    explicit TFrmBaseAD(const QString &appPath, std::unique_ptr<AdVideoPlayer> player = nullptr,
                        QWidget *parent = nullptr);
    TFrmBaseAD(const QString &appPath, PlayerMaker makePlayer, QWidget *parent = nullptr);

    // The monitor the screen goes to: the first one that is not the primary
    // (the till's); nullptr on a station with one monitor.
    static QScreen *customerMonitor();
    ~TFrmBaseAD() override;

    static QString defaultTitle() { return QStringLiteral("欢迎光临..."); }
    // What the strip shows of one bill line.
    static QString lineText(const QModelIndex &line);

    QTabWidget *PageControl;   // 0 pictures, 1 videos; tabs at the bottom
    QLabel *Image1;            // the picture
    QWidget *VideoWindow;
    QSlider *PositionBar;
    QSlider *VolumeBar;        // 0-10000, linear
    QLabel *Image2;            // logo (double click: settings)
    QListView *DBCtrlGrid1;    // the bill's lines
    QGroupBox *gbTotal;        // 合计
    QLabel *lblCaption;
    QLabel *lblAmount;
    QTimer *Timer1;            // picture change

    QStringList pictures() const { return m_pictures; }
    QStringList videos() const { return m_videos; }
    int index() const { return m_index; }
    // The file the picture page shows now (empty before the first one).
    QString shownPicture() const { return m_shownPicture; }
    QString playingVideo() const { return m_playingVideo; }
    // The player in use, once a video was to be shown (nullptr before, or when none could be made).
    AdVideoPlayer *player() const { return m_player.get(); }
    // A player could not be made or failed: pictures only from then on.
    bool videoFailed() const { return m_videoFailed; }

    void bindLines(QAbstractItemModel *lines) override;
    void ShowAmount(const QString &caption, const QString &amount) override;

public slots:
    void FormShow();
    void Timer1Timer();
    // Double click on the logo: the settings, then everything read again.
    void Image2DblClick();
    void videoEnded();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Reads ADimage, ADTime (emptyInterval when empty), ADTitle and ADIndex.
    void load(int emptyInterval);
    bool scanFolder();
    void showPicture(int index);
    void playVideo(int index);
    bool ensurePlayer();
    void videoFailedWith(const QString &why);
    void applyMode();
    QString folder() const;

    QString m_appPath;
    PlayerMaker m_makePlayer;
    std::unique_ptr<AdVideoPlayer> m_player;
    bool m_videoFailed = false;
    QStringList m_pictures, m_videos;
    int m_index = 0;
    bool m_shown = false;
    QString m_shownPicture, m_playingVideo;
};

// "设置": the advertising screen's mode, picture interval and title.
class TFrmBaseADSet : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBaseADSet(QWidget *parent = nullptr);

    QGroupBox *RadioGroup1;       // 播放模式
    QRadioButton *rbPicture, *rbVideo;
    QSpinBox *SpinEdit1;    // 刷新时间秒
    QLineEdit *Edit1;       // 广告标语
    QPushButton *btnOk, *btnExit;

public slots:
    void btnOkClick();
};

} // namespace zq::pos
