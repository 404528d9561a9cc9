/*
 * Checks the distribution functions against known values, at the edges of their domains, and
 * through identities that hold between results. LnGamma supplies the scale factor that turns the
 * raw gamma series and continued fraction into GammaP, so an error there would show in several
 * tests. Tolerances are tight where two results share the same arithmetic and wider against
 * printed constants.
 */
#include "StatDistributions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace sba {
namespace {

// The call is held in a function and runs inside the checking loop, where the text in what names
// it on failure.
struct Case {
    const char* what;
    std::function<double()> f;
    double expected;
};

TEST(StatDistributionsTest, TextbookValues) {
    // Several values can be worked by hand. BetaI(2, 3, 0.4) is the chance of at least 2 successes
    // in 4 trials at 0.4: 1 - 0.1296 - 0.3456 = 0.5248. StudentTCdf takes the degrees of freedom
    // first.
    const Case cases[] = {
        {"LnGamma(0.5)", [] { return LnGamma(0.5); }, 0.572364942924700},
        {"LnGamma(10)", [] { return LnGamma(10); }, 12.801827480081},
        {"LnGamma(100)", [] { return LnGamma(100); }, 359.134205369575},
        {"GammaP(1, 0.5)", [] { return GammaP(1, 0.5); }, 0.393469340287367},
        {"GammaP(1, 3)", [] { return GammaP(1, 3); }, 0.950212931632136},
        {"GammaP(5, 10)", [] { return GammaP(5, 10); }, 0.970747311923039},
        {"NormalCdf(1.96)", [] { return NormalCdf(1.96); }, 0.975002104851780},
        {"NormalCdf(-1.96)", [] { return NormalCdf(-1.96); }, 0.024997895148220},
        {"NormalCdf(-3)", [] { return NormalCdf(-3); }, 0.001349898031630},
        {"BetaI(2, 3, 0.4)", [] { return BetaI(2, 3, 0.4); }, 0.5248},
        {"BetaI(0.5, 0.5, 0.25)", [] { return BetaI(0.5, 0.5, 0.25); }, 1.0 / 3},
        {"StudentTCdf(1, 1)", [] { return StudentTCdf(1, 1); }, 0.75},
        {"StudentTCdf(2, 1)", [] { return StudentTCdf(2, 1); }, 0.788675134594813},
        {"StudentTCdf(4, -1)", [] { return StudentTCdf(4, -1); }, 0.186950483150029},
        {"StudentTCdf(10, 2.228)", [] { return StudentTCdf(10, 2.228); }, 0.974994114091444},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.f(), c.expected, 1e-9) << c.what;
}

TEST(StatDistributionsTest, DomainEdges) {
    EXPECT_NEAR(LnGamma(1), 0, 1e-9);
    EXPECT_NEAR(LnGamma(2), 0, 1e-9);
    // Arguments outside the domain give a plain 0 instead of an infinity or NaN.
    EXPECT_EQ(LnGamma(0), 0);
    EXPECT_EQ(LnGamma(-1), 0);
    for (double a : {0.5, 1.0, 5.0}) EXPECT_EQ(GammaP(a, 0), 0) << a;
    EXPECT_EQ(GammaP(0, 1), 0);
    EXPECT_EQ(GammaP(-1, 1), 0);
    for (auto [a, b] : {std::pair{2.0, 3.0}, std::pair{0.5, 0.5}, std::pair{7.0, 1.0}}) {
        EXPECT_EQ(BetaI(a, b, 0), 0);
        EXPECT_EQ(BetaI(a, b, 1), 1);
        // An x outside 0 .. 1 is treated as the nearer end.
        EXPECT_EQ(BetaI(a, b, -0.1), 0);
        EXPECT_EQ(BetaI(a, b, 1.5), 1);
    }
    EXPECT_EQ(NormalCdf(0), 0.5);
    for (int df : {1, 2, 10, 200}) EXPECT_EQ(StudentTCdf(df, 0), 0.5) << df;
}

TEST(StatDistributionsTest, BothSidesOfTheGammaSwitch) {
    // P(1, x) = 1 - e^-x; the series serves x < 2, the continued fraction the rest.
    for (double x : {0.1, 1.0, 1.9, 2.0, 2.1, 6.0, 20.0}) EXPECT_NEAR(GammaP(1, x), 1 - std::exp(-x), 1e-9) << x;
    // The two parts without their common factor.
    const double f = std::exp(1 * std::log(0.5) - 0.5 - LnGamma(1));
    // For a = 1 and x = 0.5 the factor is e^-0.5, about 0.6065, and the series gives about 0.6487;
    // their product is 0.3935.
    EXPECT_NEAR(GammaSeries(1, 0.5) * f, GammaP(1, 0.5), 1e-15);
    const double g = std::exp(1 * std::log(3.0) - 3.0 - LnGamma(1));
    // The continued fraction yields the upper tail, hence the subtraction from 1.
    EXPECT_NEAR(1 - GammaContFrac(1, 3) * g, GammaP(1, 3), 1e-15);
}

TEST(StatDistributionsTest, SymmetryAndExtremes) {
    for (double x : {0.3, 1.0, 2.5, 4.0}) EXPECT_NEAR(NormalCdf(x) + NormalCdf(-x), 1.0, 1e-12) << x;
    for (double t : {0.5, 1.0, 3.0}) EXPECT_NEAR(StudentTCdf(7, t) + StudentTCdf(7, -t), 1.0, 1e-12) << t;
    // A very steep slope change is near certain, the reverse near impossible, never outside 0 .. 1.
    EXPECT_GT(StudentTCdf(195, 300), 0.999999);
    EXPECT_GE(StudentTCdf(195, -300), 0);
    // The true tail is below 1e-250. Computing it as 1 minus a value near 1 could leave a rounding
    // residue near 1e-16, which this bound would reject.
    EXPECT_LT(StudentTCdf(195, -300), 1e-100);
    EXPECT_LE(NormalCdf(40), 1.0);
    // The true value is too small for a double, so exactly 0 is a valid result.
    EXPECT_GE(NormalCdf(-40), 0.0);
}

}  // namespace
}  // namespace sba
