#include "AdVideoPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

#include <cmath>

namespace zq::pos {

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
    auto player = std::make_unique<QtAdVideoPlayer>();
    if (!player->available())
        return nullptr;
    return player;
}

} // namespace zq::pos
