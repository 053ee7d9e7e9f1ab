// The TRACK page: the selected track's whole sound on one screen, from instrument to routing.
#pragma once

#include <functional>

#include "editor/pages/Page.h"

namespace trvui
{
class TrackPage : public Page
{
public:
    // onPage is the page host's callback; POOL opens the Samples page through it.
    TrackPage (Ctx& ctx, std::function<void (int)> onPage);
};

// What the waveform view says without a sample: instrument's kind, then its three macro labels.
juce::String soundCaption (int instrument);
} // namespace trvui
