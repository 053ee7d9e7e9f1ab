// Host parameter construction from the definitions.
#include "model/HostParams.h"

#include <cmath>

namespace trv
{
namespace
{
// ln 0.5 over ln of centre's place in the range puts centre at mid-travel; 1 is linear. -1 marks a
// linear control even where it lies inside the range ("pitch", the EQ bands, "compthr").
float skewForCentre (float min, float max, float centre)
{
    if (centre == -1.0f || ! (centre > min && centre < max))
        return 1.0f;
    return std::log (0.5f) / std::log ((centre - min) / (max - min));
}
} // namespace

std::unique_ptr<juce::RangedAudioParameter> makeParam (const PDef& def, const juce::String& id,
                                                       const juce::String& name, float defaultValue)
{
    const juce::ParameterID paramId { id, 1 };

    switch (def.kind)
    {
        case ParamKind::Bool:
            return std::make_unique<juce::AudioParameterBool> (paramId, name, defaultValue > 0.5f);

        case ParamKind::Choice:
        {
            // Clamped in float first: a NaN or huge default must not reach the integer conversion,
            // and an index past the list would leave the parameter on a nameless entry.
            const auto last = (float) (def.choices->size() - 1);
            const auto index = (int) juce::jlimit (0.0f, last, std::isnan (defaultValue) ? 0.0f : defaultValue);
            return std::make_unique<juce::AudioParameterChoice> (paramId, name, *def.choices, index);
        }

        case ParamKind::Float:
        default:
        {
            const juce::NormalisableRange<float> range { def.min, def.max, 0.0f,
                                                         skewForCentre (def.min, def.max, def.centre) };
            return std::make_unique<juce::AudioParameterFloat> (
                paramId, name, range, defaultValue, juce::AudioParameterFloatAttributes().withLabel (def.unit));
        }
    }
}
} // namespace trv
