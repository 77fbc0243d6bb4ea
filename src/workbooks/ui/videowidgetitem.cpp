/*
 * Runs one player in two ways: a muted preview that a timer moves through the video, and a full
 * run with sound. setUrl loads the video, makes the timer once and starts the preview; the buttons
 * then switch between the two ways.
 */
#include "workbooks/ui/videowidgetitem.h"

#include "ui_videowidgetitem.h"

#include <QStyle>
#include <QTimer>
#include <QVideoWidget>

CVideoWidgetItem::CVideoWidgetItem(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CVideoWidgetItem>())
{
    ui->setupUi(this);
    m_pVideoWidget = new QVideoWidget(this);
    m_pVideoWidget->setGeometry(2, 20, 296, 140);
    m_pVideoWidget->show();
    m_player = IVideoPlayer::create(m_pVideoWidget);
    ui->playButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    ui->stopButton->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    connect(ui->playButton, &QPushButton::clicked, this, &CVideoWidgetItem::on_playButton_clicked);
    connect(ui->stopButton, &QPushButton::clicked, this, &CVideoWidgetItem::on_stopButton_clicked);
}

CVideoWidgetItem::~CVideoWidgetItem() = default;

void CVideoWidgetItem::setUrl(const QUrl &url)
{
    m_player->setMedia(url);
    m_duration = m_player->duration();
    m_filePath = url.path(QUrl::FullyDecoded);
    m_player->play();
    if (!m_pPreviewTimer) {
        m_pPreviewTimer = new QTimer(this);
        connect(m_pPreviewTimer, &QTimer::timeout, this, &CVideoWidgetItem::onPreviewTimer);
    }
    startPreview(true);
}

void CVideoWidgetItem::setTitle(QString title)
{
    m_title = title;
    ui->titleLabel->setText(title);
}

void CVideoWidgetItem::startPreview(bool on)
{
    // The timer exists only after setUrl, so stop does nothing on a row without a video.
    if (!m_pPreviewTimer)
        return;
    if (!on) {
        m_pPreviewTimer->stop();
        return;
    }
    m_player->play();
    m_pPreviewTimer->start(PreviewIntervalMs);
    m_previewStep = 0;
    m_player->setVolume(0);
}

void CVideoWidgetItem::on_playButton_clicked()
{
    // A timer left running would keep seeking away from the full run.
    if (m_pPreviewTimer)
        m_pPreviewTimer->stop();
    m_player->setVolume(100);
    m_player->setPosition(0);
    m_player->play();
}

void CVideoWidgetItem::onPreviewTimer()
{
    // Read on each tick, as the length may still be 0 right after setMedia; every step then seeks
    // to 0.
    m_duration = m_player->duration();
    const int step = m_previewStep++;
    // For 8000 ms, step 5 gives 5 % 4 = 1 and seeks to 2000.
    m_player->setPosition(qint64((step % 4) * 0.25 * double(m_duration)));
}

void CVideoWidgetItem::on_stopButton_clicked()
{
    startPreview(true);
}
