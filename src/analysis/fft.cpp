#include "analysis/fft.h"

#include <QProgressDialog>

#include <cmath>
#include <utility>

FFT::FFT(int n)
    : m_n(n)
{
    while ((1 << m_stages) < n)
        ++m_stages;
    const int half = n / 2;
    m_cos.resize(half);
    m_sin.resize(half);
    for (int i = 0; i < half; ++i) {
        const double angle = i * -6.283185307179586 / n;
        m_cos[i] = std::cos(angle);
        m_sin[i] = std::sin(angle);
    }
    makeWindow();
}

void FFT::makeWindow()
{
    m_window.resize(m_n);
    for (int i = 0; i < m_n; ++i) {
        m_window[i] = 0.42 - 0.5 * std::cos(2.0 * m_pi * i / (m_n - 1)) + 0.08 * std::cos(4.0 * m_pi * i / (m_n - 1));
    }
}

namespace {

// One stage's butterflies, block by block, with the stage's twiddles c[j], d[j], j < half.
// The products are taken in double and stored as floats, the sums in float: the rounding the
// spectrum is specified with, whichever vector width the processor gives the loop.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void stage(float *__restrict re, float *__restrict im, int n, int half, const double *__restrict c,
           const double *__restrict d)
{
    for (int l = 0; l < n; l += 2 * half) {
        float *__restrict reL = re + l;
        float *__restrict imL = im + l;
        float *__restrict reK = re + l + half;
        float *__restrict imK = im + l + half;
        for (int j = 0; j < half; ++j) {
            const float p1 = float(c[j] * double(reK[j]));
            const float p2 = float(d[j] * double(imK[j]));
            const float p3 = float(d[j] * double(reK[j]));
            const float p4 = float(c[j] * double(imK[j]));
            const float tr = p1 - p2;
            const float ti = p3 + p4;
            const float rl = reL[j];
            const float il = imL[j];
            reK[j] = rl - tr;
            imK[j] = il - ti;
            reL[j] = rl + tr;
            imL[j] = il + ti;
        }
    }
}

} // namespace

void FFT::fftMobile(QVector<float> &re, QVector<float> &im)
{
    const int n = m_n;
    if (n <= 0 || re.size() < n || im.size() < n)
        return;
    float *r = re.data();
    float *m = im.data();
    if (n > 2) {
        int j = 0;
        for (int i = 1; i < n - 1; ++i) {
            int k = n / 2;
            while (j >= k) {
                j -= k;
                k /= 2;
            }
            j += k;
            if (i < j) {
                std::swap(r[i], r[j]);
                std::swap(m[i], m[j]);
            }
        }
    }
    // Each stage's twiddles side by side, so a block's butterflies read them in order. The
    // butterflies of one stage are independent: visiting them block by block keeps each one's
    // arithmetic and only changes the order of memory access.
    QVector<double> c(n / 2 > 0 ? n / 2 : 1), d(n / 2 > 0 ? n / 2 : 1);
    for (int s = 0; s < m_stages; ++s) {
        if (m_pProgress)
            m_pProgress->setValue(s);
        const int half = 1 << s;
        const int stride = 1 << (m_stages - 1 - s);
        for (int j = 0; j < half; ++j) {
            c[j] = m_cos.at(j * stride);
            d[j] = m_sin.at(j * stride);
        }
        stage(r, m, n, half, c.constData(), d.constData());
    }
}
