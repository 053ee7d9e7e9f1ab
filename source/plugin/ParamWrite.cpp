// The gesture write shared by kit operations, controller links and the service timer.
#include "plugin/ParamWrite.h"

#include <cmath>

namespace trv
{
void gestureWrite (juce::RangedAudioParameter& p, float x)
{
    const float n = p.convertTo0to1 (x);
    if (std::abs (n - p.getValue()) < 1.0e-7f)
        return;
    p.beginChangeGesture();
    p.setValue (n);
    p.sendValueChangedMessageToListeners (n);
    p.endChangeGesture();
}
} // namespace trv
