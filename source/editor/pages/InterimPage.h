// The frame a page shows until the page is built: its title and a line saying it is not there yet.
#pragma once

#include "editor/pages/Page.h"

namespace trvui
{
class InterimPage : public Page
{
public:
    InterimPage (Ctx& ctx, const juce::String& title);
};
} // namespace trvui
