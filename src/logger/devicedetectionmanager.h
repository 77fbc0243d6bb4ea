#pragma once

#include <QObject>

class CLogicManager;

// The USB plug and unplug detector. Only what the controller uses of it so far.
class CDeviceDetectionManager : public QObject
{
    Q_OBJECT
public:
    explicit CDeviceDetectionManager(CLogicManager *logicManager, QObject *parent = nullptr);
    ~CDeviceDetectionManager() override;

    void CloseConnection();
    // Tells the user the logger is out of range or switched off.
    void btDisconnectMessage();

    CLogicManager *m_pLogicManager = nullptr;
};
