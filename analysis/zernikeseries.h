#pragma once

#include <Eigen/Dense>
#include <vector>

// A run of Zernike terms (OSA/ANSI single index j = first … last) with their coefficients,
// written out as one polynomial in x and y. With z = x + iy and s = x² + y², a term is
// N · P(s) · Re z^m (or Im z^|m|, or 1 for m = 0), because ρ^m cos mθ = Re z^m and
// ρ^m sin mθ = Im z^m; expanding those products gives W(x, y) = Σ C(b, a) x^a y^b, which a
// grid evaluates with its cached powers of x and y and no power or trigonometric function
// per term and sample.
class ZernikeSeries
{
public:
    // The highest radial order the basis supports (its factorials stay exact in 32 bits).
    static constexpr int maxRadialOrder = 12;

    ZernikeSeries() = default;
    // coefficients[j] for j = 0 … count − 1; only first … last take part (clamped to the
    // count). Terms above maxRadialOrder are left out.
    ZernikeSeries(const float* coefficients, int count, int first, int last);

    // Highest radial order among the terms taken (0 when there are none).
    int order() const { return m_order; }
    // (order + 1) × (order + 1): entry (b, a) is the coefficient of x^a y^b.
    const Eigen::MatrixXd& monomials() const { return m_monomials; }

    // The wavefront at one point and its gradient, per unit of normalised pupil coordinate.
    double value(double x, double y) const;
    void gradient(double x, double y, double& dx, double& dy) const;
    // Largest gradient magnitude over the closed unit disc, probed on rings out to the rim.
    double maxSlope() const;

    // Coefficients of the polynomial in s of one OSA/ANSI term (without normalisation),
    // lowest power first: R_n^|m|(ρ) = ρ^|m| · Σ_e p[e] s^e.
    static std::vector<double> radialPolynomial(int n, int m);

private:
    int m_order = 0;
    Eigen::MatrixXd m_monomials = Eigen::MatrixXd::Zero(1, 1);
};
