// Controller learning as the editor starts and ends it; the processor's service timer does the linking.
#pragma once

#include <vector>

class TarvikProcessor;

namespace trvui
{
// Replaces any pending run with one that links the next controllers moved to codes, front first.
void startLearning (TarvikProcessor& proc, std::vector<int> codes);
// Ends any pending run, releasing the queue's storage.
void stopLearning (TarvikProcessor& proc);
} // namespace trvui
