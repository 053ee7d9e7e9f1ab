// A track column: the MODEL knob, the track's rack tile and its ten sound knobs.
#include "editor/TrackColumn.h"

#include "editor/Ctx.h"
#include "editor/Palette.h"

namespace trvui
{
namespace
{
// The selection bar along the column's top edge.
const juce::Rectangle<float> kBar { 10.0f, 0.0f, 148.0f, 2.5f };
} // namespace

TrackColumn::TrackColumn (Ctx& c, int t, PickTrack pickTrack)
    : ctx (c), track (t), tile (c, t), pick (std::move (pickTrack))
{
    // The knob starts on the instrument parameter, in line with shownAlt being false; if ALT is
    // already on, the first refresh rebinds it.
    modelKnob = std::make_unique<Knob> (ctx, ctx.fixedBind (track, trv::TrackParam::inst), Knob::Style::Track);
    modelKnob->setBounds (12, 2, 64, 60);
    addAndMakeVisible (*modelKnob);

    // Capturing this is sound because the tile is a member and goes away with the column. The tile
    // takes its own presses, so they reach pick and not the column's mouseDown.
    tile.onClick = [this] { if (pick) pick (track); };
    tile.setBounds (82, 6, 78, 50);
    addAndMakeVisible (tile);

    for (int k = 0; k < 10; ++k)
    {
        auto* knob = knobs.add (new Knob (ctx, ctx.fixedBind (track, order[k]), Knob::Style::Track));
        // Even k goes left and odd k right, with rows 64 apart: k = 5 lands at x 92, y 193 and
        // controls order[5], parameter 7.
        knob->setBounds (k % 2 == 0 ? 12 : 92, 65 + 64 * (k / 2), 64, 62);
        addAndMakeVisible (knob);
    }
}

TrackColumn::~TrackColumn() = default;

void TrackColumn::bindModelKnob (bool alt)
{
    const int param = alt ? trv::TrackParam::mut : trv::TrackParam::inst;
    modelKnob->bind = ctx.fixedBind (track, param);
    modelKnob->getProperties().set ("help", alt ? "MUTATION: 12 variations of this track's instrument."
                                                : "MODEL: picks the instrument on this track. 50 instruments; "
                                                  "any of them on any track. ALT + turn = mutation.");
}

void TrackColumn::refresh()
{
    // Rebinding comes before the knob's own refresh below, so the knob shows the newly bound
    // parameter in the same pass.
    if (ctx.alt != shownAlt)
    {
        shownAlt = ctx.alt;
        bindModelKnob (shownAlt);
    }
    const bool sel = ctx.selectedTrack() == track;
    if (sel != selected)
    {
        selected = sel;
        // Only the bar depends on the selection here, so just its strip, rounded out to whole
        // pixels, is redrawn.
        repaint (kBar.getSmallestIntegerContainer());
    }
    modelKnob->refresh();
    tile.refresh();
    for (auto* knob : knobs)
        knob->refresh();
}

void TrackColumn::mouseDown (const juce::MouseEvent&)
{
    if (ctx.selectedTrack() != track)
        ctx.selectTrack (track);
}

void TrackColumn::paint (juce::Graphics& g)
{
    if (! selected)
        return;
    g.setColour (Col::orange);
    g.fillRoundedRectangle (kBar, 1.2f);
}
} // namespace trvui
