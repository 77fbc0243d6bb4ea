#pragma once
// Setup controller with its full and minimal setup windows. Placeholder: the experiment setup
// interface's work fills it; here it holds what the workspace manager uses.

#include "app/sorvantawindow.h"

#include <QList>
#include <QObject>
#include <QStringList>

class CSetupInfo;
class CWindowsManager;
class QTimer;

class CFullSetupWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CFullSetupWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // Its workspace file block is the bare tag: nothing written, nothing read.
    int saveToFile(QDataStream *) override { return 0; }
    int loadFromFile(QDataStream *) override { return 0; }
};

class CMinimalSetupWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CMinimalSetupWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    void updateMinimalSetupWindow() { }
    // Its workspace file block is the bare tag: nothing written, nothing read.
    int saveToFile(QDataStream *) override { return 0; }
    int loadFromFile(QDataStream *) override { return 0; }

protected:
    void closeEvent(QCloseEvent *event) override;
};

enum SetupWindowType { SetupWindowMinimal = 0, SetupWindowFull = 1 };

class CSetupWindow : public QObject
{
    Q_OBJECT
public:
    explicit CSetupWindow(QWidget *parent = nullptr);
    ~CSetupWindow() override;

    void initWindow();
    virtual void show();
    virtual void hide();
    void displaySetupWindow(SetupWindowType type);
    void disableSetup(bool disable);
    void enableSetup();
    void loggerConnected(bool connected);
    void stopTimers(bool stop);
    bool RatesListEmpty() const { return m_rateCodes.isEmpty(); }
    CSetupInfo *getSetupInfo() const { return m_pSetupInfo; }

    CSetupInfo *m_pSetupInfo;
    CFullSetupWindow *m_pFullSetupWindow;
    CMinimalSetupWindow *m_pMinimalSetupWindow;
    QTimer *m_pTriggerDelayTimer;
    QTimer *m_pStatusTimer;
    // Checked state of "Setup Window".
    bool m_isVisible = true;
    bool m_runPending = false;
    QStringList m_rateTexts;
    QList<int> m_rateCodes;
    // The run control's calls, in order ("disable 1", "enable", "connected 0", "stopTimers 1").
    QStringList m_calls;

private:
    CWindowsManager *m_pWindowsManager;
    SetupWindowType m_lastShown = SetupWindowMinimal;
    bool m_initialised = false;
};
