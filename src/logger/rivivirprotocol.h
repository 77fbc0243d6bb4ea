#pragma once
// The sensor adapter's wire protocol: request builders and the two long replies whose
// contents go into the setup (identification and status).

#include "logger/commandparameters.h"
#include "logger/cyclicbuffer.h"
#include "logger/rivivirhost.h"
#include "logger/rivivirprotocoltables.h"
#include "logger/serialport.h"

#include <QByteArray>

#include <array>
#include <atomic>

class CSensorProperties;

class CRivIvirProtocol : public CSerialPort, public CRivIvirProtocolTables, public CCyclicBuffer
{
public:
    static constexpr int Channels = 8;
    static constexpr int Baud = 19200;
    static constexpr int StatusBodySize = 61;
    static constexpr int IdentBodySize = 28;
    static constexpr int DataBodySize = 29;

    explicit CRivIvirProtocol(IRivIvirHost *host);
    ~CRivIvirProtocol() override;

    void RunReq();
    // The argument only tells the caller's reason.
    void StopReq(int reason);
    void SnapshotReq();
    void StatusReq();
    void Setup1Req(const CommandParametersStruct &cmd);
    void Setup2Req(const CommandParametersStruct &cmd);
    void DetectStringReq();
    void AutoDetectReq(bool on);
    void GoodbyeReq();
    void TimingRunReq();
    void TurnOnControlRelayReq();
    void TurnOffControlRelayReq();
    void RunBootLoaderReq();

    // The frames themselves, for the builders above and for the tests.
    QByteArray setup1Frame(const CommandParametersStruct &cmd);
    QByteArray setup2Frame(const CommandParametersStruct &cmd);
    unsigned char relayMask() const;

    // Reply parsers; `body` holds the reply's fixed body.
    void HandShakeRes(const unsigned char *body);
    void StatusRes(const unsigned char *body);

    virtual void CreateTimingData() {}

    // The adapter's channel of the setup's trigger position: the listed sensor's channel
    // number, or the position itself when nothing is listed there.
    int adapterTriggerChannel(int position) const;
    // The position in the selected list of an adapter channel; the channel when none matches.
    int triggerPositionOf(int adapterChannel) const;
    // Timing code and gate count of a photogate method and measurement.
    static void timingCode(int method, int measurement, unsigned char &code, unsigned char &gates);

    IRivIvirHost *host() const { return m_pHost; }
    int zeroConst(int j) const { return j >= 0 && j < Channels ? m_ZeroConst[size_t(j)].load() : 0; }
    double adcGain() const { return m_AdcGain; }
    double adcOffset() const { return m_AdcOffset; }

    IRivIvirHost *m_pHost = nullptr;
    std::atomic<int> m_RunStartMarker{0};
    std::atomic<double> m_LoggerType{0.0};
    std::atomic<int> m_ExperimentType{0};
    // Written by Setup2 on the transmit worker and by status replies on the process worker.
    std::atomic<unsigned char> m_TimingCode{0};
    std::atomic<unsigned char> m_GateCount{0};
    std::atomic<unsigned char> m_TimingWidth{0};
    std::atomic<unsigned char> m_TimingDistance{0};
    std::array<std::atomic<int>, Channels> m_ZeroConst{};
    std::atomic<double> m_Version1{0.0};
    std::atomic<double> m_Version2{0.0};
    std::atomic<bool> m_FirstStatus{true};
    // The wait before a stop request leaves; tests shorten it.
    int m_StopDelayMs = 100;

protected:
    // Every request leaves through here; the default hands the bytes to the link.
    virtual void sendFrame(const QByteArray &frame);
    void sendRequest(std::initializer_list<unsigned char> bytes);
    // Selected sensors as far as the eight channels reach.
    int listedCount() const;
    // Midpoint of a record's first-family id range, or -1 without a record.
    int idMidpoint(int catalogueIndex) const;
    int catalogueIndexOfId(int id) const;
    static QString trText(const char *text);
    static CSensorProperties *newSensor();

private:
    // The sensor of a status reply's channel: the last reply's while the selected list has
    // not taken it and it reads the same id, else a new one.
    CSensorProperties *replySensor(int channel, int index, int id);

    // Written by status replies on the process worker only.
    std::array<CSensorProperties *, Channels> m_ReplySensors{};
};
