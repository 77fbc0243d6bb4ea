#pragma once

#include <QVector>

class QProgressDialog;

// Iterative radix-2 FFT of a power-of-two block in single precision: twiddles in double,
// every product and sum stored as a float. One object serves one size.
class FFT
{
public:
    explicit FFT(int n);

    // Transforms the n complex values (re[i], im[i]) in place; the progress dialog, if any,
    // gets the stage number before each stage.
    void fftMobile(QVector<float> &re, QVector<float> &im);
    // Blackman window of the size; built but not applied by the spectrum.
    void makeWindow();

    double m_pi = 3.141592653589793;
    QProgressDialog *m_pProgress = nullptr;
    int m_counter = 0;
    int m_n = 0;
    int m_stages = 0;
    QVector<double> m_cos;
    QVector<double> m_sin;
    QVector<double> m_window;
    // Bit-reversed index of every position, for the reordering.
    QVector<int> m_reversed;
};
