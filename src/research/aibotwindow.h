#pragma once
// The assistant: its pop-up window with the web view, the floating button with a hot spot that
// acts as a second button inside it, and the filter that keeps the button above the rest.

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QUrl>
#include <QWidget>

class QWebView2Widget;

namespace Ui
{
class AIBotWindow;
}

class AIBotWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CloseAnimationMs = 500;

    explicit AIBotWindow(QWidget *parent = nullptr);
    ~AIBotWindow() override;

    // The first call creates the web view and opens the assistant's page; later calls keep the
    // page, unless it could not be loaded: then they open it again. Showing the window is the
    // caller's.
    void ShowWindow();
    // Tests on the offscreen platform turn the web view off: Qt WebEngine cannot start there.
    static void setWebViewEnabled(bool enabled);

    // "/bot_redirect.html" on the update server; empty when the configured root is unusable.
    static QUrl assistantPageUrl();
    // Hosts whose pages may post answers: the update server's and the configured extra ones.
    static QStringList allowedAssistantHosts();

    // Null until the first ShowWindow.
    QWebView2Widget *webView() const { return m_pWebView; }

public slots:
    void onLoadFinished(bool ok);
    void onBotAnswered();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::AIBotWindow *ui;
    QWebView2Widget *m_pWebView = nullptr;
};

class CAIBotButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QRect specialRect READ specialRect WRITE setSpecialRect NOTIFY specialRectChanged)
public:
    explicit CAIBotButton(QWidget *parent = nullptr);
    CAIBotButton(const QString &text, QWidget *parent = nullptr);

    QRect specialRect() const { return m_specialRect; }
    // Hot spot in button pixels: a click inside it raises specialClicked instead of clicked.
    void setSpecialRect(const QRect &rect);
    // Hot spot given in pixels of the button's current size, following the button as it
    // resizes.
    void setSpecialRectPercent(const QRect &rect);
    // The hot spot that proportional mode gives a source rectangle, set at the reference size,
    // on a button of the current size.
    static QRect proportionalRect(const QRect &source, const QSize &reference, const QSize &current);

signals:
    void specialClicked();
    void specialRectChanged(QRect rect);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void recompute();

    QRect m_specialRect;
    QRect m_sourceRect;
    QSize m_referenceSize { -1, -1 };
    bool m_proportional = false;
    bool m_hotSpotPress = false;
};

// Keeps the assistant button above the other windows: raised on every move, resize, show,
// activation and application state change anywhere in the program. Never consumes an event.
class FloatAboveAll : public QObject
{
    Q_OBJECT
public:
    FloatAboveAll(QWidget *mainWindow, QWidget *target);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_pMainWindow;
    QPointer<QWidget> m_pTarget;
};
