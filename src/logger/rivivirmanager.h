#pragma once

#include "logger/idlelogger.h"
#include "logger/rivivirprotocoltables.h"

#include <QObject>

#include <atomic>

class CLogicManager;

// The manager of the sensor adapter. Only what the controller uses of it so far.
class CRivIvirManager : public QObject, public CRivIvirProtocolTables, public CIdleLogger
{
    Q_OBJECT
public:
    explicit CRivIvirManager(CLogicManager *logicManager);
    ~CRivIvirManager() override;

    // Lists the adapter ports; true when one was found. Runs on a pool thread.
    virtual bool buildDeviceDetectionComSearchList();
    void CloseLogger(bool sendGoodbye);
    // Polls the adapter's status every periodMs and sends `command` once it answers.
    virtual void SendCmdEx(unsigned char command, int periodMs);

    CLogicManager *m_pLogicManager = nullptr;
    // The command to send once the adapter answers a status request.
    std::atomic<int> m_PendingCommand{0};
    // CLogicManager::monotonicMs() of the last stop sent or run ended; -1 before the first.
    std::atomic<qint64> m_StopTime{-1};
};
