// The palette, the pinned typeface and the popup look's colours, font and menu drawing.
#include "EditorFixture.h"

#include "editor/Palette.h"

// Checks the palette and the popup look in two ways. Colour values, fonts and colour ids are
// compared exactly with tables in the tests, so a change of shade has to be made in both places.
// Menu drawing is judged by what lands in an in-memory image: the look paints one row, then shows
// scans the pixels for a colour within a tolerance, because the blended edges of text need not
// hold the exact value.
TEST (Palette, NamesItsSeventeenColours)
{
    namespace Col = trvui::Col;
    const struct
    {
        const juce::Colour& colour;
        juce::uint32 argb;
    } cases[] = {
        { Col::silverHi, 0xffe6e8ea }, { Col::silver, 0xffd0d3d6 },   { Col::silverLo, 0xffa9adb2 },
        { Col::engrave, 0xff34373c },  { Col::engraveDim, 0xff6b7076 }, { Col::orange, 0xffff6a13 },
        { Col::orangeHi, 0xffffa04d }, { Col::orangeLo, 0xffb8460a }, { Col::amber, 0xffffd24a },
        { Col::black, 0xff0b0c0d },    { Col::pad, 0xff1a1b1d },      { Col::screen, 0xff141518 },
        { Col::panel, 0xff1f2125 },    { Col::panelHi, 0xff2b2e33 },  { Col::text, 0xffeceef0 },
        { Col::textDim, 0xff8f959d },  { Col::red, 0xffe5332a },
    };
    // The packed value includes alpha, so a translucent variant of a shade fails too: orange must
    // be alpha ff, red ff, green 6a, blue 13.
    for (const auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << std::hex << c.argb;
}

// The face is named, not the platform's default, so that text renders alike on every machine; the test
// also fails where the font package is missing and the platform would substitute another face.
TEST (Palette, FontsArePinnedToTheDejaVuFaceAndDifferOnlyInWeight)
{
    const struct
    {
        float height;
        bool bold;
        const char* style;
    } cases[] = { { 9.6f, true, "Bold" }, { 9.6f, false, "Book" }, { 14.0f, false, "Book" }, { 23.0f, true, "Bold" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        const auto f = trvui::fnt (c.height, c.bold);
        EXPECT_EQ (f.getTypefaceName(), "DejaVu Sans");
        EXPECT_EQ (f.getHeight(), c.height);
        EXPECT_EQ (f.isBold(), c.bold);
        EXPECT_FALSE (f.isItalic() || f.isUnderlined());
        EXPECT_EQ (f.getHorizontalScale(), 1.0f);
        EXPECT_EQ (f.getExtraKerningFactor(), 0.0f);
        // Ends the test on null, since the next lines dereference the pointer. The font's own name
        // only repeats what was asked for; the typeface behind it is the face actually found, so a
        // substitute shows up there.
        ASSERT_NE (f.getTypefacePtr(), nullptr);
        EXPECT_EQ (f.getTypefacePtr()->getName(), "DejaVu Sans");
        EXPECT_EQ (f.getTypefacePtr()->getStyle(), c.style);
    }
    // Bold glyphs are wider, so this catches a weight that is set on the font but never reaches
    // its metrics.
    EXPECT_GT (trvui::fnt (9.6f, true).getStringWidthFloat ("MODEL"), trvui::fnt (9.6f, false).getStringWidthFloat ("MODEL"));
}

TEST (PopupLook, ColoursMenusAndTextFieldsLikeTheFaceplate)
{
    trvui::PopupLook look;
    namespace Col = trvui::Col;
    const struct
    {
        int id;
        juce::Colour colour;
    } cases[] = {
        { juce::PopupMenu::backgroundColourId, Col::panel },
        { juce::PopupMenu::textColourId, Col::text },
        { juce::PopupMenu::highlightedBackgroundColourId, Col::orange },
        { juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff000000) },
        { juce::PopupMenu::headerTextColourId, Col::orangeHi },
        { juce::TextEditor::backgroundColourId, Col::black },
        { juce::TextEditor::textColourId, Col::text },
        { juce::TextEditor::outlineColourId, Col::panelHi },
        { juce::TextEditor::focusedOutlineColourId, Col::orange },
        { juce::TextEditor::highlightColourId, Col::orangeLo },
        { juce::CaretComponent::caretColourId, Col::orange },
    };
    for (const auto& c : cases)
        EXPECT_EQ (look.findColour (c.id), c.colour) << std::hex << c.id;
    EXPECT_EQ (look.getPopupMenuFont(), trvui::fnt (14.0f, false));
}

namespace
{
// Whether any pixel of image comes within 40 per channel of colour.
bool shows (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The 8-bit channels promote to int, so a difference may go negative before abs. Alpha
            // isn't compared. The limit tells the two oranges apart: orange and orangeHi differ by
            // 54 in green (106 and 160) and by 58 in blue (19 and 77).
            if (std::abs (p.getRed() - colour.getRed()) < 40 && std::abs (p.getGreen() - colour.getGreen()) < 40
                && std::abs (p.getBlue() - colour.getBlue()) < 40)
                return true;
        }
    return false;
}
} // namespace

TEST (PopupLook, DrawsHighlightedItemsInOrangeAndHeadersInOrangeHi)
{
    trvui::PopupLook look;
    const struct
    {
        const char* what;
        std::function<void (juce::Graphics&, const juce::Rectangle<int>&)> draw;
        juce::Colour expected, absent;
    } cases[] = {
        { "highlighted item",
          [&] (juce::Graphics& g, const juce::Rectangle<int>& r)
          { look.drawPopupMenuItem (g, r, false, true, true, false, false, "Reset to default", {}, nullptr, nullptr); },
          trvui::Col::orange, trvui::Col::orangeHi },
        { "section header",
          [&] (juce::Graphics& g, const juce::Rectangle<int>& r)
          {
              // Gives the header text an opaque ground to blend with. A partly covered orangeHi
              // pixel over panel can't pass for orange: its red comes near enough only above 82%
              // cover, its blue only below 55%.
              g.fillAll (trvui::Col::panel);
              look.drawPopupMenuSectionHeader (g, r, "SAMPLING");
          },
          trvui::Col::orangeHi, trvui::Col::orange },
    };
    for (const auto& c : cases)
    {
        // Cleared to transparent and made anew per row, so that no pixel of the previous row can
        // satisfy or spoil this one.
        juce::Image image (juce::Image::ARGB, 240, 24, true);
        juce::Graphics g (image);
        c.draw (g, image.getBounds());
        EXPECT_TRUE (shows (image, c.expected)) << c.what;
        EXPECT_FALSE (shows (image, c.absent)) << c.what;
    }
}
