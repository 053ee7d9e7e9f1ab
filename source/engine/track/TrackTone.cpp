// The track tone chain: coefficients once per chunk, plain arithmetic per sample.
#include "engine/track/TrackTone.h"

#include "engine/dsp/InlineMath.h"
#include "engine/dsp/Saturator.h"
#include "engine/dsp/Svf.h"

#include <algorithm>
#include <cmath>

namespace trv
{
namespace
{
// Shapes a track's mono chunk in place: drive, then a filter swept by a decaying envelope, then at
// most one insert effect. process works out the coefficients per chunk and hands the buffer from
// stage to stage. The filter, envelope and insert states carry over between chunks, so chunks must
// arrive in order. prepare sets the sample rate and the comb line, and has to run before process.
constexpr float kPi = 3.14159265358979f;
} // namespace

void TrackTone::prepare (double sampleRate)
{
    rate = (float) sampleRate;
    // The line must hold the longest comb delay, 1/40 s, with room to spare, and a power of two
    // lets combMask wrap its indices. At 48 kHz 1456 samples are needed, so the size is 2048.
    const int needed = (int) ((double) rate * 0.03) + 16;
    int size = 16;
    while (size < needed)
        size *= 2;
    comb.assign ((size_t) size, 0.0f);
    combMask = size - 1;
    combPos = 0;
    clearInsert();
    filter.clear();
    decaySeconds = -1.0f; // the kept envelope decay belongs to the old rate
}

void TrackTone::clearInsert() noexcept
{
    driveLp = 0.0f;
    crushHeld = 0.0f;
    // Starting at 1 makes the first sample get captured at once, instead of holding the cleared 0
    // for up to thousands of samples.
    crushPhase = 1.0f;
    punchFast = punchSlow = 0.0f;
    ringPhase = 0.0;
    std::fill (comb.begin(), comb.end(), 0.0f);
}

void TrackTone::process (float* buf, int n, const ToneControls& c) noexcept
{
    if (c.drive > 0.001f)
        driveStage (buf, n, c.drive);

    filterStage (buf, n, c);
    // Chunks mostly repeat their length and decay time: the factor is kept.
    if ((float) n != decayChunk || c.fltdec != decaySeconds)
    {
        decayChunk = (float) n;
        decaySeconds = c.fltdec;
        // exp (-6.9078) is 0.001, so the envelope falls by 60 dB in fltdec seconds; the 3 ms floor
        // keeps the divisor above zero.
        decayFactor = std::exp (-6.9078f * (float) n / (std::max (c.fltdec, 0.003f) * rate));
    }
    // Decays after the filter has run, so a chunk is filtered with the envelope as it stood at its
    // start.
    fltEnv *= decayFactor;

    // The inserts share one set of states, so a new type starts from cleared ones and no old comb
    // tail is heard.
    if (c.instype != insType)
    {
        clearInsert();
        insType = c.instype;
    }
    const float amt = std::clamp (c.insamt, 0.0f, 1.0f);
    const float par = std::clamp (c.insparam, 0.0f, 1.0f);
    switch (c.instype)
    {
        case Insert::drive:   insertDrive (buf, n, amt, par); break;
        case Insert::crush:   insertCrush (buf, n, amt, par); break;
        case Insert::fold:    insertFold (buf, n, amt, par); break;
        case Insert::ring:    insertRing (buf, n, amt, par); break;
        case Insert::comb:    insertComb (buf, n, amt, par); break;
        case Insert::punch:   insertPunch (buf, n, amt, par); break;
        default:              break;
    }
}

void TrackTone::driveStage (float* buf, int n, float amount) const noexcept
{
    const float gd = 1.0f + 10.0f * amount;
    const float norm = 0.7f / saturate (0.7f * gd); // 0.7 in stays 0.7 out
    for (int i = 0; i < n; ++i)
        buf[i] = saturate (gd * buf[i]) * norm;
}

void TrackTone::filterStage (float* buf, int n, const ToneControls& c) noexcept
{
    // Without an envelope or LFO sweep the cutoff stands still: the power of two is kept.
    const float top = std::min (0.45f * rate, 20000.0f);
    // The sweep is in octaves: a full envelope at fltenv 1 raises the cutoff by 7, a factor of
    // 128.
    const float swept = c.cutoff * sweep (7.0f * c.fltenv * fltEnv + c.cutoffOffset);
    // fmin and fmax pass over a NaN operand, so a NaN sweep ends at top.
    const float fc = std::fmax (20.0f, std::fmin (swept, top));
    const int type = std::clamp (c.flttype, 0, 2);
    // A low-pass this far open is skipped, leaving the filter state as it was.
    if (type == 0 && fc >= 19000.0f)
        return;

    // The loops run on a local copy, which must be written back afterwards to carry the state into
    // the next chunk.
    Svf f = filter;
    // Resonance 0 gives 2 and the limit of 0.97 gives about 0.08, so the value stays above zero.
    f.design (fc, 2.0f - 1.98f * std::clamp (c.res, 0.0f, 0.97f), rate);
    const float bandGain = std::max (f.k, 0.6f);
    switch (type)
    {
        case 0:  for (int i = 0; i < n; ++i) buf[i] = f.step (buf[i]).low; break;
        case 1:  for (int i = 0; i < n; ++i) buf[i] = f.step (buf[i]).high; break;
        default: for (int i = 0; i < n; ++i) buf[i] = bandGain * f.step (buf[i]).band; break;
    }
    filter = f;
}

void TrackTone::insertDrive (float* buf, int n, float amt, float par) noexcept
{
    // One-pole low-pass after the saturation: par moves its corner from 500 Hz to about 19.7 kHz.
    const float c = std::exp (-2.0f * kPi * 500.0f * std::exp2 (5.3f * par) / rate);
    // The bias makes the saturation uneven between the two polarities; subtracting dc below keeps
    // silence at zero.
    const float b = 0.2f * amt;
    const float h = 1.0f + 24.0f * amt;
    const float dc = saturate (b);
    const float norm = 0.5f / saturate (0.5f * h);
    for (int i = 0; i < n; ++i)
    {
        const float y = saturate (h * buf[i] + b);
        driveLp = driveLp * c + (y - dc) * norm * (1.0f - c);
        buf[i] = driveLp;
    }
}

void TrackTone::insertCrush (float* buf, int n, float amt, float par) noexcept
{
    // The phase step is the share of a new capture per sample: at 48 kHz, 1 at amt 0 and about
    // 0.00016 at amt 1.
    const float step = std::pow (1.0f - 0.97f * amt, 2.5f) * 48000.0f / rate;
    // Steps per unit of amplitude, from 16384 down to 4; with 4, an input of 0.3 becomes 0.25.
    const float levels = std::exp2 (14.0f - 12.0f * par);
    for (int i = 0; i < n; ++i)
    {
        crushPhase += step;
        if (crushPhase >= 1.0f)
        {
            // Below 48 kHz a step can exceed 1: wrap fully so the phase stays in 0..1.
            crushPhase -= std::floor (crushPhase);
            crushHeld = std::round (buf[i] * levels) / levels;
        }
        buf[i] = crushHeld;
    }
}

void TrackTone::insertFold (float* buf, int n, float amt, float par) const noexcept
{
    const float o = 2.0f * (par - 0.5f);
    // The offset makes the folding asymmetric, and taking its own sine away maps silence to zero.
    const float s0 = inlinemath::sin (o);
    const float h = 1.0f + 8.0f * amt;
    for (int i = 0; i < n; ++i)
        buf[i] = (inlinemath::sin (buf[i] * h * kPi / 2.0f + o) - s0) * 0.8f;
}

void TrackTone::insertRing (float* buf, int n, float amt, float par) noexcept
{
    // par sweeps the carrier over eight octaves, from 20 Hz to 5120 Hz.
    const double increment = 20.0 * std::exp2 (8.0 * par) / rate;
    for (int i = 0; i < n; ++i)
    {
        ringPhase += increment;
        if (ringPhase >= 1.0)
            ringPhase -= std::floor (ringPhase);
        const float carrier = inlinemath::sin (2.0f * kPi * (float) ringPhase);
        buf[i] *= amt * carrier + 1.0f - amt;
    }
}

void TrackTone::insertComb (float* buf, int n, float amt, float par) noexcept
{
    if (comb.empty()) // not prepared yet: no line to run
        return;

    const float fb = 0.95f * amt;
    // At 48 kHz par moves the delay from 1200 samples to about 13. At least 2 keeps both
    // interpolated reads on samples already written.
    const float delay = std::clamp (rate / (40.0f * std::exp2 (6.5f * par)), 2.0f, (float) (combMask - 4));
    const float size = (float) (combMask + 1);
    for (int i = 0; i < n; ++i)
    {
        float p = (float) combPos - delay;
        if (p < 0.0f)
            p += size;
        // Position 10 with a delay of 13.25 reads at 2044.75 in a line of 2048: a quarter of slot
        // 2044 and three quarters of 2045. The masks cover a p rounded up to size and the
        // neighbour past the end.
        const int k = (int) p;
        const float a = comb[(size_t) (k & combMask)];
        const float y = a + (comb[(size_t) ((k + 1) & combMask)] - a) * (p - (float) k);
        const float v = y * fb + buf[i];
        // Only the stored sample is saturated, which bounds the feedback; the output takes v
        // itself, turned down as the feedback grows.
        comb[(size_t) combPos] = saturate (v);
        combPos = (combPos + 1) & combMask;
        buf[i] = v * (1.0f - 0.4f * fb);
    }
}

void TrackTone::insertPunch (float* buf, int n, float amt, float par) noexcept
{
    const float fastAttack = std::exp (-1.0f / (0.001f * rate));
    const float slowAttack = std::exp (-1.0f / (0.02f * rate));
    const float fastRelease = std::exp (-1.0f / (0.02f * rate));
    const float slowRelease = std::exp (-1.0f / ((0.06f + 0.4f * par) * rate));
    const float boost = 1.0f + 0.5f * amt;
    for (int i = 0; i < n; ++i)
    {
        const float a = std::abs (buf[i]);
        // Both followers move towards the level, with one coefficient for rising and another for
        // falling.
        punchFast = (punchFast < a ? fastAttack : fastRelease) * (punchFast - a) + a;
        punchSlow = (punchSlow < a ? slowAttack : slowRelease) * (punchSlow - a) + a;
        // On an onset the fast follower leads and the gain rises; afterwards it drops below the
        // slow one and the gain dips. With amt 0.5, fast 0.5 and slow 0.2 the gain is about 3.6.
        // The 0.03 keeps the division finite in silence.
        const float d = std::clamp (1.0f + 4.0f * amt * (punchFast - punchSlow) / (punchSlow + 0.03f), 0.3f, 4.0f);
        buf[i] = saturate (d * buf[i] * boost);
    }
}
} // namespace trv
