#pragma once

#include "zernikeseries.h"

#include <Eigen/Dense>
#include <vector>

// A tensor grid of pupil samples with what every Zernike evaluation on it needs, computed
// once: the powers of each column's x and each row's y up to a radial order, and which
// samples lie in the closed unit disc. A series evaluates as Y · C · Xᵀ (C its monomial
// coefficients); samples outside the disc hold the series' value at the pupil centre.
class ZernikeGrid
{
public:
    // xs holds the coordinate of each column, ys of each row, in normalised pupil units.
    ZernikeGrid(std::vector<double> xs, std::vector<double> ys, int order);

    bool matches(const std::vector<double>& xs, const std::vector<double>& ys, int order) const;
    int rows() const { return static_cast<int>(m_ys.size()); }
    int cols() const { return static_cast<int>(m_xs.size()); }
    bool inside(int row, int col) const
    {
        return m_inside[static_cast<size_t>(col) * m_ys.size() + row] != 0;
    }

    // +1 inside the closed unit disc, −1 outside.
    Eigen::MatrixXd mask() const;
    // The series at every sample; its order must not exceed the grid's.
    Eigen::MatrixXd evaluate(const ZernikeSeries& series) const;

private:
    std::vector<double> m_xs;
    std::vector<double> m_ys;
    int m_order = 0;
    Eigen::MatrixXd m_xPowers;           // column k, power a: x_k^a
    Eigen::MatrixXd m_yPowers;           // row i, power b: y_i^b
    std::vector<unsigned char> m_inside; // column after column, as Eigen stores
};
