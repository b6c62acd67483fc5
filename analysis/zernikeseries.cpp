#include "zernikeseries.h"

#include "aberrometrymathlibrary.h"

#include <cmath>

namespace {

double binomial(int n, int k)
{
    double v = 1.0;
    for (int i = 1; i <= k; ++i)
        v = v * (n - k + i) / i;
    return v;
}

// Monomials (row: power of y, column: power of x) of P(x² + y²).
Eigen::MatrixXd radialMonomials(const std::vector<double>& p, int size)
{
    Eigen::MatrixXd q = Eigen::MatrixXd::Zero(size, size);
    for (int e = 0; e < static_cast<int>(p.size()); ++e)
        for (int t = 0; t <= e; ++t)
            q(2 * (e - t), 2 * t) += p[e] * binomial(e, t);
    return q;
}

// Monomials of Re z^m for m > 0, Im z^|m| for m < 0 and 1 for m = 0 (z = x + iy).
Eigen::MatrixXd angularMonomials(int m, int size)
{
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(size, size);
    const int am = std::abs(m);
    // z^|m| = Σ_t binom(|m|, t) x^(|m|−t) (iy)^t: even t are real, odd t imaginary.
    for (int t = m < 0 ? 1 : 0; t <= am; t += 2) {
        const double sign = ((t / 2) % 2 == 0) ? 1.0 : -1.0;
        a(t, am - t) = sign * binomial(am, t);
    }
    return a;
}

} // namespace

ZernikeSeries::ZernikeSeries(const float* coefficients, int count, int first, int last)
{
    last = std::min(last, count - 1);
    for (int j = std::max(first, 0); j <= last; ++j) {
        const Eigen::Vector2d nm = AberrometryMathLibrary::single2doubleZ(static_cast<unsigned int>(j));
        if (nm[0] > maxRadialOrder)
            break;
        m_order = static_cast<int>(nm[0]);
    }
    const int size = m_order + 1;
    m_monomials = Eigen::MatrixXd::Zero(size, size);
    for (int j = std::max(first, 0); j <= last; ++j) {
        const Eigen::Vector2d nm = AberrometryMathLibrary::single2doubleZ(static_cast<unsigned int>(j));
        const int n = static_cast<int>(nm[0]);
        const int m = static_cast<int>(nm[1]);
        if (n > maxRadialOrder)
            break;
        // The normalisation is rounded to single precision and multiplied by the coefficient
        // in single precision, as the stored coefficients are.
        const float norm = static_cast<float>(m == 0 ? std::sqrt(n + 1.0) : std::sqrt(2.0 * (n + 1)));
        const double weight = static_cast<double>(norm * coefficients[j]);
        if (weight == 0.0)
            continue;
        const Eigen::MatrixXd radial = radialMonomials(radialPolynomial(n, m), size);
        const Eigen::MatrixXd angular = angularMonomials(m, size);
        for (int b1 = 0; b1 < size; ++b1)
            for (int a1 = 0; a1 + b1 < size; ++a1)
                if (radial(b1, a1) != 0.0)
                    for (int b2 = 0; b1 + b2 < size; ++b2)
                        for (int a2 = 0; a1 + a2 + b1 + b2 < size; ++a2)
                            m_monomials(b1 + b2, a1 + a2) += weight * radial(b1, a1) * angular(b2, a2);
    }
}

std::vector<double> ZernikeSeries::radialPolynomial(int n, int m)
{
    const int am = std::abs(m);
    const int top = (n - am) / 2;
    std::vector<double> p(top + 1, 0.0);
    for (int k = 0; k <= top; ++k) {
        const double a = (k % 2 == 0 ? 1.0 : -1.0) * AberrometryMathLibrary::factorial(n - k) /
                         AberrometryMathLibrary::factorial(k) /
                         AberrometryMathLibrary::factorial((n + am) / 2 - k) /
                         AberrometryMathLibrary::factorial((n - am) / 2 - k);
        p[top - k] = a;
    }
    return p;
}

double ZernikeSeries::value(double x, double y) const
{
    double w = 0.0;
    double yb = 1.0;
    for (int b = 0; b <= m_order; ++b, yb *= y) {
        double xa = 1.0;
        for (int a = 0; a + b <= m_order; ++a, xa *= x)
            w += m_monomials(b, a) * xa * yb;
    }
    return w;
}

void ZernikeSeries::gradient(double x, double y, double& dx, double& dy) const
{
    dx = 0.0;
    dy = 0.0;
    const int size = m_order + 1;
    std::vector<double> xp(size + 1, 1.0);
    std::vector<double> yp(size + 1, 1.0);
    for (int i = 1; i <= size; ++i) {
        xp[i] = xp[i - 1] * x;
        yp[i] = yp[i - 1] * y;
    }
    for (int b = 0; b < size; ++b) {
        for (int a = 0; a + b < size; ++a) {
            const double c = m_monomials(b, a);
            if (a > 0)
                dx += c * a * xp[a - 1] * yp[b];
            if (b > 0)
                dy += c * b * xp[a] * yp[b - 1];
        }
    }
}

double ZernikeSeries::maxSlope() const
{
    // Terms up to order 12 vary at most 12 times around a ring; 2° steps and rings that
    // end on the rim (where the slope of every term but piston peaks) miss little.
    static constexpr double rings[] = {0.0, 0.25, 0.5, 0.65, 0.8, 0.9, 0.95, 1.0};
    constexpr int steps = 180;
    double best = 0.0;
    for (double rho : rings) {
        for (int i = 0; i < steps; ++i) {
            const double a = 2.0 * M_PI * i / steps;
            double dx = 0.0;
            double dy = 0.0;
            gradient(rho * std::cos(a), rho * std::sin(a), dx, dy);
            best = std::max(best, std::hypot(dx, dy));
        }
    }
    return best;
}
