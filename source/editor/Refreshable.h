// The editor's polling interface: every widget re-reads what it shows and repaints only on a change.
#pragma once

namespace trvui
{
class Refreshable
{
public:
    virtual ~Refreshable() = default;
    virtual void refresh() = 0;
};
} // namespace trvui
