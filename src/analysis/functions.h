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
    // Least-squares parabola x = c0 + c1 t + c2 t^2 through three points; stores c2, returns 1.
    static int calcAccQuadraticFit(double t1, double t2, double t3, double x1, double x2, double x3, double &c2);

    CWindowsManager *m_pWindowsManager;
};
