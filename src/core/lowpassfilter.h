#pragma once

// Sixth-order Butterworth low-pass filter: three second-order sections in cascade, each with
// the numerator b0 * (1, 2, 1). Fixed storage, nothing allocated per sample.
class CButterWorthFilter
{
public:
    static constexpr int kSections = 3;

    CButterWorthFilter() = default;

    // Active when 0 <= cutOff <= sampleRate / 2; otherwise inactive with the coefficients kept.
    // The state is refilled by the first sample that follows.
    void initButterWorthFilter(double cutOff, double sampleRate);
    static void generateCoef(double cutOff, double sampleRate, double (*coefficients)[3]);
    double filter(double x);
    void IIR_calc(double (*state)[3]);

    bool isActive() const { return m_bActive; }
    // Per section: b0, a1, a2.
    const double (&coefficients() const)[kSections][3] { return m_Coefficients; }

private:
    double m_Coefficients[kSections][3] = {};
    // Row 0 the input, rows 1-3 the sections' outputs; newest first.
    double m_State[kSections + 1][3] = {};
    bool m_bFirstSample = true;
    bool m_bActive = false;
};
