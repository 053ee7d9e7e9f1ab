// Many additions of one step to a phase in 0..1, done at once with exactly the rounding of each one.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace trv
{
// Performs up to `count` of the additions x = x + step, in the precision of T (float or double), for as
// long as every result stays in 0 <= x < 1, and returns how many it performed; x ends bit for bit where
// the one-at-a-time loop leaves it. Why it can skip: inside one binade of x, spacing u, x is a whole
// multiple X of u and x + step rounds to (X + D) u, D being the integer nearest step / u, so a run of sums
// that stays inside the binade is one multiplication. The sum that leaves the binade is done as it is. A
// step exactly half-way between two multiples rounds by the parity of X and is done one at a time.
// Given `each`, every result is kept there too: inside a binade they are steps on x's bits.
template <typename T>
int addWithinUnit (T& x, T step, int count, T* each = nullptr) noexcept
{
    static_assert (std::is_same_v<T, float> || std::is_same_v<T, double>);
    using Bits = std::conditional_t<std::is_same_v<T, float>, uint32_t, uint64_t>;
    constexpr int fraction = std::numeric_limits<T>::digits - 1; // stored mantissa bits
    constexpr int bias = std::numeric_limits<T>::max_exponent - 1;
    constexpr int64_t bottom = int64_t (1) << fraction;          // X of the binade's lowest value
    constexpr int64_t top = bottom << 1;                         // X of the next binade's lowest value

    if (step == T (0))
    {
        if (each != nullptr)
            std::fill (each, each + count, x);
        return count;
    }
    const bool up = step > T (0);
    int done = 0;
    while (done < count)
    {
        if (! (x >= T (0) && x < T (1)))
            return done;
        const Bits bits = std::bit_cast<Bits> (x);
        const int exponent = (int) (bits >> fraction);
        // 2^k, k = the scale from x's spacing to 1; only within the double's normal range.
        const int k = bias + fraction - exponent;
        int64_t m = 0, whole = 0, mantissa = 0;
        if (exponent > 0 && k <= 1023)
        {
            const double ratio = std::abs ((double) step) * std::bit_cast<double> ((uint64_t) (k + 1023) << 52);
            if (ratio < 1e15)
            {
                whole = (int64_t) ratio;
                const double below = ratio - (double) whole;
                if (below != 0.5)
                {
                    whole += below > 0.5 ? 1 : 0;
                    mantissa = (int64_t) (bits & (((Bits) 1 << fraction) - 1)) | bottom;
                    // Up: every result stays below the next binade. Down: every exact difference stays at
                    // or above this binade's bottom, where the spacing is still u.
                    const int64_t room = up ? top - 1 - mantissa : mantissa - bottom - 1;
                    if (room >= 0)
                        m = whole == 0 ? count - done : std::min<int64_t> (room / whole, count - done);
                }
            }
        }
        if (m > 0)
        {
            if (each != nullptr)
            {
                const Bits move = (Bits) (up ? whole : -whole); // modulo 2^bits: the sums wrap back
                Bits at = bits;
                for (int64_t j = 0; j < m; ++j)
                {
                    at += move;
                    each[done + j] = std::bit_cast<T> (at);
                }
            }
            mantissa += up ? m * whole : -m * whole;
            x = std::bit_cast<T> ((Bits) (((Bits) exponent << fraction) | (Bits) (mantissa - bottom)));
            done += (int) m;
            continue;
        }
        const T next = x + step;
        if (! (next >= T (0) && next < T (1)))
            return done;
        x = next;
        if (each != nullptr)
            each[done] = next;
        ++done;
    }
    return done;
}
} // namespace trv
