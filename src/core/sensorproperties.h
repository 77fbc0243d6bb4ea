#pragma once

#include <QColor>
#include <QList>
#include <QString>

// One measurement of a selected sensor with its recording and display choices.
struct CMeasurementSetup
{
    bool m_bActive = false;
    QColor m_Color;
    int m_LineStyle = 0;  // 0 line, 1 dashed, 2 line and dots, 3 dots
    int m_ScaleMode = 0;  // 0 automatic, 1 fixed "From - To"
    double m_ScaleMin = 0.0;
    double m_ScaleMax = 0.0;
    QString m_Name;
    QString m_Unit;       // unit prefix followed by the unit
    bool m_bZeroOn = false;
    double m_ZeroValue = 0.0;
    int m_DialogValue = 0;
};

// One sensor the logger reported (or one virtual sensor a port expands into).
//
// The setup lists are read by the process thread without a lock, so a measurement that was
// ever in m_Measurements lives as long as its sensor: a rebuild retires the old entries
// instead of deleting them. The sensor deletes its measurements when it is destroyed.
class CSensorProperties
{
public:
    CSensorProperties() = default;
    ~CSensorProperties();
    CSensorProperties(const CSensorProperties &) = delete;
    CSensorProperties &operator=(const CSensorProperties &) = delete;

    // Rebuilds the measurement list from the catalogue record of m_SensorIndex.
    void setDeafultMeasurements();
    // Takes over `measurements`; the old ones are retired, not deleted (see the class comment).
    void replaceMeasurements(const QList<CMeasurementSetup *> &measurements);
    int GetNumMeasurements() const { return m_Measurements.size(); }
    // Null outside the list.
    CMeasurementSetup *GetMeasurement(int index) const;
    bool IsActive() const;
    int ActiveMeasurementCount() const;
    // Makes the first measurement active; nothing for a sensor without measurements.
    void activateSensor();

    // Embedded calibration bytes as the logger sends them.
    static float decodeGainByte(int gainByte) { return (gainByte & 0x7F) / 100.0f + (gainByte >> 7 & 1); }
    static float decodeOffsetByte(int offsetByte)
    {
        const float magnitude = float(offsetByte & 0x7F);
        return (offsetByte & 0x80) ? -magnitude : magnitude;
    }

    QString m_Name;
    int m_Port = -1;
    int m_SubIndex = 0;
    int m_Channel = 0;
    int m_Group = -1;
    int m_SensorIndex = 0;          // catalogue index; 0 = no known sensor
    bool m_bManualChoice = false;   // set for catalogue kind 153
    bool m_bManualChoice2 = false;
    bool m_bInternalSensor = false; // activated for the system's own use; no series stored
    int m_SensorID = 0;             // the id the logger reported
    int m_KindWord = 0;
    float m_Gain = 1.0f;
    float m_Offset = 0.0f;
    int m_GainByte = 0;
    int m_OffsetByte = 0;
    float m_Gain2 = 1.0f;
    float m_Offset2 = 0.0f;
    QList<CMeasurementSetup *> m_Measurements;
    int m_Ordinal = 0;

private:
    QList<CMeasurementSetup *> m_RetiredMeasurements;
};
