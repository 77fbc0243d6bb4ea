#pragma once

#include <QObject>

#include <memory>

class CSensorInfo;
class CSettings;

// The experiment controller: one for the life of the process.
class CLogicManager : public QObject
{
    Q_OBJECT
public:
    explicit CLogicManager(QObject *parent = nullptr);
    ~CLogicManager() override;

    // Starts the controller once the main window is built.
    void InitLogicManager();
    // Stops the loggers and their threads before the program quits.
    void ExitLogicManager();

    CSettings *settings() const { return m_pSettings.get(); }
    CSensorInfo *sensorInfo() const { return m_pSensorInfo.get(); }

private:
    // First member: everything else may rely on CSettings::m_pSettings.
    std::unique_ptr<CSettings> m_pSettings;
    // Filled by the main window's init, before any logger link starts.
    std::unique_ptr<CSensorInfo> m_pSensorInfo;
};

extern CLogicManager *p_LogicManager;
