#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>

class CLogicManager;
class CWindowsManager;
class EToastr;
class MultiLanguage;
class QMenu;

// The program's main window. Start-up builds it, installs the translators, then runs init().
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Second stage, once the translators are installed.
    void init();
    void openFile(const QString &path);

    CWindowsManager *windowsManager() const { return m_pWindowsManager; }
    MultiLanguage *multiLanguage() const { return m_pMultiLanguage.get(); }
    QMenu *languageMenu() const { return m_languageMenu; }

    // The area work windows stay inside: the window's geometry less a band at the bottom.
    QRect internalRect() const;
    EToastr *toast() const;

    // Window title, taken before any translator is installed.
    QString m_title;
    // A path from the command line, opened by openFileDelayed().
    QString m_fileToOpen;

public slots:
    void openFileDelayed();
    void onRreceivedMessage(quint32 instanceId, QByteArray message);
    void onExitQuvar();
    void onShowToast(QString text, int ms);
    void onHideToast();

private:
    void initMenus();

    std::unique_ptr<MultiLanguage> m_pMultiLanguage;
    CWindowsManager *m_pWindowsManager = nullptr;
    CLogicManager *m_pLogicManager = nullptr;
    QMenu *m_languageMenu = nullptr;
    bool m_initialised = false;
    // The one toast shown last; it deletes itself when it quits.
    QPointer<EToastr> m_pToast;
};

extern MainWindow *p_MainWindow;
