// The rack display of one track: role icon, instrument, track number, mutation or MUTE, hit flash.
#include "editor/Tile.h"

#include <cmath>

#include "editor/Ctx.h"
#include "editor/Palette.h"
#include "editor/TileIcons.h"
#include "model/Instruments.h"
#include "plugin/DrumProcessor.h"

namespace trvui
{
namespace
{
// Polls one track's state and redraws only when something visible has changed. refresh takes the
// instrument, mutation, selection, mute and flash and stores them as the shown values; paint reads
// those copies, so a change appears only after the next refresh. A press changes nothing here and
// is handed to onClick. The flash fades by one step per refresh, so its length depends on how
// often refresh is called.
constexpr float kFlashDecay = 0.72f;
// The flash starts at 1.0 and is multiplied by 0.72 per refresh: after 11 it is about 0.027, and
// the 12th would give 0.019, which is below this floor and becomes exactly 0.
constexpr float kFlashFloor = 0.02f;
} // namespace

Tile::Tile (Ctx& c, int t) : ctx (c), track (t)
{
    getProperties().set ("help", "Track display. Click to select the track and open its sound page. "
                                 "Hold ALT (button on the right) and turn MODEL to pick a mutation.");
}

void Tile::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void Tile::refresh()
{
    const int inst = static_cast<int> (std::nearbyint (ctx.shownValue (track, trv::TrackParam::inst)));
    const int mut = static_cast<int> (std::nearbyint (ctx.shownValue (track, trv::TrackParam::mut)));
    const bool selected = ctx.selectedTrack() == track;
    const bool muted = ctx.proc->globalRaw[trv::GlobalParam::mute1 + track]->load() > 0.5f;

    float newFlash = 1.0f;
    // Only a difference in the count matters, so several hits between two refreshes give one flash
    // at full strength.
    const int hits = ctx.engine->hitCount[track].load();
    if (hits != lastHit)
        lastHit = hits;
    else
        newFlash = flash * kFlashDecay < kFlashFloor ? 0.0f : flash * kFlashDecay;

    // Each fading step is larger than 0.001, so the fade repaints until it reaches 0 and an idle
    // tile then costs no drawing.
    if (inst == shownInst && mut == shownMut && selected == shownSelected && muted == shownMuted
        && std::abs (newFlash - flash) <= 0.001f)
        return;
    shownInst = inst;
    shownMut = mut;
    shownSelected = selected;
    shownMuted = muted;
    flash = newFlash;
    repaint();
}

void Tile::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    g.setColour (Col::black);
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 5.0f);
    if (shownSelected)
    {
        g.setColour (Col::orange);
        g.drawRoundedRectangle (1.5f, 1.5f, w - 3.0f, h - 3.0f, 5.0f, 1.6f);
    }
    else
    {
        g.setColour (juce::Colour (0x40ffffffu));
        g.drawRoundedRectangle (1.5f, 1.5f, w - 3.0f, h - 3.0f, 5.0f, 1.0f);
    }

    const float cw = juce::jmax (0.0f, w - 10.0f);
    const float ch = juce::jmax (0.0f, h - 8.0f);
    const float nb = juce::jmin (ch, 12.0f);
    // shownInst is -1 until the first refresh; the clamp makes a paint before that use instrument
    // 0 instead of a negative index.
    const auto& def = trv::instrument (juce::jmax (shownInst, 0));

    const auto accent = (shownMuted ? Col::textDim : Col::orange).interpolatedWith (juce::Colours::white, 0.8f * flash);
    g.setColour (accent);
    drawRoleIcon (g, def.cat, { 21.0f, 5.0f, juce::jmax (0.0f, cw - 32.0f), juce::jmax (0.0f, ch - nb - 2.0f) });

    g.setFont (fnt (8.5f, true));
    g.setColour (Col::textDim);
    g.drawText (juce::String (track + 1), juce::Rectangle<float> (5.0f, 4.0f, 12.0f, 10.0f),
                juce::Justification::centredLeft, false);
    g.drawText (shownMuted ? juce::String ("MUTE") : "M" + juce::String (shownMut + 1),
                juce::Rectangle<float> (5.0f + cw - 26.0f, 4.0f, 26.0f, 10.0f), juce::Justification::centredRight, false);

    g.setFont (fnt (9.6f, true));
    g.setColour (shownMuted ? Col::textDim : Col::text);
    g.drawText (juce::String (def.name).toUpperCase(), juce::Rectangle<float> (2.0f, 4.0f + ch - nb, cw + 6.0f, nb),
                juce::Justification::centred, false);
}
} // namespace trvui
