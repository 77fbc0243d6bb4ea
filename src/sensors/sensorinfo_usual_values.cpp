#include "sensors/sensorinfo_usual_values.h"

namespace {
// Fields that every second-family table leaves at their initial values unless a row says otherwise.
void clearRangesAndChannels(SensorRecordBuilder &block)
{
    CSensorParametersInfo &record = block.record();
    record.m_numRanges = 0;
    record.m_numChannels = 0;
    record.m_compatibleIds.clear();
}
} // namespace

SensorRecordBuilder &usualValuesRecords071To121(SensorRecordBuilder &block)
{
    clearRangesAndChannels(block);
    return block.rateCodes(15, 1)
        .distanceParam(0)
        .idWindow(0, 0)
        .inputType(0)
        .flags(false, false, true)
        .reverseTrigger(false)
        .workbookListed(true)
        .firstFamilyId(-1)
        .fixedScale(false)
        .noScaleMargin(false);
}

SensorRecordBuilder &usualValuesRecords122To179(SensorRecordBuilder &block)
{
    clearRangesAndChannels(block);
    return block.rateCodes(15, 1)
        .inputType(4)
        .calibrationType(0)
        .flags(false, true, false)
        .reverseTrigger(false)
        .hidden(false)
        .internal(false)
        .calibrateConverted(false)
        .raw16Bit(false)
        .fixedScale(false)
        .noScaleMargin(false)
        .workbookListed(true)
        .filterCutoff(-1.0)
        .firstFamilyId(-1)
        .distanceParam(0)
        .idWindow(0, 0);
}

SensorRecordBuilder &usualValuesRecords180To231(SensorRecordBuilder &block)
{
    clearRangesAndChannels(block);
    CSensorParametersInfo &record = block.record();
    record.m_embeddedCalibration = false;
    record.m_embeddedOffsetFactor = 1.0;
    record.m_canSetId = false;
    record.m_setIdTarget = 0;
    // A numeric field that neither the block nor the initial values set is 0 (the gain of the
    // NDIR and colour colorimeter records, for one).
    return block.rateCodes(15, 1)
        .distanceParam(0)
        .inputType(0)
        .gain(0.0f)
        .zero(0)
        .calibrationType(0)
        .flags(false, false, true)
        .reverseTrigger(false)
        .hidden(false)
        .calibrateConverted(false)
        .raw16Bit(false)
        .internal(false)
        .fixedScale(false)
        .noScaleMargin(false)
        .filterCutoff(-1.0)
        .firstFamilyId(-1)
        .workbookListed(true);
}
