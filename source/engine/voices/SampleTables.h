// The Sample voice's Stretch speed factors and the Slicer's equal divisions.
#pragma once

namespace trv
{
// Head speed factor by stretchSpeed (slot 6), 0..4.
inline constexpr float kStretchSpeeds[5] = { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f };

// Equal slices by the slices control (slot 5), 1..6. Entry 0 is not read: 0 or less plays the onsets.
inline constexpr int kSliceCounts[7] = { 0, 2, 4, 8, 16, 32, 64 };
} // namespace trv
