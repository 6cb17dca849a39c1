#include "AdVideoPlayer.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMediaPlayer>
#include <QPluginLoader>
#include <QUrl>
#include <QVideoWidget>

#include <cmath>

namespace zq::pos {

namespace {

// The GStreamer elements Qt's GStreamer back end decodes and converts through
// (gstreamer1.0-plugins-base); without them playing fails hard. Looked up through
// the library itself so that the till does not link against GStreamer.
bool gstreamerCanPlay()
{
    QLibrary gst(QStringLiteral("gstreamer-1.0"), 0);
    if (!gst.load())
        return false;
    using InitCheck = int (*)(int *, char ***, void **);
    using FactoryFind = void *(*)(const char *);
    using Unref = void (*)(void *);
    auto init = reinterpret_cast<InitCheck>(gst.resolve("gst_init_check"));
    auto find = reinterpret_cast<FactoryFind>(gst.resolve("gst_element_factory_find"));
    auto unref = reinterpret_cast<Unref>(gst.resolve("gst_object_unref"));
    if (!init || !find || !unref || !init(nullptr, nullptr, nullptr))
        return false;
    for (const char *element : {"uridecodebin", "videoconvert", "audioconvert", "volume"}) {
        void *factory = find(element);
        if (!factory)
            return false;
        unref(factory);
    }
    return true;
}

} // namespace

bool AdVideoPlayer::backEndUsable()
{
    // Qt Multimedia ends the program when it finds no back end, so one is looked
    // for first: a media plugin that loads, the one QT_MEDIA_BACKEND names if set.
    const QString wanted = qEnvironmentVariable("QT_MEDIA_BACKEND");
    const QString suffix = QStringLiteral("mediaplugin.so");
    QStringList found;
    for (const QString &path : QCoreApplication::libraryPaths()) {
        const QDir dir(QDir(path).filePath(QStringLiteral("multimedia")));
        for (const QString &file : dir.entryList({QStringLiteral("lib*") + suffix}, QDir::Files)) {
            const QString key = file.mid(3, file.size() - 3 - suffix.size());
            if ((wanted.isEmpty() || key == wanted) && !found.contains(key)
                && QPluginLoader(dir.filePath(file)).load())
                found << key;
        }
    }
    if (found.isEmpty())
        return false;
    // GStreamer is the back end of choice here when present.
    const QString key = found.contains(QStringLiteral("gstreamer")) ? QStringLiteral("gstreamer") : found.first();
    return key != QLatin1String("gstreamer") || gstreamerCanPlay();
}

namespace {

class QtAdVideoPlayer : public AdVideoPlayer {
public:
    QtAdVideoPlayer()
        : m_video(new QVideoWidget)
    {
        m_player.setAudioOutput(&m_audio);
        m_player.setVideoOutput(m_video);
        QObject::connect(&m_player, &QMediaPlayer::positionChanged, [this](qint64 pos) {
            if (onPosition)
                onPosition(pos, m_player.duration());
        });
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia && onEnded)
                onEnded();
            else if (s == QMediaPlayer::InvalidMedia)
                failed(m_player.errorString());
        });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, [this](QMediaPlayer::Error, const QString &why) {
            failed(why);
        });
    }
    ~QtAdVideoPlayer() override
    {
        m_player.stop();
        if (m_owned)
            delete m_video;
    }

    QWidget *takeVideoWidget() override
    {
        m_owned = false;
        return m_video;
    }
    void play(const QString &file) override
    {
        m_player.stop();
        m_failedOnce = false;
        m_player.setSource(QUrl::fromLocalFile(file));
        m_player.play();
    }
    void stop() override { m_player.stop(); }
    int volume() const override { return int(std::lround(m_audio.volume() * 10000.0)); }
    void setVolume(int volume) override { m_audio.setVolume(float(qBound(0, volume, 10000)) / 10000.0f); }

    bool available() const { return m_player.isAvailable(); }

private:
    // Reported once per file: a broken file raises both an error and InvalidMedia.
    void failed(const QString &why)
    {
        if (m_failedOnce)
            return;
        m_failedOnce = true;
        if (onError)
            onError(why.isEmpty() ? QStringLiteral("无法播放") : why);
    }

    QMediaPlayer m_player;
    QAudioOutput m_audio;
    QVideoWidget *m_video;
    bool m_owned = true;
    bool m_failedOnce = false;
};

} // namespace

std::unique_ptr<AdVideoPlayer> AdVideoPlayer::createDefault()
{
    if (!backEndUsable())
        return nullptr;
    auto player = std::make_unique<QtAdVideoPlayer>();
    if (!player->available())
        return nullptr;
    return player;
}

} // namespace zq::pos
