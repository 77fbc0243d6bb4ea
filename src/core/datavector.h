#pragma once

#include <QVector>

// A fixed-length window of the newest values of one quantity: once sized, every append pushes
// the oldest value out. Kept as a ring with a running sum so an append and a whole-window mean
// cost the same at any length. Used from one thread at a time; no lock.
class CDataVector
{
public:
    CDataVector() = default;

    // The window becomes n values, all 0.0.
    void init(int n);
    int size() const { return m_Values.size(); }
    // Position 0 is the oldest value; out of range gives 0.0.
    double at(int i) const;
    void set(int i, double x);
    void append(double x);
    // Mean / median of the newest n values; all values when n is negative or above the size.
    // 0.0 on an empty window and for n = 0.
    double average(int n) const;
    double median(int n) const;

private:
    int physical(int i) const { return (m_Start + i) % m_Values.size(); }
    void resum();

    QVector<double> m_Values;
    int m_Start = 0;
    double m_Sum = 0.0;
    // Appends since the sum was last formed afresh; bounds its rounding drift.
    int m_SinceResum = 0;
};
