#pragma once

#include <QObject>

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
};

extern CLogicManager *p_LogicManager;
