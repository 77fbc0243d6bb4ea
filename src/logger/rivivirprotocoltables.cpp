/*
 * Converts between the two numberings of sampling rates, the user interface's and the adapter's,
 * and looks up the timer setting behind a rate. InitializeRateInfoArray() has to run first: until
 * then the member rows are zero and no lookup by rate code matches. GetRateInfo() and
 * UpdateRateInfo() both move the shared current row when they find a match and leave it alone
 * otherwise.
 */
#include "logger/rivivirprotocoltables.h"

#include <array>

namespace {

// Adapter rate code of each user-interface rate code 1-15 (index 0 unused).
constexpr std::array<int, 16> kAdapterCodes = {0, 1, 11, 12, 2, 3, 4, 5, 6, 13, 7, 8, 9, 10, 0, 10};
// User-interface rate code of each adapter rate code 1-13 (index 0 unused).
constexpr std::array<int, 14> kUiCodes = {0, 1, 4, 5, 6, 7, 8, 10, 11, 12, 15, 2, 3, 9};
// Highest per-channel rate for 1-8 channels (index 0 unused).
constexpr std::array<int, 9> kMaxRates = {0, 10000, 5000, 3333, 2500, 2000, 1666, 1428, 1250};

// The first eight rows must stay in channel order, because GetRateInfo() takes row + 1 as the
// channel count, and the one-second row must stay at DefaultRateInfoRow.
constexpr RateInfo kRows[CRivIvirProtocolTables::RateInfoCount] = {
    {0x01, 0x0B, 1, 13, 15},    {0x01, 0x17, 1, 7, 15},     {0x01, 0x24, 1, 3, 15},
    {0x01, 0x31, 1, 2, 15},     {0x01, 0x3D, 1, 1, 15},     {0x01, 0x4A, 1, 1, 15},
    {0x01, 0x56, 1, 1, 15},     {0x01, 0x63, 1, 1, 15},     {0x01, 0x7C, 1, 0, 12},
    {0x01, 0xF9, 1, 0, 11},     {0x09, 0xF9, 1, 0, 10},     {0x13, 0xF9, 1, 0, 9},
    {0x27, 0xF9, 1, 0, 8},      {0x63, 0xF9, 1, 0, 7},      {0xFF, 0xF5, 4, 0, 6},
    {0xFF, 0xF5, 40, 0, 5},     {0xFF, 0xF5, 240, 0, 4},    {0xFF, 0xF5, 2400, 0, 3},
    {0xFF, 0xF5, 7200, 0, 2},   {0xFF, 0xF5, 14400, 0, 1},
};

constexpr int kFastestPerChannel = 15;

} // namespace

void CRivIvirProtocolTables::InitializeRateInfoArray()
{
    for (int i = 0; i < RateInfoCount; ++i)
        m_RateInfo[i] = kRows[i];
}

int CRivIvirProtocolTables::GetLoggerRateCode(int uiRateCode, int) const
{
    return uiRateCode >= 1 && uiRateCode < int(kAdapterCodes.size()) ? kAdapterCodes[uiRateCode] : 0;
}

// Not a full inverse of GetLoggerRateCode(): codes 13 and 15 both become 10, and 10 comes back as
// 15.
int CRivIvirProtocolTables::GetUiRateCode(int adapterRateCode) const
{
    return adapterRateCode >= 1 && adapterRateCode < int(kUiCodes.size()) ? kUiCodes[adapterRateCode] : 0;
}

int CRivIvirProtocolTables::MaxRate(int channelCount) const
{
    return channelCount >= 1 && channelCount < int(kMaxRates.size()) ? kMaxRates[channelCount] : 1;
}

// Adapter code 10 with 3 channels becomes interface code 15 and picks row 2. With 9 channels no
// row fits, so the default row is returned and the current row stays as it was.
RateInfo CRivIvirProtocolTables::GetRateInfo(unsigned char adapterRateCode, unsigned char channelCount)
{
    const int uiCode = GetUiRateCode(adapterRateCode);
    for (int row = 0; uiCode != 0 && row < RateInfoCount; ++row) {
        if (m_RateInfo[row].UiRateCode != uiCode)
            continue;
        // The fastest rate has one row per channel count.
        if (uiCode == kFastestPerChannel && row + 1 != channelCount)
            continue;
        m_CurrentRateInfo = m_RateInfo[row];
        return m_CurrentRateInfo;
    }
    return m_RateInfo[DefaultRateInfoRow];
}

void CRivIvirProtocolTables::UpdateRateInfo(unsigned char prescale, unsigned char reload, short tickCount)
{
    for (const RateInfo &row : m_RateInfo) {
        // The tick count has to be compared too: rows 14 to 19 share prescale 0xFF and reload
        // 0xF5.
        if (row.TimerPrescale == prescale && row.TimerReload == reload && row.TickCount == tickCount) {
            m_CurrentRateInfo = row;
            return;
        }
    }
}

ExperimentInterval CRivIvirProtocolTables::GetLoggertExperimentInterval(short uiRateCode, short channelCount) const
{
    ExperimentInterval result;
    if (uiRateCode == 12) {
        result.interval = 0.001;
        result.displayValue = 1.0;
        result.displayUnit = UnitMilliseconds;
        return result;
    }
    if (uiRateCode == kFastestPerChannel) {
        if (channelCount >= 1 && channelCount <= 8) {
            // Three channels give 3333 samples per second, so 1/3333 s, shown as about 0.3 ms.
            const double rate = MaxRate(channelCount);
            result.interval = 1.0 / rate;
            result.displayValue = 1000.0 / rate;
        } else {
            result.interval = 1.0;
            result.displayValue = 1000.0;
        }
        result.displayUnit = UnitMilliseconds;
        return result;
    }
    return GlobalExperimentInterval(uiRateCode, channelCount);
}
