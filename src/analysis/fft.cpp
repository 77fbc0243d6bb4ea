#include "analysis/fft.h"

#include <QProgressDialog>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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
    // Where each position goes in the reordering before the first stage.
    m_reversed.resize(n);
    for (int i = 1; i < n; ++i)
        m_reversed[i] = (m_reversed[i >> 1] >> 1) | ((i & 1) << (m_stages - 1));
    makeWindow();
}

void FFT::makeWindow()
{
    m_window.resize(m_n);
    // Blackman: 0.42 - 0.5 cos(a) + 0.08 cos(2a), a = 2 pi i / (n - 1), symmetric about the
    // middle. cos(2a) is 2 cos(a)^2 - 1, and cos(a) comes from the angle-sum formula within
    // runs of kRun angles, each run starting from an exact cosine and sine: a few cosines
    // instead of one per value, to within a few units in the last place.
    constexpr int kRun = 64;
    const double step = 2.0 * m_pi / (m_n - 1);
    double runCos[kRun], runSin[kRun];
    for (int k = 0; k < kRun; ++k) {
        runCos[k] = std::cos(k * step);
        runSin[k] = std::sin(k * step);
    }
    const int count = (m_n - 1) / 2 + 1;
    double *window = m_window.data();
    for (int first = 0; first < count; first += kRun) {
        const double ca = std::cos(first * step);
        const double sa = std::sin(first * step);
        const int length = std::min(kRun, count - first);
        for (int k = 0; k < length; ++k) {
            const double c = ca * runCos[k] - sa * runSin[k];
            const double value = 0.42 - 0.5 * c + 0.08 * (2.0 * c * c - 1.0);
            window[first + k] = value;
            window[m_n - 1 - first - k] = value;
        }
    }
}

namespace {

// Values per array that the first stages work through at a time: two arrays of them stay in
// the processor's nearer caches.
constexpr int kCacheBlock = 1 << 13;

// Loops built once per vector width, the widest the processor has picked when the library
// loads. Not under ThreadSanitizer: the picking code runs while the library is relocated,
// before the sanitizer is set up, and its instrumented calls crash the start.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define VECTOR_CLONES
#endif

// One butterfly with the twiddle (c, d). The products are taken in double and stored as
// floats, the sums in float: the rounding the spectrum's magnitudes are defined by, whichever
// vector width the processor gives the loops below.
inline void butterfly(float &reL, float &imL, float &reK, float &imK, double c, double d)
{
    const float p1 = float(c * double(reK));
    const float p2 = float(d * double(imK));
    const float p3 = float(d * double(reK));
    const float p4 = float(c * double(imK));
    const float tr = p1 - p2;
    const float ti = p3 + p4;
    const float rl = reL;
    const float il = imL;
    reK = rl - tr;
    imK = il - ti;
    reL = rl + tr;
    imL = il + ti;
}

// One stage's butterflies, block by block, with the stage's twiddles c[j], d[j], j < half.
VECTOR_CLONES
void stage(float *__restrict re, float *__restrict im, int n, int half, const double *__restrict c,
           const double *__restrict d)
{
    for (int l = 0; l < n; l += 2 * half) {
        float *__restrict reL = re + l;
        float *__restrict imL = im + l;
        float *__restrict reK = re + l + half;
        float *__restrict imK = im + l + half;
        for (int j = 0; j < half; ++j)
            butterfly(reL[j], imL[j], reK[j], imK[j], c[j], d[j]);
    }
}

// The first stages, whose blocks are too short for the loop above to vectorise: the same
// butterflies with the block length known when compiling.
template <int Half>
VECTOR_CLONES
void smallStage(float *__restrict re, float *__restrict im, int n, const double *__restrict c,
                const double *__restrict d)
{
    for (int l = 0; l < n; l += 2 * Half) {
        for (int j = 0; j < Half; ++j)
            butterfly(re[l + j], im[l + j], re[l + j + Half], im[l + j + Half], c[j], d[j]);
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
    // Bit-reversed order, each value fetched from its reversed position in one sequential
    // pass per array (scattered reads, ordered writes), which caches far better than swapping.
    if (n > 2) {
        const int *reversed = m_reversed.constData();
        std::vector<float> scratch(static_cast<size_t>(n));
        for (float *values : {r, m}) {
            for (int i = 0; i < n; ++i)
                scratch[size_t(i)] = values[reversed[i]];
            std::memcpy(values, scratch.data(), sizeof(float) * size_t(n));
        }
    }
    // Each stage's twiddles side by side, so a block's butterflies read them in order. The
    // butterflies of one stage are independent, so visiting them in another order keeps each
    // one's arithmetic: the first stages run block by block on stretches that stay in the
    // cache, the later ones over the whole arrays.
    const double *cosines = m_cos.constData();
    const double *sines = m_sin.constData();
    auto stageTwiddles = [&](int s, double *c, double *d) {
        const int half = 1 << s;
        const int stride = 1 << (m_stages - 1 - s);
        for (int j = 0; j < half; ++j) {
            c[j] = cosines[j * stride];
            d[j] = sines[j * stride];
        }
    };
    auto runStage = [](float *re, float *im, int length, int half, const double *c, const double *d) {
        if (half == 1)
            smallStage<1>(re, im, length, c, d);
        else if (half == 2)
            smallStage<2>(re, im, length, c, d);
        else if (half == 4)
            smallStage<4>(re, im, length, c, d);
        else if (half == 8)
            smallStage<8>(re, im, length, c, d);
        else
            stage(re, im, length, half, c, d);
    };

    const int block = std::min(n, kCacheBlock);
    int blocked = 0;
    while (blocked < m_stages && (2 << blocked) <= block)
        ++blocked;
    // Stage s keeps its twiddles at offset 2^s - 1.
    std::vector<double> blockC(size_t(std::max(1, block))), blockD(size_t(std::max(1, block)));
    for (int s = 0; s < blocked; ++s) {
        if (m_pProgress)
            m_pProgress->setValue(s);
        stageTwiddles(s, blockC.data() + (1 << s) - 1, blockD.data() + (1 << s) - 1);
    }
    for (int first = 0; first < n; first += block) {
        for (int s = 0; s < blocked; ++s)
            runStage(r + first, m + first, block, 1 << s, blockC.data() + (1 << s) - 1,
                     blockD.data() + (1 << s) - 1);
    }
    std::vector<double> c(size_t(std::max(1, n / 2))), d(size_t(std::max(1, n / 2)));
    for (int s = blocked; s < m_stages; ++s) {
        if (m_pProgress)
            m_pProgress->setValue(s);
        stageTwiddles(s, c.data(), d.data());
        runStage(r, m, n, 1 << s, c.data(), d.data());
    }
}
