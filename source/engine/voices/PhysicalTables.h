// The Physical voice's mode frequency ratios: membrane, bar, plate, bell and the shaker's grains.
#pragma once

namespace trv
{
inline constexpr float kModeRatios[5][12] = {
    { 1.0f, 1.593f, 2.136f, 2.296f, 2.653f, 2.918f, 3.156f, 3.501f, 3.6f, 3.652f, 4.06f, 4.154f },
    { 1.0f, 2.756f, 5.404f, 8.933f, 13.34f, 18.64f, 24.81f, 31.87f, 39.81f, 48.63f, 58.33f, 68.92f },
    { 1.0f, 1.47f, 1.98f, 2.23f, 2.67f, 3.14f, 3.38f, 3.93f, 4.29f, 4.71f, 5.23f, 5.87f },
    { 0.5f, 1.0f, 1.2f, 1.5f, 2.0f, 2.5f, 2.67f, 3.0f, 4.0f, 5.33f, 6.67f, 8.0f },
    { 1.0f, 1.31f, 1.72f, 2.09f, 2.7f, 3.2f, 3.9f, 4.4f, 5.1f, 5.9f, 6.6f, 7.3f },
};
} // namespace trv
