// Checks host parameters made from definitions: kinds, defaults, ranges, skews and attributes.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "model/HostParams.h"

using namespace trv;

namespace
{
// The tests pass a definition, an id, a name and a plain default to makeParam, then read the
// result through the JUCE base class or a cast to the concrete one. Definitions come from two
// tables: def() searches the track table before the global one, and allDefs() lists both in that
// order for the tests that sweep everything. Parameters are built afresh for each case, so the
// tests share no mutable state and may run in any order. An unknown id fails the test but still
// yields a valid reference.
const PDef& def (const char* id)
{
    for (int k = 0; k < kNumTrackParams; ++k)
        if (juce::String (trackDef (k).id) == id)
            return trackDef (k);
    for (int g = 0; g < kNumGlobalParams; ++g)
        if (juce::String (globalDef (g).id) == id)
            return globalDef (g);
    // ADD_FAILURE records the error without returning, because the fatal ASSERT macros need a void
    // function. The first track definition is then returned so that callers have something to bind
    // to.
    ADD_FAILURE() << "no definition " << id;
    return trackDef (0);
}

std::vector<const PDef*> allDefs()
{
    std::vector<const PDef*> defs;
    for (int k = 0; k < kNumTrackParams; ++k)
        defs.push_back (&trackDef (k));
    for (int g = 0; g < kNumGlobalParams; ++g)
        defs.push_back (&globalDef (g));
    return defs;
}
} // namespace

TEST (HostParams, EveryDefinitionMakesAParameterOfItsKind)
{
    for (const auto* d : allDefs())
    {
        SCOPED_TRACE (d->id);
        // The prefix makes the host id differ from the definition's own id, so the check below
        // fails if makeParam ignores the id it was given.
        const auto hostId = juce::String ("x_") + d->id;
        const auto p = makeParam (*d, hostId, d->name, d->def);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), hostId);
        EXPECT_EQ (p->getName (100), d->name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);

        switch (d->kind)
        {
            case ParamKind::Bool:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p.get()), nullptr);
                EXPECT_EQ (p->getLabel(), "");
                break;
            case ParamKind::Choice:
            {
                const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.get());
                // A pointer cast gives null for the wrong class, and the fatal check stops before
                // that null is read.
                ASSERT_NE (choice, nullptr);
                EXPECT_EQ (choice->choices, *d->choices);
                EXPECT_EQ (choice->getIndex(), (int) d->def);
                EXPECT_EQ (p->getLabel(), "");
                break;
            }
            case ParamKind::Float:
            {
                const auto* fp = dynamic_cast<juce::AudioParameterFloat*> (p.get());
                ASSERT_NE (fp, nullptr);
                EXPECT_EQ (fp->range.start, d->min);
                EXPECT_EQ (fp->range.end, d->max);
                // An interval of 0 means no snapping, so the value can take any position between
                // the bounds.
                EXPECT_EQ (fp->range.interval, 0.0f);
                EXPECT_FALSE (fp->range.symmetricSkew);
                EXPECT_EQ (fp->get(), d->def);
                EXPECT_EQ (p->getLabel(), d->unit);
                break;
            }
        }
    }
}

// The expected skew is log(0.5) / log((centre - min) / (max - min)). For "cutoff", with 20 to
// 20000 and centre 1000, that is log(0.5) / log(980 / 19980), about 0.2299.
TEST (HostParams, FloatSkewPutsTheCentreAtMidTravel)
{
    struct Case { const char* id; float skew; };
    const Case centred[] { { "lforate", 0.2295f }, { "cutoff", 0.2299f },   { "fltdec", 0.2660f },
                           { "atk", 0.3010f },     { "hold", 0.3010f },     { "compratio", 0.3755f },
                           { "compatk", 0.2999f }, { "comprel", 0.3155f } };
    for (const auto& c : centred)
    {
        SCOPED_TRACE (c.id);
        const auto& d = def (c.id);
        const auto p = makeParam (d, d.id, d.name, d.def);
        const auto& range = dynamic_cast<juce::AudioParameterFloat&> (*p).range;
        // The table gives four decimals, so the tolerance is half a unit in the fourth.
        EXPECT_NEAR (range.skew, c.skew, 5e-5f);
        EXPECT_NEAR (range.convertTo0to1 (d.centre), 0.5f, 1e-6f);
    }

    // Every other float definition is linear, including those whose centre -1 lies inside the range.
    int linear = 0, floats = 0;
    for (const auto* d : allDefs())
    {
        // Counted before the skip below, so the total includes the centred floats too.
        floats += d->kind == ParamKind::Float ? 1 : 0;
        const auto isCentred = std::any_of (std::begin (centred), std::end (centred),
                                            [d] (const Case& c) { return juce::String (c.id) == d->id; });
        if (d->kind != ParamKind::Float || isCentred)
            continue;
        SCOPED_TRACE (d->id);
        const auto p = makeParam (*d, d->id, d->name, d->def);
        const auto& range = dynamic_cast<juce::AudioParameterFloat&> (*p).range;
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_NEAR (range.convertTo0to1 (0.5f * (d->min + d->max)), 0.5f, 1e-6f);
        ++linear;
    }
    // The linear count must fall short of all floats by exactly the number of centred cases. An id
    // listed twice, or one that is not a float, breaks this sum.
    EXPECT_EQ (linear, floats - (int) std::size (centred));
}

// Centre 0 gives (0 + 5) / 15, a third, and so a skew near 0.631, while 2.5 is the exact midpoint
// and gives 1 by the same formula. A centre on a bound makes the ratio 0 or 1, where the formula
// yields a skew of 0 or divides by zero, so linear is expected there.
TEST (HostParams, CentreMinusOneOnOrOutsideTheBoundsIsLinear)
{
    struct Case { float centre; float skew; };
    // Range -5 to 10: -1 lies inside it but still means linear.
    const Case cases[] { { -1.0f, 1.0f }, { -5.0f, 1.0f }, { 10.0f, 1.0f }, { 12.0f, 1.0f },
                         { std::numeric_limits<float>::quiet_NaN(), 1.0f },
                         { 0.0f, std::log (0.5f) / std::log (5.0f / 15.0f) }, { 2.5f, 1.0f } };
    for (const auto& c : cases)
    {
        // A copy is edited, so the shared definition stays as it is for the other tests.
        PDef d = def ("cutoff");
        d.min = -5.0f;
        d.max = 10.0f;
        d.centre = c.centre;
        const auto p = makeParam (d, "p", "P", 1.0f);
        EXPECT_FLOAT_EQ (dynamic_cast<juce::AudioParameterFloat&> (*p).range.skew, c.skew) << c.centre;
    }
}

TEST (HostParams, DefaultArgumentsConvertByKind)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct BoolCase { float given; bool on; };
    // On means above 0.5, so 0.5 itself is off, and NaN is off because it is never greater than
    // anything.
    for (const auto& c : { BoolCase { 0.5f, false }, BoolCase { 0.51f, true }, BoolCase { 0.0f, false },
                           BoolCase { 1.0f, true }, BoolCase { -3.0f, false }, BoolCase { nan, false } })
    {
        const auto p = makeParam (def ("midiout"), "midiout", "MIDI Out", c.given);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool&> (*p).get(), c.on) << c.given;
        EXPECT_EQ (p->getDefaultValue(), c.on ? 1.0f : 0.0f) << c.given;
    }

    // "lfosync" has 15 entries; out-of-range and NaN defaults land on a real entry.
    struct ChoiceCase { float given; int index; };
    // The fraction is dropped toward zero and the result kept within 0 to 14: 6.9 gives 6 and -0.9
    // gives 0. NaN and 1e30 do not fit an int, and casting them directly is undefined in C++, so
    // they must be dealt with before the cast.
    for (const auto& c : { ChoiceCase { 6.9f, 6 }, ChoiceCase { 0.0f, 0 }, ChoiceCase { 14.0f, 14 },
                           ChoiceCase { 14.99f, 14 }, ChoiceCase { 15.0f, 14 }, ChoiceCase { -0.9f, 0 },
                           ChoiceCase { -7.0f, 0 }, ChoiceCase { 1e30f, 14 }, ChoiceCase { nan, 0 } })
    {
        const auto p = makeParam (def ("lfosync"), "t1_lfosync", "LFO Sync", c.given);
        const auto& choice = dynamic_cast<juce::AudioParameterChoice&> (*p);
        EXPECT_EQ (choice.getIndex(), c.index) << c.given;
        // The normalised default is index / 14, so index 6 is about 0.4286, and multiplying by 14
        // recovers it.
        EXPECT_NEAR (p->getDefaultValue() * 14.0f, (float) c.index, 1e-5f) << c.given;
    }

    // A float default is passed on unchanged, even outside the range.
    for (float given : { 0.0f, -24.0f, 24.0f, 30.0f, -100.0f })
    {
        const auto p = makeParam (def ("pitch"), "t1_pitch", "Pitch", given);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat&> (*p).get(), given);
    }
}

TEST (HostParams, RangesMapPlainValuesAsTheHostSeesThem)
{
    struct Case { const char* id; float plain; float normalised; };
    // The linear "pitch" range runs from -24 to 24, so 12 maps to (12 + 24) / 48 = 0.75.
    const Case cases[] { { "cutoff", 1000.0f, 0.5f }, { "cutoff", 20.0f, 0.0f },  { "cutoff", 20000.0f, 1.0f },
                         { "pitch", 0.0f, 0.5f },     { "pitch", -24.0f, 0.0f },  { "pitch", 12.0f, 0.75f },
                         { "tempo", 165.0f, 0.5f },   { "compratio", 4.0f, 0.5f } };
    for (const auto& c : cases)
    {
        const auto& d = def (c.id);
        auto p = makeParam (d, d.id, d.name, d.def);
        EXPECT_NEAR (p->convertTo0to1 (c.plain), c.normalised, 1e-6f) << c.id << " " << c.plain;
        p->setValueNotifyingHost (c.normalised);
        // The tolerance grows with the value, about 0.2 at 20000. The fixed 0.0001 keeps it above
        // zero for a plain value of 0.
        EXPECT_NEAR (dynamic_cast<juce::AudioParameterFloat&> (*p).get(), c.plain, std::abs (c.plain) * 1e-5f + 1e-4f)
            << c.id;
    }
}

TEST (HostParams, ValueTextsAreTheFrameworkDefaults)
{
    const auto pitch = makeParam (def ("pitch"), "t1_pitch", "Pitch", 12.0f);
    // Seven decimals is what JUCE prints for a float parameter whose interval is 0.
    EXPECT_EQ (pitch->getCurrentValueAsText(), "12.0000000") << "the unit is the label, not part of the text";
    EXPECT_EQ (pitch->getLabel(), " st");

    const auto cutoff = makeParam (def ("cutoff"), "t1_cutoff", "Filter Cutoff", 1000.0f);
    EXPECT_EQ (cutoff->getLabel(), " Hz");
    // The text is read as a plain value, but the result comes back normalised, hence the
    // conversion on the other side.
    EXPECT_NEAR (cutoff->getValueForText ("440"), cutoff->convertTo0to1 (440.0f), 1e-6f);

    const auto ratio = makeParam (def ("compratio"), "compratio", "Comp Ratio", 3.0f);
    EXPECT_EQ (ratio->getLabel(), ":1");

    const auto fx2 = makeParam (def ("fx2type"), "fx2type", "FX2 Type", 8.0f);
    EXPECT_EQ (fx2->getCurrentValueAsText(), "Ping-Pong");

    const auto sync = makeParam (def ("sync"), "sync", "Host Sync", 1.0f);
    EXPECT_EQ (sync->getCurrentValueAsText(), "On");
}
