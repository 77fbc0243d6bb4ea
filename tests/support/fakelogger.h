#pragma once

#include "logger/dravionmanager.h"
#include "logger/ilogger.h"
#include "logger/rivivirmanager.h"

#include <QList>
#include <QSemaphore>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

// A logger whose answers the test scripts and which records what it is sent.
class FakeLogger : public ILogger
{
public:
    struct Sent
    {
        CommandParametersStruct cmd;
        bool wake = false;
        int firstFrameAtSend = 0; // the frame's first-frame marker when the record arrived
    };

    explicit FakeLogger(double type = 70.0);

    void StartDetection() override { ++m_startDetectionCalls; }
    void StopDetection() override { ++m_stopDetectionCalls; }
    void ExecutePelorvicCmd(short id) override;
    void SendCmd(CommandParametersStruct cmd, bool wake) override;
    void SendStatusReq() override { }
    void SendStopReq() override { }
    bool IsComInitilazied() override { return m_connected; }
    bool IsConnected() override { return m_connected; }
    bool IsRunning() override { return m_running; }
    bool IsFirmwareBusy() override { return m_firmwareBusy; }
    bool IsAutoDetectMode() override { return m_autoDetect; }
    int GetNumberOfSensors() override { return 0; }
    int GetNumberOfVirtualSensors() override { return 0; }
    int GetLoggerSensorList(unsigned char *) override { return 0; }
    int GetSetupLoggerSensorList(unsigned char *) override { return 0; }
    int GetActiveSensorListIndex(unsigned char *) override { return 0; }
    int GetNumberOfSamples() override { return m_numberOfSamples; }
    int GetSampleRateCode() override { return m_sampleRateCode; }
    int GetNumberOfSamples(unsigned char code) override { return CGlobalTable().GetNumberOfSamples(code); }
    unsigned char GetNumberOfSamplesCode(int count) override;
    // Scripted: uiRate * 10 + sensors, so a test sees both arguments arrive.
    int GetLoggerRateCode(int uiRate, int sensors) override { return uiRate * 10 + sensors; }
    int GetUiRateCode(int loggerRate) override { return loggerRate; }
    int GetMaxRate(short) override { return 0; }
    ExperimentInterval GetExperimentInterval(short, short) override { return {}; }
    double GetZeroConst(int, int) override { return 0.0; }
    const char *GetName() override { return nullptr; }
    double GetType() override { return m_type; }
    int GetPortNumber() override { return m_port; }
    void GetVersion(int &a, int &b, int &c, int &d, int &e, int &f) override;
    void Exit() override { ++m_exitCalls; }
    int GetExpirmentType() override { return 0; }

    // Copies under the lock: senders may run on worker threads.
    std::vector<Sent> sent() const;
    std::vector<short> executed() const;
    void clear();

    double m_type;
    std::atomic<bool> m_connected{true};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_firmwareBusy{false};
    bool m_autoDetect = true;
    int m_port = 0;
    int m_numberOfSamples = 0;
    int m_sampleRateCode = 0;
    int m_version[6] = {};
    std::atomic<int> m_startDetectionCalls{0};
    std::atomic<int> m_stopDetectionCalls{0};
    std::atomic<int> m_exitCalls{0};
    SampleFrame m_frame;

private:
    mutable std::mutex m_mutex;
    std::vector<Sent> m_sent;
    std::vector<short> m_executed;
};

// Search-list builders the test scripts; runs on the pool thread the controller uses.
struct ScriptedSearch
{
    // Answers each call; a default answer of false when unset.
    std::function<bool()> answer;
    std::atomic<int> calls{0};

    bool run()
    {
        ++calls;
        return answer ? answer() : false;
    }
};

// A logger manager whose search list the test scripts and whose detection and exit it counts.
template <class Manager> class Scripted : public Manager
{
public:
    using Manager::Manager;
    bool buildDeviceDetectionComSearchList() override { return search.run(); }
    void StartDetection() override { ++startDetectionCalls; }
    void Exit() override { ++exitCalls; }
    ScriptedSearch search;
    std::atomic<int> startDetectionCalls{0};
    std::atomic<int> exitCalls{0};
};
using ScriptedDravionManager = Scripted<CDravionManager>;
using ScriptedRivIvirManager = Scripted<CRivIvirManager>;

// A search answer that blocks its pool thread until the test lets it go.
class BlockingAnswer
{
public:
    explicit BlockingAnswer(bool result = false) : m_result(result) { }
    std::function<bool()> answer()
    {
        return [this] {
            m_entered.release();
            m_gate.acquire();
            m_returned = true;
            return m_result;
        };
    }
    // True once the pool thread waits in the answer.
    bool waitEntered(int ms = 10000) { return m_entered.tryAcquire(1, ms); }
    void release() { m_gate.release(); }
    bool returned() const { return m_returned; }

private:
    bool m_result;
    QSemaphore m_entered;
    QSemaphore m_gate;
    std::atomic<bool> m_returned{false};
};
