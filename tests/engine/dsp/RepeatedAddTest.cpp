// Repeated additions done at once land bit for bit where the one-at-a-time loop does, pass through the
// same results on the way, and stop where it would leave 0..1.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/dsp/RepeatedAdd.h"

namespace
{
template <typename T>
int addOneAtATime (T& x, T step, int count, std::vector<T>& each)
{
    int done = 0;
    for (; done < count; ++done)
    {
        const T next = x + step;
        if (! (next >= T (0) && next < T (1)))
            break;
        x = next;
        each[(size_t) done] = next;
    }
    return done;
}

template <typename T>
struct Case
{
    T x, step;
    int count;
};

template <typename T>
void expectSameAsLoop (const Case<T>& c)
{
    // Each result kept by the fast way is the loop's, through the last sum the loop does.
    std::vector<T> fastEach ((size_t) c.count), slowEach ((size_t) c.count);
    T fast = c.x, kept = c.x, slow = c.x;
    const int fastDone = trv::addWithinUnit (fast, c.step, c.count);
    const int keptDone = trv::addWithinUnit (kept, c.step, c.count, fastEach.data());
    const int slowDone = addOneAtATime (slow, c.step, c.count, slowEach);
    EXPECT_EQ (fastDone, slowDone) << "x " << c.x << " step " << c.step << " count " << c.count;
    EXPECT_EQ (keptDone, fastDone) << "x " << c.x << " step " << c.step << " count " << c.count;
    using Bits = std::conditional_t<sizeof (T) == 4, uint32_t, uint64_t>;
    EXPECT_EQ (std::bit_cast<Bits> (fast), std::bit_cast<Bits> (slow))
        << "x " << c.x << " step " << c.step << " count " << c.count << ": " << fast << " against " << slow;
    EXPECT_EQ (std::bit_cast<Bits> (kept), std::bit_cast<Bits> (fast));
    int firstWrong = -1;
    for (int i = 0; i < std::min (keptDone, slowDone) && firstWrong < 0; ++i)
        if (std::bit_cast<Bits> (fastEach[(size_t) i]) != std::bit_cast<Bits> (slowEach[(size_t) i]))
            firstWrong = i;
    EXPECT_EQ (firstWrong, -1) << "x " << c.x << " step " << c.step << " count " << c.count;
}

template <typename T>
void sweep (uint32_t seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (int i = 0; i < 4000; ++i)
    {
        // Phases near 0, 1 and binade edges, steps from far below a spacing to a large share of the cycle.
        const double where[] = { unit (gen), std::ldexp (unit (gen), -(int) (gen() % 40)),
                                 1.0 - std::ldexp (unit (gen), -20) };
        const T x = (T) where[gen() % 3];
        const T step = (T) ((gen() % 2 == 0 ? 1.0 : -1.0) * std::ldexp (1.0 + unit (gen), -(int) (gen() % 40)));
        if (! (x >= T (0) && x < T (1)))
            continue;
        expectSameAsLoop<T> ({ x, step, (int) (gen() % 100000) });
    }
}
} // namespace

TEST (RepeatedAdd, MatchesTheLoopBitForBit)
{
    // Hand-picked: the LFO and send phases, steps a half spacing off (ties), a zero step, a step too
    // small to move x, a first sum that leaves 0..1, a start at 0 and outside 0..1, NaN.
    const Case<double> doubles[] = {
        { 0.0, 0.8 / 48000.0, 200000 },
        { 0.25, 32.0 * 2.0 / 48000.0, 5000 },
        { 0.5, 2.5 * std::ldexp (1.0, -53), 1000 },          // half-way between multiples above 0.5
        { 0.5 + std::ldexp (1.0, -52), 2.5 * std::ldexp (1.0, -53), 1000 },
        { 0.75, 0.25 * std::ldexp (1.0, -53), 100 },         // rounds back to x every time
        { 0.5, -0.25 * std::ldexp (1.0, -53), 100 },         // at the binade's bottom the grid below is finer
        { 0.3, 0.0, 10 },
        { 0.9, 0.2, 10 },
        { 0.1, -0.2, 10 },
        { 1.0, 0.01, 10 },
        { -0.5, 0.01, 100 },
        { std::nan (""), 0.01, 10 },
        { 0.999, std::nan (""), 10 },
        { std::ldexp (1.0, -1060), 1e-5, 10 },               // subnormal start
    };
    for (const auto& c : doubles)
        expectSameAsLoop (c);

    const Case<float> floats[] = {
        { 0.0f, -1.0f / 2880.0f, 1000 },
        { 0.999f, -1.0f / 2880.0f, 100000 },
        { 0.2f, 1.0f / 14400.0f, 100000 },
        { 0.5f, 2.5f * std::ldexp (1.0f, -24), 1000 },
        { 0.5f, -std::ldexp (1.0f, -26), 100 },
    };
    for (const auto& c : floats)
        expectSameAsLoop (c);

    sweep<double> (7);
    sweep<float> (11);
}
