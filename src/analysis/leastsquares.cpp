/*
 * Least squares in two precisions. In single precision, lfit sums the weighted normal equations,
 * gaussj solves them in place and leaves the inverse as covariance, and covsrt spreads that over
 * the full parameter set. These routines use 1-based arrays made by the allocators below, and each
 * must be freed with the lower bounds it was made with. In double precision, fitPolynomial maps
 * the abscissae onto a unit interval and solves by rotations instead; its result is evaluated by
 * at or moved to another origin through shiftPolynomial. Failures come back as false with a text.
 */
#include "analysis/leastsquares.h"

#include "app/logfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

namespace {

// One block of count + 1 elements (a spare in front); the pointer handed out addresses
// element lower at the block's second element.
template <typename T>
T *vectorOf(long lower, long upper, const char *failure)
{
    const long count = upper - lower + 1;
    // Bounds without an element give null without a call to nrerror. gaussj with n = 0 therefore
    // fails through PivotVectors::ok().
    if (count < 1)
        return nullptr;
    T *block = new (std::nothrow) T[size_t(count) + 1];
    if (!block) {
        nrerror(QString::fromLatin1(failure));
        return nullptr;
    }
    return block + 1 - lower;
}

// Undoes the offset of vectorOf: v + lower - 1 is the start of the block, so lower must be the one
// used for the allocation or delete[] gets a pointer that new did not return.
template <typename T>
void freeVectorOf(T *v, long lower)
{
    if (v)
        delete[] (v + lower - 1);
}

void setError(QString *error, const char *text)
{
    if (error)
        *error = QString::fromLatin1(text);
}

// The three work vectors of one solve, released on every way out.
struct PivotVectors {
    explicit PivotVectors(int n)
        : n(n)
        , indxc(iMyVector(1, n))
        , indxr(iMyVector(1, n))
        , ipiv(iMyVector(1, n))
    {
    }
    ~PivotVectors()
    {
        free_iMyVector(ipiv, 1, n);
        free_iMyVector(indxr, 1, n);
        free_iMyVector(indxc, 1, n);
    }
    // The constructor reports nothing itself, so test this before touching the vectors; the
    // destructor copes with any of them being null.
    bool ok() const { return indxc && indxr && ipiv; }
    int n;
    int *indxc;
    int *indxr;
    int *ipiv;
};

} // namespace

float *MyVector(long nl, long nh)
{
    return vectorOf<float>(nl, nh, "allocation failure in vector()");
}

int *iMyVector(long nl, long nh)
{
    return vectorOf<int>(nl, nh, "allocation failure in ivector()");
}

float **matrix(long nrl, long nrh, long ncl, long nch)
{
    const long nrow = nrh - nrl + 1;
    const long ncol = nch - ncl + 1;
    if (nrow < 1 || ncol < 1)
        return nullptr;
    float **rows = new (std::nothrow) float *[size_t(nrow) + 1];
    if (!rows) {
        nrerror(QStringLiteral("allocation failure 1 in matrix()"));
        return nullptr;
    }
    rows = rows + 1 - nrl;
    // The elements are one contiguous block that the row pointers divide. matrix(1, 2, 1, 3) takes
    // 7 floats: rows[1] is the block itself and rows[2] lies 3 further on, so m[1][3] is element 3
    // and m[2][1] is element 4.
    float *elements = new (std::nothrow) float[size_t(nrow) * size_t(ncol) + 1];
    if (!elements) {
        nrerror(QStringLiteral("allocation failure 2 in matrix()"));
        // The row pointer is already offset here, so the offset has to come off before the block
        // is released.
        delete[] (rows + nrl - 1);
        return nullptr;
    }
    rows[nrl] = elements + 1 - ncl;
    for (long i = nrl + 1; i <= nrh; ++i)
        rows[i] = rows[i - 1] + ncol;
    return rows;
}

void free_MyVector(float *v, long nl, long nh)
{
    Q_UNUSED(nh)
    freeVectorOf(v, nl);
}

void free_iMyVector(int *v, long nl, long nh)
{
    Q_UNUSED(nh)
    freeVectorOf(v, nl);
}

void free_matrix(float **m, long nrl, long nrh, long ncl, long nch)
{
    Q_UNUSED(nrh)
    Q_UNUSED(nch)
    if (!m)
        return;
    // The element block is found through the first row pointer, so it goes before the row block,
    // and m[nrl] must still hold the value matrix() gave it.
    delete[] (m[nrl] + ncl - 1);
    delete[] (m + nrl - 1);
}

void nrerror(const QString &message)
{
    // The fit that asked for the memory fails; unsaved runs must not go with the process.
    std::fprintf(stderr, "Numerical Recipes run-time error...\n%s\n", qPrintable(message));
    log_file(message);
}

// Each of the n passes picks a pivot, brings it to the diagonal, scales its row and clears its
// column in the other rows. The inverse grows in the storage of a as the columns are used up. A
// singular return can leave a and b partly reduced, so callers must not reuse them.
bool gaussj(float **a, int n, float **b, int m, QString *error)
{
    PivotVectors work(n);
    if (!work.ok()) {
        setError(error, "allocation failure in ivector()");
        return false;
    }
    int *indxc = work.indxc;
    int *indxr = work.indxr;
    int *ipiv = work.ipiv;
    for (int j = 1; j <= n; ++j)
        ipiv[j] = 0;
    for (int i = 1; i <= n; ++i) {
        float big = 0.0f;
        int irow = 0, icol = 0;
        // The search covers rows and columns not yet used as pivot. Because big starts at 0 and
        // the test is >=, a remainder of zeros still yields a position, and the zero pivot test
        // further down rejects it.
        for (int j = 1; j <= n; ++j) {
            if (ipiv[j] == 1)
                continue;
            for (int k = 1; k <= n; ++k) {
                if (ipiv[k] == 0) {
                    if (std::fabs(a[j][k]) >= big) {
                        big = std::fabs(a[j][k]);
                        irow = j;
                        icol = k;
                    }
                } else if (ipiv[k] > 1) {
                    setError(error, "gaussj: Singular Matrix-1");
                    return false;
                }
            }
        }
        // Only NaN left to choose from: no pivot at all.
        if (icol == 0) {
            setError(error, "gaussj: Singular Matrix-2");
            return false;
        }
        ++ipiv[icol];
        // Values are swapped, not row pointers, which keeps a[1] at the start of its block for
        // free_matrix. The right-hand sides move along so that each equation stays whole.
        if (irow != icol) {
            for (int l = 1; l <= n; ++l)
                std::swap(a[irow][l], a[icol][l]);
            for (int l = 1; l <= m; ++l)
                std::swap(b[irow][l], b[icol][l]);
        }
        indxr[i] = irow;
        indxc[i] = icol;
        if (a[icol][icol] == 0.0f) {
            setError(error, "gaussj: Singular Matrix-2");
            return false;
        }
        const float pivinv = 1.0f / a[icol][icol];
        // Writing 1 before the scaling puts the inverse's column where the identity's would be.
        // With n = 1, a = 4 and b = 8, pivinv is 0.25, a becomes 0.25 and b becomes 2.
        a[icol][icol] = 1.0f;
        for (int l = 1; l <= n; ++l)
            a[icol][l] *= pivinv;
        for (int l = 1; l <= m; ++l)
            b[icol][l] *= pivinv;
        for (int ll = 1; ll <= n; ++ll) {
            if (ll == icol)
                continue;
            // The factor is saved before its place is zeroed; the subtraction then fills that
            // place with the inverse's element.
            const float dum = a[ll][icol];
            a[ll][icol] = 0.0f;
            for (int l = 1; l <= n; ++l)
                a[ll][l] -= a[icol][l] * dum;
            for (int l = 1; l <= m; ++l)
                b[ll][l] -= b[icol][l] * dum;
        }
    }
    // Row swaps during the elimination appear as column swaps in the inverse. They are undone last
    // first, since later swaps acted on columns already moved; b needs no such step.
    for (int l = n; l >= 1; --l) {
        if (indxr[l] == indxc[l])
            continue;
        for (int k = 1; k <= n; ++k)
            std::swap(a[k][indxr[l]], a[k][indxc[l]]);
    }
    return true;
}

// Expects the compact matrix in the upper left corner and mfit equal to the number of nonzero ia
// entries. Working down from ma keeps k <= j, so no compact row is overwritten before it moves.
// With ia = {1, 0, 1} and mfit = 2, index 2 is swapped with 3, then 1 with itself, and the zeros
// end up at index 2.
void covsrt(float **covar, int ma, int ia[], int mfit)
{
    for (int i = mfit + 1; i <= ma; ++i) {
        for (int j = 1; j <= i; ++j)
            covar[i][j] = covar[j][i] = 0.0f;
    }
    int k = mfit;
    for (int j = ma; j >= 1; --j) {
        if (!ia[j])
            continue;
        for (int i = 1; i <= ma; ++i)
            std::swap(covar[i][k], covar[i][j]);
        for (int i = 1; i <= ma; ++i)
            std::swap(covar[k][i], covar[j][i]);
        --k;
    }
}

// Needs x, y and sig valid from 1 to ndat and nonzero deviations. The free entries of a are
// written after the solve has succeeded, so a failed fit leaves a as it was, while covar may
// already be overwritten.
bool lfit(float x[], float y[], float sig[], int ndat, float a[], int ia[], int ma, float **covar, float *chisq,
          void (*funcs)(float, float[], int), QString *error)
{
    int mfit = 0;
    for (int j = 1; j <= ma; ++j) {
        if (ia[j])
            ++mfit;
    }
    if (mfit == 0) {
        setError(error, "lfit: no parameters to be fitted");
        return false;
    }
    float **beta = matrix(1, ma, 1, 1);
    float *afunc = MyVector(1, ma);
    // Declared ahead of the null test so that one successful allocation is released when the other
    // failed; both free functions accept null.
    struct Release {
        float **beta;
        float *afunc;
        int ma;
        ~Release()
        {
            free_MyVector(afunc, 1, ma);
            free_matrix(beta, 1, ma, 1, 1);
        }
    } release{beta, afunc, ma};
    if (!beta || !afunc) {
        setError(error, "allocation failure in lfit()");
        return false;
    }

    // The normal equations are summed in double and stored as float for the solve: over many
    // samples float sums of high powers would lose the fit.
    std::vector<int> fitted;
    // Maps the compact 0-based index to the 1-based parameter number: ia = {1, 0, 1} gives {1, 3}.
    fitted.reserve(size_t(mfit));
    for (int j = 1; j <= ma; ++j) {
        if (ia[j])
            fitted.push_back(j);
    }
    std::vector<double> normal(size_t(mfit) * size_t(mfit), 0.0);
    std::vector<double> rhs(size_t(mfit), 0.0);
    for (int i = 1; i <= ndat; ++i) {
        funcs(x[i], afunc, ma);
        double ym = y[i];
        // The share of the held parameters is known, so it is taken off the sample and the free
        // ones are fitted to what remains.
        if (mfit < ma) {
            for (int j = 1; j <= ma; ++j) {
                if (!ia[j])
                    ym -= double(a[j]) * double(afunc[j]);
            }
        }
        const double w = 1.0 / (double(sig[i]) * double(sig[i]));
        for (int jj = 0; jj < mfit; ++jj) {
            const double wt = double(afunc[fitted[size_t(jj)]]) * w;
            double *row = normal.data() + size_t(jj) * size_t(mfit);
            // The matrix is symmetric: the lower triangle is summed here and mirrored when it is
            // copied to covar.
            for (int kk = 0; kk <= jj; ++kk)
                row[kk] += wt * double(afunc[fitted[size_t(kk)]]);
            rhs[size_t(jj)] += ym * wt;
        }
    }
    for (int jj = 0; jj < mfit; ++jj) {
        for (int kk = 0; kk <= jj; ++kk) {
            const float v = float(normal[size_t(jj) * size_t(mfit) + size_t(kk)]);
            covar[jj + 1][kk + 1] = v;
            covar[kk + 1][jj + 1] = v;
        }
        beta[jj + 1][1] = float(rhs[size_t(jj)]);
    }
    if (!gaussj(covar, mfit, beta, 1, error))
        return false;
    for (int jj = 0; jj < mfit; ++jj)
        a[fitted[size_t(jj)]] = beta[jj + 1][1];

    // Chi-square is taken over all ma terms, held ones included, with the coefficients as rounded
    // to float.
    double sum2 = 0.0;
    for (int i = 1; i <= ndat; ++i) {
        funcs(x[i], afunc, ma);
        double sum = 0.0;
        for (int j = 1; j <= ma; ++j)
            sum += double(a[j]) * double(afunc[j]);
        const double q = (double(y[i]) - sum) / double(sig[i]);
        if (q != 0.0)
            sum2 += q * q;
    }
    *chisq = float(sum2);
    covsrt(covar, ma, ia, mfit);
    return true;
}

void funcs(float x, float afunc[], int ma)
{
    if (ma < 1)
        return;
    afunc[1] = 1.0f;
    // Powers in double, each stored as float.
    double power = 1.0;
    for (int j = 2; j <= ma; ++j) {
        power *= double(x);
        afunc[j] = float(power);
    }
}

// Horner's scheme from the highest power down; no coefficients give 0. With centre 10, scale 5, c
// = {1, 2, 3} and x = 20, s is 2 and value runs 3, 8, 17.
double PolynomialFit::at(double x) const
{
    const double s = (x - centre) / scale;
    double value = 0.0;
    for (auto p = c.rbegin(); p != c.rend(); ++p)
        value = value * s + *p;
    return value;
}

// Dividing c[p] by scale^p removes the scaling: c = {1, 4, 8} with scale 2 becomes {1, 2, 2}. The
// shift is origin - centre because x - centre = (x - origin) + (origin - centre).
std::vector<double> PolynomialFit::aboutOrigin(double origin) const
{
    // In powers of (x - centre) first, then moved to the origin.
    std::vector<double> out(c);
    double power = 1.0;
    for (double &coefficient : out) {
        coefficient /= power;
        power *= scale;
    }
    shiftPolynomial(out, origin - centre);
    return out;
}

// Writes *fit on success alone, so a failed call leaves the caller's earlier polynomial in place.
bool fitPolynomial(
    const double *x, const double *y, size_t count, int coefficients, PolynomialFit *fit, QString *error)
{
    const size_t n = size_t(std::max(coefficients, 0));
    if (n == 0 || count < n) {
        setError(error, "fitPolynomial: fewer points than coefficients");
        return false;
    }
    double lo = x[0], hi = x[0];
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
            setError(error, "fitPolynomial: a value is not finite");
            return false;
        }
        lo = std::min(lo, x[i]);
        hi = std::max(hi, x[i]);
    }
    PolynomialFit result;
    // Halving before adding keeps the sum of two very large abscissae from overflowing.
    result.centre = lo / 2 + hi / 2;
    const double half = hi / 2 - lo / 2;
    // With a single distinct abscissa half is 0; a scale of 1 avoids the division by zero and
    // every s becomes 0.
    result.scale = half > 0.0 ? half : 1.0;

    // QR by Givens rotations, one point at a time: R (upper triangle, row by row) and Q'y stay
    // n x n and n whatever the number of points.
    std::vector<double> r(n * n, 0.0), qty(n, 0.0), row(n), columnSquares(n, 0.0);
    for (size_t i = 0; i < count; ++i) {
        const double s = (x[i] - result.centre) / result.scale;
        double power = 1.0;
        for (size_t p = 0; p < n; ++p) {
            row[p] = power;
            columnSquares[p] += power * power;
            power *= s;
        }
        double rest = y[i];
        for (size_t j = 0; j < n; ++j) {
            // A zero needs no rotation, and skipping it also keeps h from being 0 when the
            // diagonal is still empty.
            if (row[j] == 0.0)
                continue;
            double *rj = &r[j * n];
            // Both are at most sqrt(count) in size: no overflow without hypot.
            const double h = std::sqrt(rj[j] * rj[j] + row[j] * row[j]);
            const double c = rj[j] / h, sn = row[j] / h;
            // The rotation turns row[j] into 0 and folds the point into row j of R. For the first
            // point c is 0 and sn is 1, so its row moves into R whole and nothing is left for
            // later columns.
            for (size_t k = j; k < n; ++k) {
                const double a = rj[k], b = row[k];
                rj[k] = c * a + sn * b;
                row[k] = c * b - sn * a;
            }
            const double a = qty[j];
            qty[j] = c * a + sn * rest;
            rest = c * rest - sn * a;
        }
    }
    // What is left of a column after the others are taken out: below this it is their rounding.
    const double negligible
        = 1e-10 * std::sqrt(*std::max_element(columnSquares.cbegin(), columnSquares.cend()));
    result.c.assign(n, 0.0);
    for (size_t j = n; j-- > 0;) {
        const double pivot = r[j * n + j];
        // Written as a negated comparison so that a NaN pivot fails too. Abscissae -1, -1, 1 with
        // three terms make the s^2 column equal to the constant one: the last pivot is mere
        // rounding, below about 1.7e-10, and the fit is refused.
        if (!(std::fabs(pivot) > negligible)) {
            setError(error, "fitPolynomial: the abscissae do not determine the coefficients");
            return false;
        }
        double sum = qty[j];
        for (size_t k = j + 1; k < n; ++k)
            sum -= r[j * n + k] * result.c[k];
        result.c[j] = sum / pivot;
    }
    *fit = std::move(result);
    return true;
}

// Works in place, and each outer pass finishes one coefficient from the lowest up. For c = {1, 2,
// 3} and shift 2 the first pass gives {17, 8, 3} and the second {17, 14, 3}. The test i + 1 < n
// keeps an empty vector from wrapping the unsigned count.
void shiftPolynomial(std::vector<double> &c, double shift)
{
    // The Taylor shift: repeated synthetic division by (t - shift).
    const size_t n = c.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        for (size_t j = n - 1; j-- > i;)
            c[j] += shift * c[j + 1];
    }
}
