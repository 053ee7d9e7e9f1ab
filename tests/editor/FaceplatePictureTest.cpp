// The rendered faceplate matches the committed picture within a small tolerance: a moved or missing
// widget fails, a rasteriser's rounding does not.
#include <gtest/gtest.h>

#include "FaceplateShots.h"

#include <cstdlib>

namespace
{
// Draws the editor of a settled processor at a factor of 0.5 and holds the picture against a
// committed PNG. compare boils two pictures down to the two numbers kept here: the mean shows a
// faint change spread over the whole picture, the fraction a strong change in a small area. The
// test needs the reference loaded and of equal size before it compares, brings both pictures to
// one pixel format, and on a mismatch writes the rendered picture to the temp folder so it can be
// looked at.
struct Difference
{
    double meanPerChannel = 0.0;
    double fractionOff = 0.0; // pixels with a channel more than 32 away
};

// Walks a's extent and reads b at the same coordinates, so both must have the same non-zero size;
// the caller asserts equal bounds first. With 4 pixels, one of them 40 off in red alone, the
// result is 40 / 16 = 2.5 and 1 / 4 = 0.25.
Difference compare (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    int off = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = da.getPixelColour (x, y), cb = db.getPixelColour (x, y);
            const int d[] = { std::abs (ca.getRed() - cb.getRed()), std::abs (ca.getGreen() - cb.getGreen()),
                              std::abs (ca.getBlue() - cb.getBlue()), std::abs (ca.getAlpha() - cb.getAlpha()) };
            sum += d[0] + d[1] + d[2] + d[3];
            // A pixel counts once however many of its channels differ, and a difference of exactly
            // 32 does not count.
            off += (d[0] > 32 || d[1] > 32 || d[2] > 32 || d[3] > 32) ? 1 : 0;
        }
    // Being a double, this also keeps off / pixels from being an integer division, which would
    // give 0 for nearly every picture.
    const double pixels = double (a.getWidth()) * a.getHeight();
    return { sum / (4.0 * pixels), off / pixels };
}
} // namespace

TEST (FaceplatePicture, MatchesTheReferenceInStepMode)
{
    TarvikProcessor processor;
    faceplate::settle (processor);
    TarvikEditor editor (processor);
    const auto image = faceplate::render (editor, faceplate::kShots[0], 0.5f);

    const juce::File referenceFile (KORVANE_EDITOR_FIXTURES "/faceplate-steps-half.png");
    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);
    ASSERT_TRUE (reference.isValid()) << referenceFile.getFullPathName();
    ASSERT_EQ (image.getBounds(), reference.getBounds());

    const auto argb = juce::Image::ARGB;
    const auto d = compare (image.convertedToFormat (argb), reference.convertedToFormat (argb));
    // Either limit fails the test on its own; 0.002 allows 2 strongly different pixels in every
    // 1000.
    if (d.meanPerChannel > 0.5 || d.fractionOff > 0.002)
    {
        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        const auto rendered = temp.getChildFile ("faceplate-steps-half.png");
        // A FileOutputStream on an existing file writes at its end, so without the deletion the
        // new picture would land behind that of an earlier run.
        rendered.deleteFile();
        juce::FileOutputStream out (rendered);
        juce::PNGImageFormat().writeImageToStream (image, out);
        ADD_FAILURE() << "mean difference " << d.meanPerChannel << ", pixels off " << d.fractionOff * 100.0
                      << " %; the rendered picture is " << rendered.getFullPathName();
    }
}
