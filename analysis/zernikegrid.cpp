/*
 * Evaluates Zernike series over a whole grid with two matrix products, using power tables and a
 * disc mask that the constructor prepares.
 */
#include "zernikegrid.h"

namespace {

Eigen::MatrixXd powerTable(const std::vector<double>& v, int order)
{
    Eigen::MatrixXd table(static_cast<Eigen::Index>(v.size()), order + 1);
    for (size_t i = 0; i < v.size(); ++i) {
        double p = 1.0;
        for (int a = 0; a <= order; ++a, p *= v[i])
            table(static_cast<Eigen::Index>(i), a) = p;
    }
    return table;
}

} // namespace

ZernikeGrid::ZernikeGrid(std::vector<double> xs, std::vector<double> ys, int order)
    : m_xs(std::move(xs))
    , m_ys(std::move(ys))
    , m_order(order)
    , m_xPowers(powerTable(m_xs, order))
    , m_yPowers(powerTable(m_ys, order))
{
    // Walking x outside and y inside gives column-major order, so index i here addresses the same
    // sample in an Eigen matrix's data().
    m_inside.reserve(m_xs.size() * m_ys.size());
    for (double x : m_xs)
        for (double y : m_ys)
            m_inside.push_back(x * x + y * y <= 1.0 ? 1 : 0);
}

bool ZernikeGrid::matches(const std::vector<double>& xs, const std::vector<double>& ys, int order) const
{
    // A lower order also fits, since its powers are the leading columns of the tables. Coordinates
    // must be exactly equal.
    return order <= m_order && xs == m_xs && ys == m_ys;
}

Eigen::MatrixXd ZernikeGrid::mask() const
{
    Eigen::MatrixXd result(rows(), cols());
    for (size_t i = 0; i < m_inside.size(); ++i)
        result.data()[i] = m_inside[i] ? 1.0 : -1.0;
    return result;
}

Eigen::MatrixXd ZernikeGrid::evaluate(const ZernikeSeries& series) const
{
    const int size = series.order() + 1;
    Eigen::MatrixXd result =
        (m_yPowers.leftCols(size) * series.monomials()) * m_xPowers.leftCols(size).transpose();
    // At x = y = 0 every monomial but the constant vanishes, so entry (0, 0) is the centre value.
    const double centre = series.monomials()(0, 0);
    double* out = result.data();
    for (size_t i = 0; i < m_inside.size(); ++i)
        if (!m_inside[i])
            out[i] = centre;
    return result;
}
