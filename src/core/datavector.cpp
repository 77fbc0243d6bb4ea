/*
 * Keeps the window as a ring: m_Start marks the oldest slot, and set and append adjust the running
 * sum by the difference they make. Appends count up to a fresh sum, which average then divides for
 * the whole window.
 */
#include "core/datavector.h"

#include <algorithm>
#include <vector>

void CDataVector::init(int n)
{
    // A negative n gives an empty window, on which append does nothing.
    m_Values.fill(0.0, std::max(n, 0));
    m_Start = 0;
    m_Sum = 0.0;
    m_SinceResum = 0;
}

double CDataVector::at(int i) const
{
    if (i < 0 || i >= m_Values.size())
        return 0.0;
    return m_Values.at(physical(i));
}

void CDataVector::set(int i, double x)
{
    if (i < 0 || i >= m_Values.size())
        return;
    double &slot = m_Values[physical(i)];
    m_Sum += x - slot;
    slot = x;
}

void CDataVector::append(double x)
{
    const int n = m_Values.size();
    if (n == 0)
        return;
    double &oldest = m_Values[m_Start];
    m_Sum += x - oldest;
    // The overwritten slot becomes the newest once m_Start moves on: with n = 3 and m_Start 0 → 1,
    // position 2 maps to (1 + 2) % 3 = 0.
    oldest = x;
    m_Start = (m_Start + 1) % n;
    if (++m_SinceResum >= n)
        resum();
}

void CDataVector::resum()
{
    double sum = 0.0;
    for (double v : std::as_const(m_Values))
        sum += v;
    m_Sum = sum;
    m_SinceResum = 0;
}

double CDataVector::average(int n) const
{
    const int size = m_Values.size();
    if (size == 0 || n == 0)
        return 0.0;
    if (n < 0 || n >= size)
        return m_Sum / size;
    double sum = 0.0;
    for (int i = size - n; i < size; ++i)
        sum += at(i);
    return sum / n;
}

double CDataVector::median(int n) const
{
    const int size = m_Values.size();
    if (size == 0 || n == 0)
        return 0.0;
    if (n < 0 || n > size)
        n = size;
    std::vector<double> newest;
    newest.reserve(size_t(n));
    for (int i = size - n; i < size; ++i)
        newest.push_back(at(i));
    std::sort(newest.begin(), newest.end());
    const size_t mid = size_t(n / 2);
    // For n = 4, mid is 2 and the sorted values 1 and 2 are averaged.
    return n % 2 ? newest[mid] : (newest[mid - 1] + newest[mid]) * 0.5;
}
