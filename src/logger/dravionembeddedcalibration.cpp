/*
 * Turns a gain and offset into the logger's code values, places them in the shared setup as a
 * single item and asks the host to send them. The three public methods differ only in how they
 * obtain the codes; all end in handOver.
 */
#include "logger/dravionembeddedcalibration.h"

#include "logger/dravionframes.h"

void CDravionEmbeddedCalibration::handOver(const SensorSetCalibrationList &item)
{
    DravionSetupState &setup = m_pHost->setup();
    {
        // The transmit thread copies the list under the same lock when command 26 goes out.
        std::lock_guard<std::mutex> lock(setup.calibrationItemsMutex);
        setup.calibrationItems.clear();
        setup.calibrationItems.append(item);
    }
    // Called after the lock is released: the mutex is not recursive, so code reached from here can
    // lock it again.
    m_pHost->userSetCalibration();
}

void CDravionEmbeddedCalibration::setEmbeddedSensorCalibration(int sensor, double gain, double offset)
{
    const dravion::CalibrationCodes codes = dravion::encodeGainOffset(gain, offset);
    // Limiting is only logged; the limited codes are still sent.
    if (codes.clamped)
        m_pHost->log(
            QStringLiteral("setEmbeddedSensorCalibration gain %1 offset %2 out of range, sent as %3 %4")
                .arg(gain)
                .arg(offset)
                .arg(double(codes.gainCode))
                .arg(double(codes.offsetCode)));
    handOver({ sensor, false, codes.gainCode, codes.offsetCode });
}

void CDravionEmbeddedCalibration::resetEmbeddedSensorCalibration(int sensor)
{
    // Code 128 is bit 7 alone, which decodeGain reads as 1.00, and offset code 0 means no shift.
    handOver({ sensor, false, 128.0f, 0.0f });
}

void CDravionEmbeddedCalibration::setEmbeddedSensorCalibrationOffset(int sensor, double offset)
{
    const dravion::CalibrationCodes codes = dravion::encodeOffsetOnly(offset);
    if (codes.clamped)
        m_pHost->log(QStringLiteral("setEmbeddedSensorCalibrationOffset offset %1 out of range").arg(offset));
    m_pHost->log(QStringLiteral("setEmbeddedSensorCalibrationOffset  egain %1 eofst %2")
                     .arg(double(codes.gainCode))
                     .arg(double(codes.offsetCode)));
    handOver({ sensor, false, codes.gainCode, codes.offsetCode });
}
