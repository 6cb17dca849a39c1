/*
 * Shows advertising pictures or videos on the customers' monitor, above a strip with the logo, the
 * bill lines and the amount due. The first show queues FormShow, which places the window and calls
 * load; load rescans the folder, sets the picture timer and lets applyMode choose the page.
 * Pictures advance on the timer, videos when the player reports an end, and both share m_index.
 * The player is made only when a video is first needed, and a failure turns the screen to pictures
 * until the settings dialog has been opened again.
 */
#include "FrmBaseAD.h"

#include "BillLineDelegate.h"
#include "PosSettings.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zq::pos {

namespace {

// A missing key reads as its own name; here that means "not set".
QString adSetting(const QString &key)
{
    const QString v = PosSettings::text(key);
    return v == key ? QString() : v;
}

// Draws each bill line as one white text built by lineText, so the view needs no columns of its
// own.
class AdLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills the option from the model, so it must come first or it would
        // overwrite the text and colour set below.
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = TFrmBaseAD::lineText(index);
        option->palette.setColor(QPalette::Text, Qt::white);
    }
};

// A given player, handed over the first time a video is to be shown.
TFrmBaseAD::PlayerMaker handOver(std::unique_ptr<AdVideoPlayer> player)
{
    // With no player given, the real one is still made late: only the function is passed on here,
    // not its result.
    if (!player)
        return &AdVideoPlayer::createDefault;
    // std::function needs a copyable target and a unique_ptr is not, so the pointer is shared by
    // the copies of the lambda. A second call would yield null, which is fine because ensurePlayer
    // calls its maker once.
    auto held = std::make_shared<std::unique_ptr<AdVideoPlayer>>(std::move(player));
    return [held] { return std::move(*held); };
}

} // namespace

TFrmBaseAD::TFrmBaseAD(const QString &appPath, std::unique_ptr<AdVideoPlayer> player, QWidget *parent)
    : TFrmBaseAD(appPath, handOver(std::move(player)), parent)
{
}

TFrmBaseAD::TFrmBaseAD(const QString &appPath, PlayerMaker makePlayer, QWidget *parent)
    : QWidget(parent)
    , m_appPath(appPath)
    , m_makePlayer(std::move(makePlayer))
{
    setObjectName(QStringLiteral("FrmBaseAD"));
    setWindowFlag(Qt::FramelessWindowHint);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Page 0 holds the picture and page 1 the video; applyMode, load and Timer1Timer rely on these
    // numbers.
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setTabPosition(QTabWidget::South);
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    // An explicit minimum overrides the label's own hint, so a large picture cannot force the
    // window to grow.
    Image1->setMinimumSize(1, 1);
    PageControl->addTab(Image1, defaultTitle());

    auto *videoPage = new QWidget;
    auto *vl = new QVBoxLayout(videoPage);
    // The player's own window goes in here once a video is to be shown.
    VideoWindow = new QWidget;
    VideoWindow->setObjectName(QStringLiteral("VideoWindow"));
    auto *videoLayout = new QVBoxLayout(VideoWindow);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    vl->addWidget(VideoWindow, 1);
    auto *bars = new QHBoxLayout;
    PositionBar = new QSlider(Qt::Horizontal);
    PositionBar->setObjectName(QStringLiteral("PositionBar"));
    VolumeBar = new QSlider(Qt::Horizontal);
    VolumeBar->setObjectName(QStringLiteral("VolumeBar"));
    // The same 0-10000 scale as AdVideoPlayer's volume, so values pass between them unconverted.
    VolumeBar->setRange(0, 10000);
    bars->addWidget(PositionBar, 4);
    bars->addWidget(VolumeBar, 1);
    vl->addLayout(bars);
    PageControl->addTab(videoPage, defaultTitle());
    outer->addWidget(PageControl, 1);

    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("Strip"));
    strip->setFixedHeight(113);
    strip->setAutoFillBackground(true);
    strip->setStyleSheet(QStringLiteral("#Strip { background: black; }"));
    auto *sl = new QHBoxLayout(strip);
    sl->setContentsMargins(0, 0, 0, 0);
    Image2 = new QLabel;
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(113, 113);
    Image2->setScaledContents(true);
    // QLabel has no double-click signal, so eventFilter catches the event and opens the settings.
    Image2->installEventFilter(this);
    sl->addWidget(Image2);
    DBCtrlGrid1 = new QListView;
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    // Lines run down and wrap into columns, three across the strip.
    DBCtrlGrid1->setFlow(QListView::TopToBottom);
    DBCtrlGrid1->setWrapping(true);
    DBCtrlGrid1->setResizeMode(QListView::Adjust);
    DBCtrlGrid1->setStyleSheet(QStringLiteral("background: black; color: white;"));
    // The view does not take ownership of a delegate; the parent given here makes sure it is
    // deleted.
    DBCtrlGrid1->setItemDelegate(new AdLineDelegate(DBCtrlGrid1));
    DBCtrlGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    DBCtrlGrid1->setFocusPolicy(Qt::NoFocus);
    sl->addWidget(DBCtrlGrid1, 1);
    gbTotal = new QGroupBox(QStringLiteral("合计"));
    gbTotal->setObjectName(QStringLiteral("gbTotal"));
    auto *tl = new QVBoxLayout(gbTotal);
    lblCaption = new QLabel(QStringLiteral("应收金额："));
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setStyleSheet(QStringLiteral("color: yellow;"));
    lblAmount = new QLabel(QStringLiteral("0.00"));
    lblAmount->setObjectName(QStringLiteral("lblAmount"));
    lblAmount->setStyleSheet(QStringLiteral("color: white;"));
    tl->addWidget(lblCaption);
    tl->addWidget(lblAmount);
    sl->addWidget(gbTotal);
    outer->addWidget(strip);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TFrmBaseAD::Timer1Timer);
    // The slider exists before any player does, so moving it early must do nothing.
    connect(VolumeBar, &QSlider::valueChanged, this, [this](int v) {
        if (m_player)
            m_player->setVolume(v);
    });

    // Done last, when the list and labels that bindLines and ShowAmount touch exist.
    CustomerScreen::setCurrent(this);
}

TFrmBaseAD::~TFrmBaseAD()
{
    Timer1->stop();
    // The player goes before its video window, a child of this one.
    m_player.reset();
}

QString TFrmBaseAD::folder() const
{
    return QDir(m_appPath).filePath(QStringLiteral("ADimage"));
}

// Joins the fields of one bill line with single spaces and leaves out empty ones, so no double
// gaps appear: number 1, name Tea, amount 2, price 3.00 and nothing else gives "1 Tea 2 3.00".
QString TFrmBaseAD::lineText(const QModelIndex &line)
{
    auto role = [&line](int r) { return line.data(r).toString(); };
    QStringList parts{role(BillLineDelegate::NoRole), role(BillLineDelegate::NameRole),
                      role(BillLineDelegate::AmountRole), role(BillLineDelegate::PriceRole),
                      role(BillLineDelegate::JPriceRole), role(BillLineDelegate::WaysRole)};
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

void TFrmBaseAD::bindLines(QAbstractItemModel *lines)
{
    // The view does not own the model; whoever passes it in must keep it alive or unbind it.
    DBCtrlGrid1->setModel(lines);
}

void TFrmBaseAD::ShowAmount(const QString &caption, const QString &amount)
{
    lblCaption->setText(caption);
    lblAmount->setText(amount);
}

void TFrmBaseAD::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Show events come again whenever the window is hidden and reopened, but placing and loading
    // must happen once. The zero timer puts that off until the show event is finished.
    if (!m_shown) {
        m_shown = true;
        QTimer::singleShot(0, this, &TFrmBaseAD::FormShow);
    }
}

bool TFrmBaseAD::eventFilter(QObject *o, QEvent *e)
{
    if (o == Image2 && e->type() == QEvent::MouseButtonDblClick) {
        Image2DblClick();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// Takes the first screen that is not the primary one, or gives nullptr on a station with a single
// monitor.
QScreen *TFrmBaseAD::customerMonitor()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            return screen;
    }
    return nullptr;
}

void TFrmBaseAD::FormShow()
{
    // The customers' monitor; the start screen opens this one only when there is one.
    if (QScreen *monitor = customerMonitor()) {
        // The window must lie on the customers' monitor before it is maximized below, since
        // maximizing fills the screen it is on.
        setScreen(monitor);
        move(monitor->geometry().topLeft());
    }
    setWindowState(windowState() | Qt::WindowMaximized);
    load(8);
    const QString logo = QDir(m_appPath).filePath(QStringLiteral("logo.jgp"));
    if (QFileInfo::exists(logo))
        Image2->setPixmap(QPixmap(logo));
}

// Rebuilds both lists from the folder, creating it when missing. False means it neither exists nor
// could be made; both lists are then empty.
bool TFrmBaseAD::scanFolder()
{
    m_pictures.clear();
    m_videos.clear();
    QDir dir(folder());
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return false;
    // QDir sorts by name unless told otherwise, so file names decide the playing order.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (name.contains(QLatin1String(".jpg")))
            m_pictures << name;
        else if (name.contains(QLatin1String(".avi")))
            m_videos << name;
    }
    return true;
}

// Rereads folder and settings and starts over. emptyInterval is the number of seconds used when
// ADTime is empty, negative or no number: at start "" gives 8 seconds, "5" gives 5000 ms, and "0"
// leaves the timer stopped.
void TFrmBaseAD::load(int emptyInterval)
{
    // Stopped before the lists change, so an early return leaves no timer running over an empty
    // list.
    Timer1->stop();
    m_index = 0;
    if (!scanFolder())
        return;
    const QString time = adSetting(QStringLiteral("ADTime")).trimmed();
    bool ok = true;
    int seconds = time.isEmpty() ? emptyInterval : time.toInt(&ok);
    // A value that is no number would have stopped the screen; it counts as empty.
    if (!ok || seconds < 0)
        seconds = emptyInterval;
    Timer1->setInterval(seconds * 1000);
    // Interval 0 means no change of picture (a zero timer would spin).
    if (!m_pictures.isEmpty() && seconds > 0)
        Timer1->start();

    const QString title = adSetting(QStringLiteral("ADTitle"));
    if (!title.isEmpty()) {
        PageControl->setTabText(0, title);
        PageControl->setTabText(1, title);
    }
    // Comes after the scan and the index reset, because it may start the first video at once.
    applyMode();
}

void TFrmBaseAD::applyMode()
{
    // A failure outweighs the setting, so ADIndex may still say video while pictures are shown.
    const bool videoMode =
        !m_videoFailed && adSetting(QStringLiteral("ADIndex")).trimmed() == QLatin1String("1");
    PageControl->setTabVisible(0, !videoMode);
    PageControl->setTabVisible(1, videoMode);
    PageControl->setCurrentIndex(videoMode ? 1 : 0);
    // Stops a running video on each change, including the switch to pictures, where it would
    // otherwise play on behind the hidden page.
    if (m_player)
        m_player->stop();
    m_playingVideo.clear();
    // Kept as the last step: a player that cannot be made leads through videoFailedWith back into
    // this method, and that inner call, with m_videoFailed set, has already chosen the picture
    // page.
    if (videoMode && !m_videos.isEmpty())
        playVideo(0);
}

// Makes the player on first use and connects its callbacks; returns false when there is none. The
// maker is dropped after one call, so later calls answer false at once instead of trying again.
bool TFrmBaseAD::ensurePlayer()
{
    if (m_player)
        return true;
    if (m_makePlayer)
        m_player = m_makePlayer();
    m_makePlayer = nullptr;   // one try: a station without a media back end keeps its pictures
    if (!m_player)
        return false;
    // Adding it to the layout makes VideoWindow its parent and thereby its owner.
    if (QWidget *video = m_player->takeVideoWidget())
        VideoWindow->layout()->addWidget(video);
    m_player->onPosition = [this](qint64 pos, qint64 duration) {
        // The range goes first because a slider clamps its value to the current range. Both
        // numbers are 64-bit and are capped to what an int holds: 3000000000 becomes 2147483647.
        PositionBar->setRange(0, int(qMin<qint64>(duration, INT_MAX)));
        PositionBar->setValue(int(qMin<qint64>(pos, INT_MAX)));
    };
    m_player->onEnded = [this] { videoEnded(); };
    // Reported from inside the player's own calls: handled once they have returned.
    m_player->onError = [this](const QString &why) {
        // The queued call is tied to this window, so it is dropped if the window is gone by then;
        // the text is copied for the same delay.
        QMetaObject::invokeMethod(this, [this, why] { videoFailedWith(why); }, Qt::QueuedConnection);
    };
    return true;
}

// Switches to pictures for good until the settings dialog resets the flag. Several errors may be
// queued for one file; only the first has an effect.
void TFrmBaseAD::videoFailedWith(const QString &why)
{
    if (m_videoFailed)
        return;
    qWarning("advertising screen: video off, pictures only: %s", qPrintable(why));
    // Must be set before applyMode, which would otherwise pick the video page and try to play
    // again.
    m_videoFailed = true;
    applyMode();
    // Shows the first picture now, as the next tick may be seconds away or, with interval 0, never
    // come.
    if (!m_pictures.isEmpty()) {
        m_index = 0;
        showPicture(0);
    }
}

void TFrmBaseAD::Timer1Timer()
{
    // load starts the timer in video mode too. Such ticks must be ignored, because m_index then
    // counts videos and moving it would skip one.
    if (!PageControl->isTabVisible(0) || m_pictures.isEmpty())
        return;
    // With three pictures and m_index 0 the ticks show 1, 2, 0; a single picture stays at 0.
    m_index = (m_index + 1) % m_pictures.size();
    showPicture(m_index);
}

// The index must lie within m_pictures. When the file has gone, the previous picture stays up
// until a later tick.
void TFrmBaseAD::showPicture(int index)
{
    const QString file = QDir(folder()).filePath(m_pictures.at(index));
    // A picture gone from the folder is skipped quietly.
    if (!QFileInfo::exists(file))
        return;
    Image1->setPixmap(QPixmap(file));
    m_shownPicture = file;
}

void TFrmBaseAD::playVideo(int index)
{
    if (!ensurePlayer()) {
        videoFailedWith(QStringLiteral("没有可用的视频播放组件"));
        return;
    }
    m_playingVideo = QDir(folder()).filePath(m_videos.at(index));
    m_player->play(m_playingVideo);
    // If this moves the bar, its valueChanged handler sends the same volume back to the player,
    // which changes nothing.
    VolumeBar->setValue(m_player->volume());
}

// Moves on to the next video and wraps at the end; a single one repeats, since (0 + 1) % 1 = 0. An
// end reported after a failure or with no videos listed is ignored.
void TFrmBaseAD::videoEnded()
{
    if (m_videos.isEmpty() || !m_player || m_videoFailed)
        return;
    m_index = (m_index + 1) % m_videos.size();
    m_player->stop();
    PositionBar->setValue(0);
    playVideo(m_index);
}

// Reloads whether the dialog was confirmed or left, so files added to the folder are picked up
// either way.
void TFrmBaseAD::Image2DblClick()
{
    TFrmBaseADSet dialog(this);
    dialog.exec();
    // A changed folder may play now; a player that cannot be made is not tried again.
    m_videoFailed = false;
    load(2);
}

TFrmBaseADSet::TFrmBaseADSet(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBaseADSet"));
    setWindowTitle(QStringLiteral("设置"));
    auto *l = new QVBoxLayout(this);
    RadioGroup1 = new QGroupBox(QStringLiteral("播放模式"));
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // Both buttons become children of this group box and so exclude each other; btnOkClick needs
    // to look at only one of them.
    auto *rl = new QHBoxLayout(RadioGroup1);
    rbPicture = new QRadioButton(QStringLiteral("图片模式"));
    rbPicture->setObjectName(QStringLiteral("rbPicture"));
    rbVideo = new QRadioButton(QStringLiteral("影片模式"));
    rbVideo->setObjectName(QStringLiteral("rbVideo"));
    rl->addWidget(rbPicture);
    rl->addWidget(rbVideo);
    l->addWidget(RadioGroup1);
    auto *row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("刷新时间秒")));
    SpinEdit1 = new QSpinBox;
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(0, 300);
    // Only the arrows change it, as on a touch station.
    if (auto *edit = SpinEdit1->findChild<QLineEdit *>())
        edit->setReadOnly(true);
    row1->addWidget(SpinEdit1);
    l->addLayout(row1);
    auto *row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(QStringLiteral("广告标语")));
    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    row2->addWidget(Edit1);
    l->addLayout(row2);
    auto *buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("确定"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnExit = new QPushButton(QStringLiteral("退出"));
    btnExit->setObjectName(QStringLiteral("btnExit"));
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnExit);
    l->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TFrmBaseADSet::btnOkClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    bool ok = false;
    // An unset or unreadable time shows as 0, and larger ones are capped by the spin box: 500
    // shows as 300. Confirming saves the number shown.
    const int seconds = adSetting(QStringLiteral("ADTime")).trimmed().toInt(&ok);
    SpinEdit1->setValue(ok ? seconds : 0);
    Edit1->setText(adSetting(QStringLiteral("ADTitle")));
    const bool video = adSetting(QStringLiteral("ADIndex")).trimmed() == QLatin1String("1");
    rbVideo->setChecked(video);
    rbPicture->setChecked(!video);
}

// Only stores the three settings; the screen that opened the dialog applies them in its next load.
void TFrmBaseADSet::btnOkClick()
{
    PosSettings::write(QStringLiteral("ADIndex"), rbVideo->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    PosSettings::write(QStringLiteral("ADTime"), QString::number(SpinEdit1->value()));
    PosSettings::write(QStringLiteral("ADTitle"), Edit1->text());
    accept();
}

} // namespace zq::pos
