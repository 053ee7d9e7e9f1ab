// Where a curve view's orange stroke runs in a column of its picture.
#pragma once

#include <juce_graphics/juce_graphics.h>

// The mean row of the orange stroke in column x, or -1 when the column has none.
inline float strokeRow (const juce::Image& image, int x)
{
    float sum = 0.0f, weight = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto c = image.getPixelAt (x, y);
        // The stroke is the only thing with more red than green and blue by far.
        const float w = juce::jmax (0.0f, (float) c.getRed() - (float) c.getBlue() - 60.0f);
        sum += w * (float) y;
        weight += w;
    }
    return weight > 0.0f ? sum / weight : -1.0f;
}
