#pragma once

#include "logger/idlelogger.h"
#include "logger/rivivirprotocoltables.h"

#include <QObject>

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

    CLogicManager *m_pLogicManager = nullptr;
};
