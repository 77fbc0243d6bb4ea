// The least-squares kernel: 1-based arrays, the solve, held parameters and the failures that
// end a fit but never the process.
#include "analysis/leastsquares.h"

#include "testmain.h"

#include <QtTest>

#include <cmath>
#include <vector>

namespace {

// Arrays of the kernel, freed at the end of a test whatever happens.
struct FitArrays {
    explicit FitArrays(int points, int parameters)
        : ndat(points)
        , ma(parameters)
        , x(MyVector(1, points))
        , y(MyVector(1, points))
        , sig(MyVector(1, points))
        , a(MyVector(1, parameters))
        , ia(iMyVector(1, parameters))
        , covar(matrix(1, parameters, 1, parameters))
    {
        for (int i = 1; i <= points; ++i)
            sig[i] = 1.0f;
        for (int j = 1; j <= parameters; ++j) {
            a[j] = 0.0f;
            ia[j] = 1;
        }
    }
    ~FitArrays()
    {
        free_matrix(covar, 1, ma, 1, ma);
        free_iMyVector(ia, 1, ma);
        free_MyVector(a, 1, ma);
        free_MyVector(sig, 1, ndat);
        free_MyVector(y, 1, ndat);
        free_MyVector(x, 1, ndat);
    }
    bool fit(QString *error)
    {
        chisq = -1.0f;
        return lfit(x, y, sig, ndat, a, ia, ma, covar, &chisq, funcs, error);
    }
    int ndat;
    int ma;
    float *x;
    float *y;
    float *sig;
    float *a;
    int *ia;
    float **covar;
    float chisq = 0.0f;
};

} // namespace

class TestFunctionsKernel : public QObject
{
    Q_OBJECT
private slots:
    void aLine()
    {
        FitArrays f(5, 2);
        for (int i = 1; i <= 5; ++i) {
            f.x[i] = float(i) * 0.5f;
            f.y[i] = 2.0f * f.x[i] + 1.0f;
        }
        QString error;
        QVERIFY(f.fit(&error));
        QVERIFY(error.isEmpty());
        QVERIFY(std::fabs(f.a[1] - 1.0f) < 1e-5f);
        QVERIFY(std::fabs(f.a[2] - 2.0f) < 1e-5f);
        QVERIFY(f.chisq >= 0.0f && f.chisq < 1e-8f);
        // The covariance of the two free parameters is the inverse normal matrix: symmetric,
        // positive variances.
        QVERIFY(f.covar[1][1] > 0.0f && f.covar[2][2] > 0.0f);
        QCOMPARE(f.covar[1][2], f.covar[2][1]);
    }

    void heldParameterKeepsItsValueAndHasNoCovariance()
    {
        // y = 1 + 2x + 3x^2 with the linear coefficient held at its true value.
        FitArrays f(6, 3);
        for (int i = 1; i <= 6; ++i) {
            f.x[i] = float(i) - 3.0f;
            f.y[i] = 1.0f + 2.0f * f.x[i] + 3.0f * f.x[i] * f.x[i];
        }
        f.a[2] = 2.0f;
        f.ia[2] = 0;
        QVERIFY(f.fit(nullptr));
        QCOMPARE(f.a[2], 2.0f);
        QVERIFY(std::fabs(f.a[1] - 1.0f) < 1e-4f);
        QVERIFY(std::fabs(f.a[3] - 3.0f) < 1e-4f);
        for (int j = 1; j <= 3; ++j) {
            QCOMPARE(f.covar[2][j], 0.0f);
            QCOMPARE(f.covar[j][2], 0.0f);
        }
        QVERIFY(f.covar[1][1] > 0.0f && f.covar[3][3] > 0.0f);
    }

    void equalAbscissasAreSingular()
    {
        FitArrays f(4, 3);
        for (int i = 1; i <= 4; ++i) {
            f.x[i] = 2.0f;
            f.y[i] = float(i);
        }
        QString error;
        QVERIFY(!f.fit(&error));
        QVERIFY2(error == QLatin1String("gaussj: Singular Matrix-1") || error == QLatin1String("gaussj: Singular Matrix-2"),
                 qPrintable(error));
        // The process runs on: a regular fit after it works.
        FitArrays g(3, 2);
        for (int i = 1; i <= 3; ++i) {
            g.x[i] = float(i);
            g.y[i] = float(i);
        }
        QVERIFY(g.fit(&error));
    }

    void noFreeParameter()
    {
        FitArrays f(3, 2);
        for (int i = 1; i <= 3; ++i) {
            f.x[i] = float(i);
            f.y[i] = float(i);
        }
        f.a[1] = 7.0f;
        f.a[2] = -1.0f;
        f.ia[1] = f.ia[2] = 0;
        QString error;
        QVERIFY(!f.fit(&error));
        QCOMPARE(error, QStringLiteral("lfit: no parameters to be fitted"));
        QCOMPARE(f.a[1], 7.0f);
        QCOMPARE(f.a[2], -1.0f);
    }

    void gaussJordanInvertsAndSolves()
    {
        float **a = matrix(1, 2, 1, 2);
        float **b = matrix(1, 2, 1, 1);
        a[1][1] = 2; a[1][2] = 1;
        a[2][1] = 1; a[2][2] = 3;
        b[1][1] = 3;
        b[2][1] = 5;
        QVERIFY(gaussj(a, 2, b, 1));
        // x = (0.8, 1.4); inverse = 1/5 [[3, -1], [-1, 2]].
        QVERIFY(std::fabs(b[1][1] - 0.8f) < 1e-6f && std::fabs(b[2][1] - 1.4f) < 1e-6f);
        QVERIFY(std::fabs(a[1][1] - 0.6f) < 1e-6f && std::fabs(a[1][2] + 0.2f) < 1e-6f);
        QVERIFY(std::fabs(a[2][1] + 0.2f) < 1e-6f && std::fabs(a[2][2] - 0.4f) < 1e-6f);
        // A zero matrix has no pivot.
        a[1][1] = a[1][2] = a[2][1] = a[2][2] = 0;
        QString error;
        QVERIFY(!gaussj(a, 2, b, 1, &error));
        QCOMPARE(error, QStringLiteral("gaussj: Singular Matrix-2"));
        free_matrix(b, 1, 2, 1, 1);
        free_matrix(a, 1, 2, 1, 2);
    }

    void oneBasedArraysCoverTheirBounds()
    {
        // Every index of the bounds is written and the whole block freed: the address sanitizer
        // of the test build reports any index outside or any block left behind.
        for (long lower : {1L, 0L, 3L}) {
            float *v = MyVector(lower, lower + 9);
            QVERIFY(v);
            for (long i = lower; i <= lower + 9; ++i)
                v[i] = float(i);
            QCOMPARE(v[lower + 9], float(lower + 9));
            free_MyVector(v, lower, lower + 9);
            int *iv = iMyVector(lower, lower + 4);
            for (long i = lower; i <= lower + 4; ++i)
                iv[i] = int(i);
            QCOMPARE(iv[lower], int(lower));
            free_iMyVector(iv, lower, lower + 4);
        }
        float **m = matrix(1, 3, 1, 4);
        for (int r = 1; r <= 3; ++r) {
            for (int c = 1; c <= 4; ++c)
                m[r][c] = float(10 * r + c);
        }
        // Rows follow each other in one block.
        QCOMPARE(&m[2][1], &m[1][4] + 1);
        QCOMPARE(m[3][4], 34.0f);
        free_matrix(m, 1, 3, 1, 4);
        // No element in the bounds: nothing is allocated.
        QVERIFY(!MyVector(1, 0));
        QVERIFY(!matrix(1, 0, 1, 1));
    }

    void basisIsThePowers()
    {
        float afunc[6] = {};
        funcs(2.0f, afunc, 5);
        QCOMPARE(afunc[1], 1.0f);
        QCOMPARE(afunc[2], 2.0f);
        QCOMPARE(afunc[3], 4.0f);
        QCOMPARE(afunc[5], 16.0f);
    }
};

QUVARIN_TEST_MAIN(TestFunctionsKernel)
#include "tst_functions_kernel.moc"
