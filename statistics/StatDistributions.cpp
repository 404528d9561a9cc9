/*
 * Computes cumulative probabilities for the normal and Student t distributions from two building
 * blocks, the incomplete gamma and incomplete beta functions. Both multiply a prefactor, formed
 * through log-gamma so that large gamma values don't overflow, by a series or a continued
 * fraction. The long double helpers call one another directly and the exported functions narrow to
 * double only at the end, so rounding to double happens once per result.
 */
#include "StatDistributions.h"

#include <cfloat>
#include <cmath>

static_assert(LDBL_MANT_DIG == 64, "80-bit long double expected");

namespace sba {

namespace {

using Real = long double;

// Lanczos' approximation of ln Γ.
constexpr Real kLanczosCoefficients[6] = {76.18009173L, -86.50532033L, 24.01409822L,
                                          -1.231739516L, 0.00120858003L, -0.00000536382L};
constexpr Real kLanczosShift = 4.5L;
constexpr Real kSqrtTwoPi = 2.50662827463L;

// Incomplete gamma: at most 99 terms or steps, relative tolerance 1e-8.
constexpr int kGammaMaxTerms = 99;
constexpr Real kGammaTolerance = 1e-8L;
// Incomplete beta: at most 100 steps, relative tolerance 1e-8.
constexpr int kBetaMaxSteps = 100;
constexpr Real kBetaTolerance = 1e-8L;

// The sum divides by x + j from j = 0, so x must be above 0. At x = 1 the sum is about 41.624 and
// the result is 0.5 ln 5.5 - 5.5 + ln 104.34, about 0, which is ln Γ(1).
Real LnGammaL(Real x) {
    if (x <= 0) return 0;
    Real ser = 1;
    for (int j = 0; j < 6; ++j) ser += kLanczosCoefficients[j] / (x + j);
    const Real shifted = x + kLanczosShift;
    return (x - 0.5L) * std::log(shifted) - shifted + std::log(kSqrtTwoPi * ser);
}

Real GammaSeriesL(Real a, Real x) {
    Real ap = a;
    Real del = 1 / a;
    Real sum = del;
    for (int n = 1; n <= kGammaMaxTerms; ++n) {
        ap += 1;
        del *= x / ap;
        sum += del;
        if (std::fabs(del) < std::fabs(sum) * kGammaTolerance) break;
    }
    return sum;
}

Real GammaContFracL(Real a, Real x) {
    Real a0 = 1, a1 = x, b0 = 0, b1 = 1, fac = 1, gold = 0, g = 0;
    for (int n = 1; n <= kGammaMaxTerms; ++n) {
        const Real ana = n - a;
        // Each pass advances the fraction by two steps. Scaling by fac, the reciprocal of the last
        // nonzero a1, keeps the terms from growing out of range.
        a0 = (a1 + a0 * ana) * fac;
        b0 = (b1 + b0 * ana) * fac;
        const Real anf = n * fac;
        a1 = x * a0 + anf * a1;
        b1 = x * b0 + anf * b1;
        if (a1 != 0) {
            fac = 1 / a1;
            g = b1 * fac;
            if (std::fabs((g - gold) / g) < kGammaTolerance) break;
            gold = g;
        }
    }
    return g;
}

Real GammaPL(Real a, Real x) {
    if (x <= 0 || a <= 0) return 0;
    const Real f = std::exp(a * std::log(x) - x - LnGammaL(a));
    // The series converges quickly for small x and the fraction for large x. The fraction yields
    // the upper tail, hence the subtraction from 1.
    if (x < a + 1) return GammaSeriesL(a, x) * f;
    return 1 - GammaContFracL(a, x) * f;
}

Real BetaContFracL(Real a, Real b, Real x) {
    Real am = 1, bm = 1, az = 1;
    const Real qab = a + b, qap = a + 1, qam = a - 1;
    Real bz = 1 - qab * x / qap;
    for (int m = 1; m <= kBetaMaxSteps; ++m) {
        const Real tem = 2 * m;
        Real d = m * (b - m) * x / ((qam + tem) * (a + tem));
        const Real ap = az + d * am;
        const Real bp = bz + d * bm;
        d = -(a + m) * (qab + m) * x / ((a + tem) * (qap + tem));
        const Real app = ap + d * az;
        const Real bpp = bp + d * bz;
        const Real aold = az;
        am = ap / bpp;
        bm = bp / bpp;
        az = app / bpp;
        bz = 1;
        if (std::fabs(az - aold) < kBetaTolerance * std::fabs(az)) break;
    }
    return az;
}

Real BetaIL(Real a, Real b, Real x) {
    if (x < 0) return 0;
    if (x > 1) return 1;
    // bt stays 0 at x = 0 and x = 1, where a logarithm would be infinite.
    Real bt = 0;
    if (x != 0 && x != 1)
        bt = std::exp(LnGammaL(a + b) - LnGammaL(a) - LnGammaL(b) + a * std::log(x) + b * std::log(1 - x));
    // Past this point the fraction converges slowly, so the symmetry I_x(a, b) = 1 - I_(1-x)(b, a)
    // is used instead.
    if (x < (a + 1) / (a + b + 2)) return bt * BetaContFracL(a, b, x) / a;
    return 1 - bt * BetaContFracL(b, a, 1 - x) / b;
}

}  // namespace

double LnGamma(double x) { return static_cast<double>(LnGammaL(x)); }
double GammaSeries(double a, double x) { return static_cast<double>(GammaSeriesL(a, x)); }
double GammaContFrac(double a, double x) { return static_cast<double>(GammaContFracL(a, x)); }
double GammaP(double a, double x) { return static_cast<double>(GammaPL(a, x)); }

double NormalCdf(double x) {
    const Real xl = x;
    // p is the probability of lying within |x| of 0: for x = 1.96 it is about 0.95, giving (1 +
    // 0.95) / 2 = 0.975.
    const Real p = GammaPL(0.5L, xl * xl / 2);
    return static_cast<double>(x > 0 ? (1 + p) / 2 : (1 - p) / 2);
}

double BetaContFrac(double a, double b, double x) { return static_cast<double>(BetaContFracL(a, b, x)); }
double BetaI(double a, double b, double x) { return static_cast<double>(BetaIL(a, b, x)); }

double StudentTCdf(int32_t df, double t) {
    const Real dfl = df, tl = t;
    const Real u = dfl / (dfl + tl * tl);
    // q is one tail: for df = 1 and t = 1, u is 0.5, the beta value 0.5 and q 0.25, so the answer
    // is 0.75.
    const Real q = BetaIL(dfl / 2, 0.5L, u) / 2;
    return static_cast<double>(t <= 0 ? q : 1 - q);
}

}  // namespace sba
