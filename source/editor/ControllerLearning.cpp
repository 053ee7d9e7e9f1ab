// Controller learning as the editor starts and ends it: the processor's queues and the engine's flag.
#include "editor/ControllerLearning.h"

#include "plugin/DrumProcessor.h"

namespace trvui
{
void startLearning (TarvikProcessor& proc, std::vector<int> codes)
{
    proc.learnQueue = std::move (codes);
    proc.learnedSources.clear();
    proc.engine.learn.store (! proc.learnQueue.empty());
}

void stopLearning (TarvikProcessor& proc)
{
    std::vector<int>().swap (proc.learnQueue);
    proc.learnedSources.clear();
    proc.engine.learn.store (false);
}
} // namespace trvui
