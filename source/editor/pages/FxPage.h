// The EFFECTS page: both send buses with their type, four parameters, return and cascade, the eight
// tracks' sends to each, the audio input's gain and the selected track's insert effect and drive.
#pragma once

#include "editor/pages/Page.h"

namespace trvui
{
class FxPage : public Page
{
public:
    explicit FxPage (Ctx& ctx);
    ~FxPage() override;

private:
    // The controls of send bus 1 or 2, left edge at x.
    void buildBus (int bus, int x);
    void buildInputAndInsert();
};
} // namespace trvui
