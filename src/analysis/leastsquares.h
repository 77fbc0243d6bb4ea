#pragma once
// General linear least squares in single precision on 1-based vectors and matrices, and the
// polynomial least squares of the regressions in double precision.
//
// A failed fit (a singular system, no free parameter, memory that could not be had) is
// returned as false with its text; nothing here ends the process.

#include <QString>

#include <cstddef>
#include <vector>

// 1-based arrays: indices nl..nh (rows nrl..nrh, columns ncl..nch) are valid. Null when the
// memory could not be had (the text went to nrerror) or the bounds hold no element.
float *MyVector(long nl, long nh);
int *iMyVector(long nl, long nh);
float **matrix(long nrl, long nrh, long ncl, long nch);
// Freeing takes the lower bounds the array was made with; the upper bounds are not read.
void free_MyVector(float *v, long nl, long nh);
void free_iMyVector(int *v, long nl, long nh);
void free_matrix(float **m, long nrl, long nrh, long ncl, long nch);

// Reports an allocation failure on the error stream and in the log; the caller then ends its
// fit like a singular one.
void nrerror(const QString &message);

// Gauss-Jordan elimination with full pivoting of a[1..n][1..n] for the right-hand sides
// b[1..n][1..m]: a becomes its inverse, b the solutions. False on a singular matrix, with
// "gaussj: Singular Matrix-1" or "gaussj: Singular Matrix-2" in error.
bool gaussj(float **a, int n, float **b, int m, QString *error = nullptr);

// Spreads the mfit x mfit covariance of the fitted parameters over covar[1..ma][1..ma], in
// parameter order, with zero rows and columns for the held ones.
void covsrt(float **covar, int ma, int ia[], int mfit);

// Fits y[1..ndat] at x[1..ndat] with deviations sig[1..ndat] to y = sum a[j] f_j(x), j = 1..ma;
// ia[j] = 0 holds a[j] at its value. On success a holds the fit, covar[1..ma][1..ma] its
// covariance and chisq the chi-square. False when the fit has no free parameter ("lfit: no
// parameters to be fitted"), the system is singular or memory ran out.
bool lfit(float x[], float y[], float sig[], int ndat, float a[], int ia[], int ma, float **covar, float *chisq,
          void (*funcs)(float, float[], int), QString *error = nullptr);

// The polynomial basis: afunc[j] = x^(j-1), j = 1..ma.
void funcs(float x, float afunc[], int ma);

// The least-squares polynomial of a set of points, held in the variable s = (x - centre) / scale,
// which maps the points' abscissae onto [-1, 1]: in powers of x itself the normal equations of
// a high order lose every digit.
struct PolynomialFit {
    double centre = 0.0;
    double scale = 1.0;
    std::vector<double> c; // c[p] multiplies s^p
    double at(double x) const;
    // The same polynomial in powers of (x - origin).
    std::vector<double> aboutOrigin(double origin) const;
};

// Fits `coefficients` terms (degree coefficients - 1) to the count points (x[i], y[i]) by an
// orthogonal (QR) solve in double precision. False, with the reason in error, when the abscissae
// cannot determine that many terms (fewer distinct values than coefficients) or a value is not
// finite.
bool fitPolynomial(const double *x, const double *y, size_t count, int coefficients, PolynomialFit *fit,
    QString *error = nullptr);

// Re-expresses c[0] + c[1] u + ... for u = t + shift in powers of t: c'[i] = sum over j >= i of
// C(j, i) c[j] shift^(j - i).
void shiftPolynomial(std::vector<double> &c, double shift);
