#pragma once
// The analysis function library. The workspace manager holds one by value; the sample
// conversion and the on-line functions call its pure formulas from the process thread.

class CWindowsManager;

class CFunctions
{
public:
    explicit CFunctions(CWindowsManager *manager = nullptr);

    // Dew point in °C of a temperature in °C and a relative humidity in % (Magnus form).
    static double CalcDewPoint(double temperature, double humidity);
    // Heat index in °C: the weather service's regression in °F with its low- and high-humidity
    // adjustments and its simple formula below 80 °F.
    static double CalcHeatIndex(double temperature, double humidity);

    CWindowsManager *m_pWindowsManager;
};
