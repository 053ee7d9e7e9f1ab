// Reads the built LV2 bundle's dsp.ttl: the scale points a host's menu offers carry plain values.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "model/Instruments.h"
#include "model/ParamDefs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
struct ScalePoint
{
    std::string label;
    double value;
};

// What dsp.ttl says about one parameter.
struct TtlParam
{
    // Empty when the block has no such number, which keeps a missing bound apart from a bound of
    // 0.
    std::optional<double> minimum, maximum, defaultValue;
    std::vector<ScalePoint> points;
};

// Finds the predicate followed by a space and lets strtod read from there up to the first
// character that is not part of a number, so "lv2:maximum 49 ;" gives 49. The result is empty if
// the predicate is absent or no number follows it.
std::optional<double> numberAfter (const std::string& block, const std::string& predicate, size_t from = 0)
{
    const auto at = block.find (predicate + " ", from);
    if (at == std::string::npos)
        return std::nullopt;
    const char* begin = block.c_str() + at + predicate.size() + 1;
    char* end = nullptr;
    const double value = std::strtod (begin, &end);
    return end == begin ? std::nullopt : std::optional<double> (value);
}

// Each scale point's label and value, in the file's order.
std::vector<ScalePoint> scalePointsOf (const std::string& block)
{
    std::vector<ScalePoint> points;
    const std::string labelStart = "rdfs:label \"";
    // Starting at the first scale point passes over any label of the parameter itself that stands
    // before it. Without scale points, at is npos and the loop never runs.
    auto at = block.find ("lv2:scalePoint");
    while (at != std::string::npos && (at = block.find (labelStart, at)) != std::string::npos)
    {
        std::string label;
        // Reads up to the closing quote. A backslash is dropped and the character after it taken
        // as it is, so an escaped quote joins the label instead of ending it.
        for (at += labelStart.size(); at < block.size() && block[at] != '"'; ++at)
            label += block[at] == '\\' ? block[++at] : block[at];
        // The search starts at the closing quote, so it passes over the values of earlier points.
        const auto value = numberAfter (block, "rdf:value", at);
        // A missing value becomes NaN, which equals no number, so the comparisons in the tests
        // fail on it rather than take it for 0.
        points.push_back ({ label, value.value_or (std::nan ("")) });
    }
    return points;
}

// Every "plug:<id>" parameter of the file, as JUCE lays it out: a subject line, then its properties up
// to the blank line.
std::map<std::string, TtlParam> readParams (const juce::File& ttl)
{
    const auto text = ttl.loadFileAsString().toStdString();
    // The leading newline ties the subject to the start of a line. The line after it must declare
    // a parameter; other plug: subjects are skipped.
    const std::string subject = "\nplug:", parameter = "\ta lv2:Parameter ;";
    std::map<std::string, TtlParam> params;
    for (auto at = text.find (subject); at != std::string::npos; at = text.find (subject, at + 1))
    {
        const auto nameEnd = text.find ('\n', at + 1);
        if (text.compare (nameEnd + 1, parameter.size(), parameter) != 0)
            continue;
        // The block runs to the next blank line, or to the end of the text if there is none,
        // because substr cuts an oversized length.
        const auto block = text.substr (at, text.find ("\n\n", at + 1) - at);
        // The key is the text between "plug:" and the end of its line, so the subject line
        // plug:mute1 is stored under mute1.
        auto& p = params[text.substr (at + subject.size(), nameEnd - at - subject.size())];
        p.minimum = numberAfter (block, "lv2:minimum");
        p.maximum = numberAfter (block, "lv2:maximum");
        p.defaultValue = numberAfter (block, "lv2:default");
        p.points = scalePointsOf (block);
    }
    return params;
}

// Read once on first use and shared by both tests. An unreadable file gives an empty map, which
// the tests' count checks report.
const std::map<std::string, TtlParam>& bundleParams()
{
    static const auto params = readParams (juce::File (KORVANE_LV2_PATH).getChildFile ("dsp.ttl"));
    return params;
}

struct DefWithId
{
    std::string id;
    const trv::PDef* def;
};

std::vector<DefWithId> allDefs()
{
    std::vector<DefWithId> all;
    for (int t = 0; t < trv::kNumTracks; ++t)
        for (int k = 0; k < trv::kNumTrackParams; ++k)
            all.push_back ({ trv::trackParamId (t, k).toStdString(), &trv::trackDef (k) });
    for (int g = 0; g < trv::kNumGlobalParams; ++g)
        all.push_back ({ trv::globalDef (g).id, &trv::globalDef (g) });
    return all;
}
} // namespace

// The points a musician picks from: "Snare Crisp" must send 4, not 4/49, which plays "Kick Analog".
TEST (Lv2Bundle, MenuEntriesCarryTheirPlainIndex)
{
    const auto& params = bundleParams();
    const auto& fx1Choices = *trv::globalDef (trv::GlobalParam::fx1type).choices;
    struct Case
    {
        std::string id, label;
        double value;
    };
    const Case cases[] = {
        { "t1_inst", trv::instrument (0).name, 0.0 },
        { "t1_inst", "Snare Crisp", 4.0 },
        { "t1_inst", trv::instrument (trv::kNumInstruments - 1).name, 49.0 },
        { "t5_inst", "Snare Crisp", 4.0 },
        { "fx1type", fx1Choices[0].toStdString(), 0.0 },
        { "fx1type", fx1Choices[7].toStdString(), 7.0 },
        { "fx1type", fx1Choices[fx1Choices.size() - 1].toStdString(), fx1Choices.size() - 1.0 },
        { "mute1", "Off", 0.0 },
        { "mute1", "On", 1.0 },
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ (params.count (c.id), 1u) << c.id;
        const auto& points = params.at (c.id).points;
        const auto found = std::find_if (points.begin(), points.end(), [&] (const ScalePoint& p) { return p.label == c.label; });
        ASSERT_NE (found, points.end()) << c.id << " has no point \"" << c.label << "\"";
        EXPECT_EQ (found->value, c.value) << c.id << " \"" << c.label << "\"";
    }
}

// Every parameter as the definition tables give it: choices list their texts at 0..n-1 over the range
// 0..n-1, switches Off and On at 0 and 1, and continuous parameters keep their range and no points.
TEST (Lv2Bundle, EveryParameterHasItsRangeAndPoints)
{
    const auto& params = bundleParams();
    const auto defs = allDefs();
    // The fixed total notices a parameter added to or dropped from the tables. Equal sizes,
    // together with each id being found below, leave no room for extra parameters in the bundle.
    ASSERT_EQ (defs.size(), 341u);
    EXPECT_EQ (params.size(), defs.size());
    for (const auto& [id, def] : defs)
    {
        ASSERT_EQ (params.count (id), 1u) << id;
        const auto& p = params.at (id);
        ASSERT_TRUE (p.minimum && p.maximum && p.defaultValue) << id;
        std::vector<std::string> labels;
        // labels stays empty for Float, and that is what sends continuous parameters into the
        // range-only branch below.
        switch (def->kind)
        {
            case trv::ParamKind::Choice:
                for (const auto& choice : *def->choices)
                    labels.push_back (choice.toStdString());
                break;
            case trv::ParamKind::Bool: labels = { "Off", "On" }; break;
            case trv::ParamKind::Float: break;
        }
        if (labels.empty())
        {
            // The tolerance follows the width of the range: a range of 1000 allows 0.01, a range
            // of 1 allows 0.00001.
            EXPECT_NEAR (*p.minimum, def->min, 1e-5 * (def->max - def->min)) << id;
            EXPECT_NEAR (*p.maximum, def->max, 1e-5 * (def->max - def->min)) << id;
            EXPECT_TRUE (p.points.empty()) << id;
            continue;
        }
        EXPECT_EQ (*p.minimum, 0.0) << id;
        EXPECT_EQ (*p.maximum, labels.size() - 1.0) << id;
        ASSERT_EQ (p.points.size(), labels.size()) << id;
        for (size_t i = 0; i < labels.size(); ++i)
        {
            EXPECT_EQ (p.points[i].label, labels[i]) << id << " point " << i;
            EXPECT_EQ (p.points[i].value, (double) i) << id << " point " << i;
        }
    }
}
