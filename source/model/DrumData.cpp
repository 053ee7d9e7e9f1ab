#include "model/DrumData.h"

namespace trv
{
void Step::addLock (int param, float value)
{
    const int count = lockCount < kMaxLocks ? lockCount : kMaxLocks;
    for (int i = 0; i < count; ++i)
    {
        if (locks[i].param == param)
        {
            locks[i].value = value;
            return;
        }
    }
    if (count < kMaxLocks)
    {
        locks[count] = { static_cast<uint8_t> (param), value };
        lockCount = static_cast<uint8_t> (count + 1);
    }
}
} // namespace trv
