#pragma once
// The Dravion wire protocol: request builders, reply parsers and what the program knows
// about the connected logger.

#include "logger/cyclicbuffer.h"
#include "logger/dravionhost.h"
#include "logger/dravionprotocoltables.h"
#include "logger/serialport.h"

#include <QByteArray>

#include <array>

extern const QByteArray DravionEnterBootloaderModeString;
extern const QByteArray DravionKeepAliveString;
extern const QByteArray DravionShutdownString;
extern const QByteArray DravionSendLogString;
extern const QByteArray DravionReadUartBridgeDataString;
extern const QByteArray DravionSendUartBridgeDataString;
extern const QByteArray DravionCloseUartBridgeString;
extern const QByteArray DravionOpenUartBridgeString;
extern const QByteArray DravionStatusString;
extern const QByteArray DravionStopString;
extern const QByteArray DravionGoodByeString;

class CDravionProtocol : public CSerialPort, public CDravionProtocolTables, public CCyclicBuffer
{
public:
    explicit CDravionProtocol(IDravionHost *host);
    ~CDravionProtocol() override;

    void ResetLoggerInfo();

    // Fixed four-byte requests.
    void EnterBootloaderModeReq();
    void KeepAliveReq();
    void ShutdownReq();
    void SendLogReq();
    void ReadUartBridgeDataReq();
    void SendUartBridgeDataReq();
    void CloseUartBridgeReq();
    void OpenUartBridgeReq();
    void StatusReq();
    void StopReq(int unused = 0);
    void GoodbyeReq();

    // Short requests with a payload.
    void HelloReq();
    void DownloadDataReq();
    void EnterDFUModeModeReq();
    void WriteSensorIdReq();
    void SetSensorIDReq();
    void SetLedsReq();
    void SetBuzzerReq();
    void NewRunReq();
    void GetOnlineInfoReq();
    void GetOnlinePacketReq();
    void LockDravionReq();
    void GetBatteryReq();
    void OpenDigitalOutReq();

    // Run and setup requests.
    void RunReq(bool unused = false);
    void CalibrationRunReq();
    void SnapShotReq();
    void SetSensorRangeReq();
    void SetCalibrationReq();
    void TimingByTriggerAfterReq();

    // Boot-loader transfer.
    void EnterBootloaderInfoModeReq();
    void SendBootloaderDataPacketReq(const char *data, int n);
    void LeaveBootloaderModeReq();
    void CalcBootloaderCRC(const char *data, int n);

    // Reply parsers; `length` is the number of payload bytes the frame carried.
    void HelloRes(const uchar *payload, int length);
    void NewHelloRes(const uchar *payload, int length) { HelloRes(payload, length); }
    void StatusRes(const uchar *payload, int length);
    void DownloadDataRes(const uchar *payload, int length);
    void KeepAliveRes(const uchar *payload, int length);
    void GetBatteryRes(const uchar *payload, int length);
    void BootLoaderInfoPacketRes(const uchar *payload, int length);
    void LeaveBootloaderRes(const uchar *payload, int length);

    // Utilities.
    static int CalcPacketSize(int uiRateCode, int sensorCount);
    int ConvertFwSensoreIdToSensorInfoPostion(int id) const;
    bool isReverseTrigger(int sensorId) const;
    void DataPacketFormat(const uchar *p);

    // Bytes per sample of each of the first `count` sensors of a list, in order.
    QVector<int> channelWidths(const DravionSensorList &sensors, int count, bool downloadMode) const;

    IDravionHost *host() const { return m_pHost; }
    int firmwareMajor() const { return m_VersionBytes[0]; }
    int firmwareMinor() const { return m_VersionBytes[1]; }

    IDravionHost *m_pHost = nullptr;
    bool m_bBootloaderMode = false;
    std::array<uchar, 6> m_VersionBytes {};
    qint32 m_nSerialNumber = 0;
    uchar m_nBatteryLevel = 0;
    uchar m_nRateUnit = 0;
    qint32 m_nRateCount = 0;
    qint32 m_nDownloadRateCode = 0;
    qint32 m_nNumberOfSamples = 0;
    // The reply's count is unsigned: every count it can hold.
    qint64 m_nStoredSamples = 0;
    qint32 m_nPacketTimeStamp = 0;
    qint16 m_nSamplesPerPacket = 0;
    qint32 m_nPacketIndex = 0;
    qint32 m_nExpectedPackets = 0;
    double m_LoggerType = 0.0;
    quint16 m_nBootCrc = 0;
    bool m_bBootLeaveOk = false;
    qint16 m_nBootPacketIndex = 0;
    qint32 m_nBootImageSize = 0;
    qint32 m_nBootPacketCount = 0;
    qint32 m_nExperimentType = 0;
    bool m_bModelPair20 = false;
    bool m_bLoggerRecordedRun = false;
    bool m_bWeatherSnapshot = false;
    // Firmware major above 3: the manager's keep-alive and run handling read it.
    bool m_bNewFirmware = false;
    quint16 m_nBootPacketReply = 0;

protected:
    // Every request leaves through here; the default hands the frame to the link.
    virtual void sendFrame(const QByteArray &frame);
    // A stop request empties the ring; the receive machine, where there is one, restarts
    // its hunt at the same time.
    virtual void resetReceive() { ClearCyclicCBuffer(); }

    bool firmwareAbove(int threshold) const;
    const DravionCatalogueRecord *catalogueRecord(int index) const;
    int catalogueIndexByDravionId(int id) const;
    int dravionIdOf(int catalogueIndex) const;
    void setDefaultMeasurements(DravionSensor &sensor) const;
    QByteArray dateBlock() const;
    // Sensor code of one run-frame entry starting at `pos`; returns the sensors it covers.
    int runEntry(const DravionSensorList &list, int pos, int limit, bool groupTest, QByteArray &out) const;
    int compoundMask(const DravionSensorList &list, int pos, int limit, bool groupTest, int &consumed) const;
    QByteArray extensionEntry(const DravionSensor &sensor) const;
    // Entry count, entries and, above firmware 4.43, the date block of a run frame.
    void appendEntriesAndDate(QByteArray &payload, int count, const QByteArray &entries) const;
    void logOnce(bool &flag, const QString &line);
};
