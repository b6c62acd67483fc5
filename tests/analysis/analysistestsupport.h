#pragma once

#include <Eigen/Dense>
#include <cmath>
#include <initializer_list>
#include <utility>

constexpr double kRadToArcmin = 180.0 / M_PI * 60.0;

// A 1 × 21 coefficient row (µm) holding only the given terms.
inline Eigen::MatrixXf row21(std::initializer_list<std::pair<int, float>> terms)
{
    Eigen::MatrixXf row = Eigen::MatrixXf::Zero(1, 21);
    for (const auto& [j, c] : terms)
        row(0, j) = c;
    return row;
}
