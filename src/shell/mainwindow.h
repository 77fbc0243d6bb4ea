#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QString>

#include <memory>

class CLogicManager;
class CWindowsManager;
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

    // Window title, taken before any translator is installed.
    QString m_title;
    // A path from the command line, opened by openFileDelayed().
    QString m_fileToOpen;

public slots:
    void openFileDelayed();
    void onRreceivedMessage(quint32 instanceId, QByteArray message);
    void onExitQuvar();

private:
    void initMenus();

    std::unique_ptr<MultiLanguage> m_pMultiLanguage;
    CWindowsManager *m_pWindowsManager = nullptr;
    CLogicManager *m_pLogicManager = nullptr;
    QMenu *m_languageMenu = nullptr;
    bool m_initialised = false;
};

extern MainWindow *p_MainWindow;
