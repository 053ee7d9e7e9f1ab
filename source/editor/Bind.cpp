// The value texts of parameters and the travel mapping of bound values.
#include "editor/Bind.h"

namespace trvui
{
juce::String fmtValue (const trv::PDef&, float)
{
    return {};
}

float toPos (const Bind&, float)
{
    return 0.0f;
}

float fromPos (const Bind& b, float)
{
    return b.min;
}

float roundAway (float v)
{
    return v;
}
} // namespace trvui
