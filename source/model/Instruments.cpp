// The instrument table as constant data, with look-ups by index and by name.
#include "model/Instruments.h"

#include <cstring>
#include <iterator>
#include <initializer_list>

namespace trv
{
namespace
{
struct SlotValue
{
    int slot;
    float value;
};

// One table line; index repeats the row's position so that tableIsWellFormed can catch a misplaced
// or missing row at compile time.
struct Row
{
    int index;
    InstDef def;
};

// Slots not listed in patch stay 0, and a slot listed twice keeps its last value.
constexpr Row row (int index, const char* name, Engine engine, Cat cat, float freq, float level,
                   std::initializer_list<SlotValue> patch, Macro a, Macro b, Macro c)
{
    Row r { index, { name, engine, cat, freq, level, {}, { a, b, c } } };
    for (const SlotValue& sv : patch)
        r.def.patch[sv.slot] = sv.value;
    return r;
}

constexpr Macro macro (const char* label, int target, float depth) { return { label, target, depth, -1, 0.0f, false, 0.5f }; }

constexpr Macro macro (const char* label, int target, float depth, int target2, float depth2)
{
    return { label, target, depth, target2, depth2, false, 0.5f };
}

// Still bipolar, so a def other than 0.5 moves the target from the start: 0.75 leaves 0.25 after
// the subtraction.
constexpr Macro macroAt (const char* label, int target, float depth, float def)
{
    return { label, target, depth, -1, 0.0f, false, def };
}

// Nothing is subtracted from the position, so the patch is unchanged at 0 and not at 0.5.
constexpr Macro unipolar (const char* label, int target, float depth, float def)
{
    return { label, target, depth, -1, 0.0f, true, def };
}

// Keeps a label for a macro position that drives no control slot.
constexpr Macro none (const char* label) { return { label, -1, 0.0f, -1, 0.0f, false, 0.5f }; }

#include "model/InstrumentTable.inc"

constexpr bool isSlotOrNone (int target) { return target >= -1 && target < kNumControls; }

constexpr bool tableIsWellFormed()
{
    // The size is checked first because the loop below indexes kRows up to kNumInstruments - 1.
    if (std::size (kRows) != kNumInstruments)
        return false;
    for (int i = 0; i < kNumInstruments; ++i)
    {
        if (kRows[i].index != i)
            return false;
        for (const Macro& m : kRows[i].def.macros)
            if (! isSlotOrNone (m.target) || ! isSlotOrNone (m.target2))
                return false;
    }
    return true;
}

static_assert (tableIsWellFormed(), "50 rows in index order, macro targets inside the control vector");
} // namespace

const InstDef& instrument (int index) noexcept
{
    // Out-of-range indexes land on the nearest end: -3 gives row 0 and 50 gives row 49, so the
    // returned reference is valid for any int.
    const int i = index < 0 ? 0 : (index >= kNumInstruments ? kNumInstruments - 1 : index);
    return kRows[i].def;
}

// Linear search with a case-sensitive comparison. Test the result for -1 before passing it to
// instrument, which would clamp it to the first row.
int findInstrument (const char* name) noexcept
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < kNumInstruments; ++i)
        if (std::strcmp (instrument (i).name, name) == 0)
            return i;
    return -1;
}
} // namespace trv
