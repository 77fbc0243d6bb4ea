/*
 * Wraps a QMediaPlayer behind the player interface and hands out players through one replaceable
 * factory. create asks the installed factory first and falls back to the wrapper, so a factory
 * affects only players created after it is set.
 */
#include "workbooks/ui/videoplayer.h"

#include <QMediaContent>
#include <QMediaPlayer>
#include <QVideoWidget>

namespace
{

class MediaVideoPlayer : public IVideoPlayer
{
public:
    explicit MediaVideoPlayer(QVideoWidget *surface)
    {
        if (surface)
            m_player.setVideoOutput(surface);
    }
    void setMedia(const QUrl &url) override { m_player.setMedia(QMediaContent(url)); }
    qint64 duration() const override { return m_player.duration(); }
    qint64 position() const override { return m_player.position(); }
    void setPosition(qint64 ms) override { m_player.setPosition(ms); }
    int volume() const override { return m_player.volume(); }
    void setVolume(int volume) override { m_player.setVolume(volume); }
    bool isPlaying() const override { return m_player.state() == QMediaPlayer::PlayingState; }
    void play() override { m_player.play(); }

private:
    QMediaPlayer m_player;
};

IVideoPlayer::Factory &factory()
{
    // Built on first use, so it is ready however early setFactory or create is called.
    static IVideoPlayer::Factory f;
    return f;
}

} // namespace

void IVideoPlayer::setFactory(Factory f)
{
    factory() = std::move(f);
}

std::unique_ptr<IVideoPlayer> IVideoPlayer::create(QVideoWidget *surface)
{
    // An empty std::function tests false, which is how a null factory brings the default back.
    if (factory())
        return factory()(surface);
    return std::make_unique<MediaVideoPlayer>(surface);
}
