#pragma once

#include <QObject>

// The setup of the next run. One object, created by the setup controller; its constructor
// publishes it in m_pSetupInfo. Only the fields the data model reads live here so far.
class CSetupInfo : public QObject
{
    Q_OBJECT
public:
    static constexpr int IsePortCount = 14;

    explicit CSetupInfo(QObject *parent = nullptr);
    ~CSetupInfo() override;

    // The ISE kind chosen for the amplifier on a port; 0 for none or a port out of range.
    int iseSelection(int port) const;

    static CSetupInfo *m_pSetupInfo;

    // User-interface rate code of the run; 0 is manual sampling.
    int m_RateCode = 0;
    // The ion kind (5000-5009) chosen for the ISE amplifier on each port; 0 = none chosen.
    int m_ISESelections[IsePortCount] = {};
};
