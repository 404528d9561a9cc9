#pragma once
// Distribution functions of the statistics engine: ln Γ, the regularised incomplete gamma and beta
// functions, and the standard normal and Student t distribution functions. They compute in extended
// precision and answer doubles; outside their domains they give the boundary values, and an
// iteration that reaches its limit answers its last approximation.
#include <cstdint>

namespace sba {

// ln Γ(x) by Lanczos' approximation; 0 for x <= 0.
double LnGamma(double x);
// The series part of P(a, x), without the factor exp(a ln x - x - ln Γ(a)).
double GammaSeries(double a, double x);
// The continued-fraction part of Q(a, x), without the same factor.
double GammaContFrac(double a, double x);
// The regularised lower incomplete gamma function P(a, x); 0 for x <= 0 or a <= 0.
double GammaP(double a, double x);
// Φ(x), the standard normal distribution function.
double NormalCdf(double x);
// The continued fraction of the incomplete beta function.
double BetaContFrac(double a, double b, double x);
// The regularised incomplete beta function I_x(a, b); 0 below x = 0, 1 above x = 1.
double BetaI(double a, double b, double x);
// P(T <= t) for Student's t with df degrees of freedom.
double StudentTCdf(int32_t df, double t);

}  // namespace sba
