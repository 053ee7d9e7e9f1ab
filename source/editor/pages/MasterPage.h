// The MASTER page: the equaliser with its response curve, the compressor with its gain-reduction
// meter, the master filter, drive and volume, and the output meter.
#pragma once

#include "editor/pages/Page.h"

namespace trvui
{
class MasterPage : public Page
{
public:
    explicit MasterPage (Ctx& ctx);
};
} // namespace trvui
