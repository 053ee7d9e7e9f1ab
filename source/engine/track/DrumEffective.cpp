// Effective track values: live values morphed towards kit Y, with the step locks laid over them.
#include "engine/DrumEngine.h"

#include "model/ParamDefs.h"

#include <algorithm>

namespace trv
{
void DrumEngine::computeEff (int t)
{
    Track& tr = tracks[t];
    const float* cur = trackVals[t];
    const float x = global (GlobalParam::xy);

    if (x > 0.0005f)
    {
        const float* y = project->kits[std::clamp (kitY.load(), 0, kNumKits - 1)].values[t];
        for (int k = 0; k < kNumTrackParams; ++k)
            tr.eff[k] = discrete[k] ? (x >= 0.5f ? y[k] : cur[k]) : cur[k] + (y[k] - cur[k]) * x;
    }
    else
    {
        for (int k = 0; k < kNumTrackParams; ++k)
            tr.eff[k] = cur[k];
    }

    if (tr.lockAny)
        for (int k = 0; k < kNumTrackParams; ++k)
            if (tr.lockOn[k])
                tr.eff[k] = tr.lockValue[k];
    tr.effFresh = true;
}
} // namespace trv
