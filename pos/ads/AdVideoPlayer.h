#pragma once
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace zq::pos {

// What the advertising screen needs of a video player: play a file into its
// window, report position and end, linear volume 0-10000. Tests use a fake.
class AdVideoPlayer {
public:
    virtual ~AdVideoPlayer() = default;
    // The window the video is drawn in; the screen takes ownership.
    virtual QWidget *takeVideoWidget() = 0;
    virtual void play(const QString &file) = 0;
    virtual void stop() = 0;
    virtual int volume() const = 0;
    virtual void setVolume(int volume) = 0;

    std::function<void(qint64 position, qint64 duration)> onPosition;
    std::function<void()> onEnded;
    // The file cannot be played (no decoder, broken file, no media back end).
    std::function<void(const QString &why)> onError;

    // The real player (Qt Multimedia); nullptr when the station has no media back end.
    static std::unique_ptr<AdVideoPlayer> createDefault();
    // Whether Qt Multimedia finds a back end it can play through (asked before any
    // of it is created: without one it would end the program).
    static bool backEndUsable();
};

} // namespace zq::pos
