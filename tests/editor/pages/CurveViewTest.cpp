// Checks the curve view: it draws the function it is given across its width and redraws when, and only
// when, one of the values the curve is computed from moves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/EditorFixture.h"
#include "editor/Palette.h"
#include "editor/pages/CurveView.h"
#include "editor/pages/StrokeRow.h"

namespace
{
using CurveViewTest = EditorFixture;

TEST_F (CurveViewTest, DrawsTheGivenFunctionOnePointPerUnitOfWidth)
{
    // Each case holds a plain function pointer converted from a captureless lambda, so one
    // function both feeds the view and gives the expected rows.
    const struct
    {
        const char* what;
        trvui::CurveView::Curve curve;
    } cases[] = { { "sine", [] (float x) { return std::sin (6.2831853f * x); } },
                  { "ramp", [] (float x) { return 2.0f * x - 1.0f; } },
                  { "clipped", [] (float x) { return 3.0f * (x - 0.5f); } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        trvui::CurveView view (c.curve, [] { return std::vector<float> {}; }, "");
        place (view, { 100, 100, 208, 80 });
        const auto image = render (view);
        // The view is 208 wide with a margin of 4 on each side, which leaves 200 units for x from
        // 0 to 1.
        const int n = 200;
        for (int k = 4; k <= n - 4; k += 7)
        {
            // The "clipped" case runs from -1.5 to 1.5, so the expectation is clamped to the range
            // the view can show.
            const float v = juce::jlimit (-1.0f, 1.0f, c.curve ((float) k / (float) n));
            // The middle of the 80 high view is row 40 and full scale is 34 rows, so 1 lies at row
            // 6 and -1 at row 74.
            const float expected = 40.0f - v * 34.0f;
            EXPECT_NEAR (strokeRow (image, 4 + k) + 0.5f, expected, 1.5f) << "column " << 4 + k;
        }
        // Columns 1 and 206 lie in the side margins. A negative row means that no stroke was found
        // there.
        EXPECT_LT (strokeRow (image, 1), 0.0f);
        EXPECT_LT (strokeRow (image, 206), 0.0f);
    }
}

TEST_F (CurveViewTest, DrawsItsCaptionTopRightOverABlackBody)
{
    trvui::CurveView view ([] (float) { return 0.9f; }, [] { return std::vector<float> {}; }, "2 CYCLES");
    place (view, { 0, 0, 252, 74 });
    const auto image = render (view);
    EXPECT_EQ (image.getPixelAt (20, 60), trvui::Col::black);
    EXPECT_EQ (image.getPixelAt (20, 37), trvui::Col::panelHi);

    // The caption is told from the coloured curve by low saturation. The constant 0.9 runs near
    // the top of the view, so brightness alone could mistake the curve for text.
    bool captionLeft = false, captionRight = false;
    for (int y = 3; y < 15; ++y)
        for (int x = 6; x < 246; ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > 0.3f && image.getPixelAt (x, y).getSaturation() < 0.2f)
                (x < 126 ? captionLeft : captionRight) = true;
    EXPECT_FALSE (captionLeft);
    EXPECT_TRUE (captionRight);
}

TEST_F (CurveViewTest, RedrawsOnlyWhenAValueItIsDrawnFromMoves)
{
    // The view's second lambda captures this vector by reference, so assigning to it changes what
    // the next refresh reads.
    std::vector<float> values { 8.0f, 0.0f };
    trvui::CurveView view ([] (float x) { return x; }, [&] { return values; }, "");
    place (view, { 0, 0, 100, 50 });
    auto& repaints = countRepaints (view);

    // The pairs { 8, 0 } and { 0, 1 } weigh the same in a sum g0 + 8 g1, and still differ.
    const struct
    {
        // Going from 0 to 1.0e-6 counts as unmoved, while the following 3.0e-6 redraws. A changed
        // length counts as a move too, even when the added value is 0.
        std::vector<float> values;
        bool redraw;
    } steps[] = { { { 8.0f, 0.0f }, true },         { { 8.0f, 0.0f }, false }, { { 8.0f, 1.0e-6f }, false },
                  { { 8.0f, 3.0e-6f }, true },      { { 0.0f, 1.0f }, true },  { { 0.0f, 1.0f }, false },
                  { { 0.0f, 1.0f, 0.0f }, true },   { {}, true },              { {}, false } };
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        values = steps[i].values;
        // Zeroed before each refresh, so that a repaint from an earlier step can't pass for this
        // one.
        repaints = 0;
        view.refresh();
        EXPECT_EQ (repaints > 0, steps[i].redraw) << "step " << i;
    }
}
} // namespace
