#pragma once
// What a video row needs of a media player, so the row can run on a stand-in without a
// media back end. The default is QMediaPlayer drawing into the row's video surface.

#include <QUrl>

#include <functional>
#include <memory>

class QVideoWidget;

class IVideoPlayer
{
public:
    virtual ~IVideoPlayer() = default;
    virtual void setMedia(const QUrl &url) = 0;
    // Milliseconds; 0 while not known.
    virtual qint64 duration() const = 0;
    virtual qint64 position() const = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual int volume() const = 0;
    virtual void setVolume(int volume) = 0;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;

    using Factory = std::function<std::unique_ptr<IVideoPlayer>(QVideoWidget *surface)>;
    // Makes the players of new video rows; tests install a stand-in, null restores the default.
    static void setFactory(Factory factory);
    static std::unique_ptr<IVideoPlayer> create(QVideoWidget *surface);
};
