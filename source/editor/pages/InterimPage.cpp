// The frame a page shows until the page is built: its title and a line saying it is not there yet.
#include "editor/pages/InterimPage.h"

namespace trvui
{
InterimPage::InterimPage (Ctx& c, const juce::String& title) : Page (c)
{
    section (title, 0, 1340, 0, 346);
    note ("This page is not built yet", { 20, 40, 600, 40 }, 14.0f, true);
}
} // namespace trvui
