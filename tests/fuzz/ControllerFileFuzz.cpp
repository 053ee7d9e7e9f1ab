// libFuzzer target for the "Controller.txt" reader.
#include "fuzz/ControllerFileCheck.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! controllerTextHolds (data, size))
        __builtin_trap();
    return 0;
}
