// The X/Y fader: morphs every track from the kit being edited (X) towards kit Y.
#include "editor/XFader.h"

#include <cmath>

#include "editor/Ctx.h"
#include "editor/Palette.h"
#include "plugin/DrumProcessor.h"
#include "plugin/ParamWrite.h"

namespace trvui
{
namespace
{
// Mouse input is turned into writes of the global xy parameter, and the fader is drawn from cached
// copies of what it last read back. Each mouse handler writes through writeMorph and then calls
// refresh, which loads the parameter, the current kit and kit Y and repaints if one of them moved.
// paint reads lastX, lastKit and lastKitY and not the live values, so the picture matches what the
// shown...() getters report.
constexpr float kTrackStart = 18.0f; // the travel runs from 18 to width - 18
}

XFader::XFader (Ctx& c) : ctx (c)
{
    getProperties().set ("help", "X/Y fader: morphs every track from kit X (the kit you're editing) to kit Y. "
                                 "Pick Y with the Y encoder, or right-click a pad in KIT mode. "
                                 "Double-click to snap back to X.");
}

void XFader::refresh()
{
    const float x = ctx.proc->globalRaw[trv::GlobalParam::xy]->load();
    const int kit = ctx.proc->curKit;
    const int kitY = ctx.engine->kitY.load();
    // Returning early leaves lastX as it was, so slow automation in steps under 1e-4 still adds up
    // against the last drawn value and gets painted. The -1 that lastX starts with lies outside
    // the 0..1 this fader writes, which lets the first poll through.
    if (std::abs (x - lastX) <= 1.0e-4f && kit == lastKit && kitY == lastKitY)
        return;
    lastX = x;
    lastKit = kit;
    lastKitY = kitY;
    repaint();
}

void XFader::writeMorph (float value)
{
    trv::gestureWrite (*ctx.proc->globalParams[trv::GlobalParam::xy], value);
}

void XFader::mouseDown (const juce::MouseEvent& e)
{
    // A press counts as a drag of no distance, so the cap jumps to the pointer at once.
    mouseDrag (e);
}

void XFader::mouseDrag (const juce::MouseEvent& e)
{
    const float travel = static_cast<float> (getWidth()) - 2.0f * kTrackStart;
    // At width 236 the travel is 200, so a pointer at x 118 gives (118 - 18) / 200 = 0.5.
    // Positions past either end clamp, and a width of 36 or less yields 0 rather than a division
    // by zero.
    const float a = travel > 0.0f ? juce::jlimit (0.0f, 1.0f, (static_cast<float> (e.x) - kTrackStart) / travel) : 0.0f;
    writeMorph (a);
    // The kits named are the live ones: the last poll may be up to a tick old.
    ctx.showValue ("X/Y Morph", "kit " + juce::String (ctx.proc->curKit + 1) + " > kit "
                                    + juce::String (ctx.engine->kitY.load() + 1) + "  "
                                    + juce::String (juce::roundToInt (a * 100.0f)) + "%");
    // Reads the written value back now, so the cap follows the pointer without waiting for the
    // next poll.
    refresh();
}

void XFader::mouseDoubleClick (const juce::MouseEvent&)
{
    // JUCE delivers the presses of a double-click first, and each has already moved the fader to
    // the pointer; this write comes after them, so 0 is what stays.
    writeMorph (0.0f);
    refresh();
}

void XFader::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    const float tw = w - 2.0f * kTrackStart;

    g.setColour (juce::Colour (0x40000000u));
    g.fillRoundedRectangle (15.0f, 15.0f, juce::jmax (0.0f, tw + 6.0f), 24.0f, 8.0f);
    g.setColour (Col::black);
    g.fillRoundedRectangle (kTrackStart, 21.0f, juce::jmax (0.0f, tw), 12.0f, 3.0f);
    g.setColour (Col::orange.withAlpha (static_cast<juce::uint8> (0xe6)));
    // The fill keeps a width of 2 at the X end, where lastX * tw would make it vanish.
    g.fillRoundedRectangle (kTrackStart, 23.0f, juce::jmax (2.0f, lastX * tw), 8.0f, 2.0f);

    // The cap is 26 wide, so its centre sits at kx + 13 = 18 + lastX * tw, the inverse of the
    // mapping in mouseDrag. With tw 200 and lastX 0.5, kx is 105 and the centre 118.
    const float kx = lastX * tw + 5.0f;
    g.setColour (juce::Colour (0x60000000u));
    g.fillRoundedRectangle (kx - 2.0f, 8.0f, 30.0f, 44.0f, 5.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff505359u), kx, 7.0f,
                                             juce::Colour (0xff17181au), kx, 47.0f, false));
    g.fillRoundedRectangle (kx, 7.0f, 26.0f, 40.0f, 4.0f);
    g.setColour (Col::orange);
    g.fillRect (kx + 11.5f, 12.0f, 3.0f, 30.0f);

    const float band = juce::jmin (h, 14.0f);
    const juce::Rectangle<float> legend (0.0f, h - band, w, band);
    g.setFont (fnt (9.6f, true));
    g.setColour (Col::engrave);
    g.drawText ("X  KIT " + juce::String (lastKit + 1), legend, juce::Justification::centredLeft, false);
    g.drawText ("KIT " + juce::String (lastKitY + 1) + "  Y", legend, juce::Justification::centredRight, false);
    g.setColour (Col::engraveDim);
    g.drawText ("MORPH", legend, juce::Justification::centred, false);
}
} // namespace trvui
