// Whole records copied into and out of the project under the engine's lock.
#include "editor/ProjectCopies.h"

#include "plugin/DrumProcessor.h"

namespace trvui
{
void clearPattern (Ctx& ctx, int pattern)
{
    const auto blank = std::make_unique<trv::Pattern>();
    copyIn (ctx.engine->lock, *blank, ctx.proc->project->patterns[pattern]);
}
} // namespace trvui
