#pragma once
// One row of the editor's video list: the title and a small player that previews the video
// silently at its start, quarter, half and three quarters, 2 s each; play runs it whole with
// sound, stop returns to the preview.

#include "workbooks/ui/videoplayer.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class QTimer;
class QVideoWidget;

namespace Ui
{
class CVideoWidgetItem;
}

class CVideoWidgetItem : public QWidget
{
    Q_OBJECT
public:
    static constexpr int PreviewIntervalMs = 2000;

    explicit CVideoWidgetItem(QWidget *parent = nullptr);
    ~CVideoWidgetItem() override;

    void setUrl(const QUrl &url);
    void setTitle(QString title);
    QString title() const { return m_title; }
    QString filePath() const { return m_filePath; }
    void startPreview(bool on);

    // Reached through the buttons and the preview timer.
    void on_playButton_clicked();
    void onPreviewTimer();
    void on_stopButton_clicked();

    IVideoPlayer *player() const { return m_player.get(); }
    QTimer *previewTimer() const { return m_pPreviewTimer; }
    int previewStep() const { return m_previewStep; }

    std::unique_ptr<Ui::CVideoWidgetItem> ui;

private:
    QVideoWidget *m_pVideoWidget = nullptr;
    std::unique_ptr<IVideoPlayer> m_player;
    QString m_title;
    QString m_filePath;
    qint64 m_duration = 0;
    QTimer *m_pPreviewTimer = nullptr;
    int m_previewStep = 0;
};
