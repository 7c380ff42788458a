#pragma once

#include <cmath>
#include <complex>
#include <utility>
#include <vector>

// The in-place radix-2 FFT the optimiser stand-ins share. The size must be a
// power of two; the inverse divides by the size, so a round trip gives the
// input back.
inline void SimulatedFft (std::vector<std::complex<double>>& a, bool inverse = false)
{
    constexpr double kPi = 3.14159265358979323846;
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = 2.0 * kPi / (double) len * (inverse ? 1.0 : -1.0);
        const std::complex<double> step (std::cos (angle), std::sin (angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
    if (inverse)
        for (auto& v : a)
            v /= (double) n;
}
