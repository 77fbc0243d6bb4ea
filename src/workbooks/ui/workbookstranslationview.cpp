/*
 * Runs one animation cycle from two timers. grabBackground comes first, since it takes the
 * snapshot and shows the view; start then sets both timers going without showing anything itself.
 * onProgressTimer advances the strip and at its end turns the fade round. onFade moves m_opacity,
 * which drives both the picture's opacity effect and the veil's alpha in paintEvent, while the
 * phrase and the strip are painted at full strength throughout.
 */
#include "workbooks/ui/workbookstranslationview.h"

#include "app/settings.h"
#include "workbooks/ui/workbooksdialog.h"
#include "workbooks/workbooksmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QMovie>
#include <QPainter>

#include <algorithm>

// Indexed by m_progressStep, from 0 to ProgressSteps inclusive. Raising ProgressSteps without
// adding pictures would leave null entries at the end.
const char *const CWorkbooksTranslationView::progressImages[ProgressSteps + 1] = {
    ":/images/workbooks/Progress=0%.png", ":/images/workbooks/Progress=10%.png",
    ":/images/workbooks/Progress=20%.png", ":/images/workbooks/Progress=30%.png",
    ":/images/workbooks/Progress=40%.png", ":/images/workbooks/Progress=50%.png",
    ":/images/workbooks/Progress=60%.png", ":/images/workbooks/Progress=70%.png",
    ":/images/workbooks/Progress=80%.png", ":/images/workbooks/Progress=90%.png",
    ":/images/workbooks/Progress=100%.png",
};

namespace
{

QString moviePath()
{
    const QString folder
        = CSettings::m_pSettings ? CSettings::m_pSettings->applicationPath() : QCoreApplication::applicationDirPath();
    return folder + QDir::separator() + QStringLiteral("bot3.gif");
}

} // namespace

CWorkbooksTranslationView::CWorkbooksTranslationView(QWidget *parent)
    : QWidget(parent)
{
    m_pMovie = new QMovie(moviePath(), QByteArray(), this);
    m_pMovieLabel = new QLabel(this);
    m_pMovieLabel->setMovie(m_pMovie);
    m_pMovieLabel->resize(PictureWidth, PictureHeight);
    m_pMovieLabel->show();
    m_progressImage.load(QLatin1String(progressImages[0]));
    m_progressTimer.setInterval(ProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &CWorkbooksTranslationView::onProgressTimer);
    m_pOpacityEffect = new QGraphicsOpacityEffect(this);
    m_pMovieLabel->setGraphicsEffect(m_pOpacityEffect);
    m_fadeTimer.setInterval(FadeIntervalMs);
    connect(&m_fadeTimer, &QTimer::timeout, this, &CWorkbooksTranslationView::onFade);
}

void CWorkbooksTranslationView::grabBackground()
{
    if (!m_pDialog)
        return;
    const QSize size = this->size();
    // The view must be out of sight, and the hide processed, before the grab, or the snapshot
    // would contain the view itself.
    hide();
    QCoreApplication::processEvents();
    const QPixmap snapshot = m_pDialog->grab(m_pDialog->rect());
    m_background = applyBlur(snapshot.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation), 10);
    show();
}

QPixmap CWorkbooksTranslationView::applyBlur(const QPixmap &pixmap, int radius)
{
    if (pixmap.isNull())
        return QPixmap();
    // The effect is applied through a graphics item in a temporary scene. The scene owns the item
    // and the item owns the effect, so neither is deleted by hand. The empty rectangles given to
    // render stand for the whole scene and the whole pixmap.
    QGraphicsScene scene;
    auto *item = new QGraphicsPixmapItem(pixmap);
    auto *blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(radius);
    item->setGraphicsEffect(blur);
    scene.addItem(item);
    QPixmap result(pixmap.size());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    scene.render(&painter, QRectF(), QRectF(), Qt::KeepAspectRatio);
    return result;
}

QString CWorkbooksTranslationView::phrase() const
{
    const WorkbookLangauge language = CWorkbooksManager::getWorkbooksLanguage();
    return m_languageChanged ? language.m_welcomePhrase : language.m_returnPhrase;
}

void CWorkbooksTranslationView::start()
{
    m_fadingIn = true;
    m_fadeTimer.start();
    // Stopping first sends a movie that is already running back to its first frame; start alone
    // would let it run on.
    m_pMovie->stop();
    m_pMovie->start();
    m_progressStep = 0;
    m_progressTimer.start();
}

void CWorkbooksTranslationView::onProgressTimer()
{
    // The tick after the last step begins the fade-out: at 500 ms a tick, step 10 is reached after
    // 5 s and the full strip stays until 5.5 s.
    if (m_progressStep < ProgressSteps) {
        ++m_progressStep;
        update();
        return;
    }
    m_progressTimer.stop();
    m_fadingIn = false;
    m_fadeTimer.start();
}

void CWorkbooksTranslationView::onFade()
{
    // A cycle may begin from where the last fade-out ended, below zero.
    m_pOpacityEffect->setOpacity(std::clamp(m_opacity, 0.0, 1.0));
    update();
    // From 0.1 in steps of 0.08, twelve ticks reach 1.06 and the next one stops the timer. Fading
    // out takes fourteen steps from 1.06 to -0.06, and one more tick hides the view.
    if (m_fadingIn) {
        if (m_opacity < 1)
            m_opacity += FadeStep;
        else
            m_fadeTimer.stop();
        return;
    }
    if (m_opacity > 0) {
        m_opacity -= FadeStep;
        return;
    }
    m_fadeTimer.stop();
    hide();
}

void CWorkbooksTranslationView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int c = std::min(h / 2, PictureHeight);
    // Multiplying before dividing keeps the proportions in integers: a height of 400 gives 400 *
    // 1600 / 663 = 965, while 1600 / 663 alone would be cut to 2.
    const int d = c * PictureWidth / PictureHeight;
    m_pMovieLabel->resize(d, c);
    m_pMovie->setScaledSize(QSize(d, c));
    m_pMovieLabel->move((w - d) / 2, (h - c) / 2 - 100);
}

void CWorkbooksTranslationView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    painter.drawPixmap(0, 0, m_background);

    // Opacity 0.1 gives alpha 12 and 1.0 gives 127, about half opaque. m_opacity can end below 0,
    // which the clamp turns into a fully clear veil.
    const int alpha = std::clamp(int(m_opacity * 255 * 0.5), 0, 255);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(120, 120, 120, alpha));
    painter.drawRect(0, 0, w, h);

    const int bottom = m_pMovieLabel->y() + m_pMovieLabel->height();
    QFont font = painter.font();
    font.setFamily(QStringLiteral("Arial Rounded MT Bold"));
    font.setPointSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, bottom + 20, w + 1, 61), Qt::AlignCenter, phrase());

    m_progressImage.load(QLatin1String(progressImages[std::clamp(m_progressStep, 0, int(ProgressSteps))]));
    painter.drawImage((w - m_progressImage.width()) / 2, bottom + 130, m_progressImage);
}
