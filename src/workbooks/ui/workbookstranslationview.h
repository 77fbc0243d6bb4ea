#pragma once
// A short animation over the whole workbooks browser while the store loads in the workbooks
// language: the browser blurred under a grey veil, a looping picture, a phrase in that language
// and a progress strip that fills in five seconds; it fades in, then out, and hides itself.

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class CWorkbooksDialog;
class QGraphicsOpacityEffect;
class QLabel;
class QMovie;

class CWorkbooksTranslationView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ProgressSteps = 10;
    static constexpr int ProgressIntervalMs = 500;
    static constexpr int FadeIntervalMs = 10;
    static constexpr double FadeStep = 0.08;
    static constexpr int PictureWidth = 1600;
    static constexpr int PictureHeight = 663;
    static const char *const progressImages[ProgressSteps + 1];

    explicit CWorkbooksTranslationView(QWidget *parent = nullptr);

    void grabBackground();
    void start();
    static QPixmap applyBlur(const QPixmap &pixmap, int radius);
    // In the workbooks language: about enjoying it after a change, else about returning to it.
    QString phrase() const;

    CWorkbooksDialog *m_pDialog = nullptr;
    QMovie *m_pMovie = nullptr;
    QLabel *m_pMovieLabel = nullptr;
    QPixmap m_background;
    QImage m_progressImage;
    // Set when the workbooks language has just been changed.
    bool m_languageChanged = false;
    int m_progressStep = 0;
    QTimer m_progressTimer;
    QGraphicsOpacityEffect *m_pOpacityEffect = nullptr;
    double m_opacity = 0.1;
    QTimer m_fadeTimer;
    bool m_fadingIn = false;

public slots:
    void onProgressTimer();
    void onFade();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
