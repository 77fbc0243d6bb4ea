#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QUrl>

class CWindowsManager;
class QQuickItem;
class QQuickWidget;
namespace Ui
{
class CLandingPage;
}

// The start page and mode chooser: a maximised window of its own holding the QML page. Choosing
// a tile sets the application mode and raises the hub's signals; closing the window ends the
// program.
class CLandingPage : public QDialog
{
    Q_OBJECT
public:
    static constexpr int PageSignalCount = 8;

    explicit CLandingPage(QWidget *parent = nullptr);
    ~CLandingPage() override;

    void showPage();
    void hidePage();
    // Over the main window and active.
    void bringToFront();
    void initLandingWidget();

    // The page's root item, null when the page could not load.
    QQuickItem *rootItem() const;
    QQuickWidget *quickWidget() const { return m_pQuickWidget; }
    // Page signals connected at the last load.
    int connectedSignalCount() const { return m_connectedSignals; }

    // A root taken from the settings: https, or http on a loopback host; anything else is
    // refused (empty result).
    static QString acceptedRoot(const QString &root);
    QUrl registerPageUrl() const;
    QUrl forgotPasswordPageUrl() const;

    CWindowsManager *m_pWindowsManager = nullptr;
    QQuickWidget *m_pQuickWidget = nullptr;

public slots:
    void init();
    void connectWorkgroup(QString workgroup);
    void connectUser(QString user, QString password);
    void startQuvar();
    void connectWeatherStation();
    void showWorkbooks();
    void showResearch();
    void openRegisterPage();
    void openForgotPasswordPage();
    void debugStartQuvar();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Maximised at the screen's size: without a window manager nobody maximises the window.
    void fillScreen();
    bool askWeather() const;
    void setMode(int mode);
    QUrl accountUrl(const QString &path) const;
    void connectPageSignals(QQuickItem *root);

    Ui::CLandingPage *ui;
    int m_connectedSignals = 0;
    // Loaded by the constructor and not shown again since: the start-up's first showPage uses
    // that load instead of building the page a second time.
    bool m_bFreshPage = false;
};
