// The track strip: eight buttons that select, play and mute the tracks, with a level meter under each.
#include "editor/TrackStrip.h"

#include <cmath>

#include "editor/Ctx.h"
#include "editor/Palette.h"
#include "plugin/DrumProcessor.h"
#include "plugin/ParamWrite.h"

namespace trvui
{
namespace
{
// Shows every track's level, hits, mute and selection in one component, without child buttons or
// meters. refresh copies the engine's and parameters' values into per-track arrays and asks for
// one repaint if any of them changed; paint draws from those arrays. A press is mapped to a track
// by its x position and either toggles the mute or selects and plays the track, then refreshes at
// once so the result does not wait for the next poll.
constexpr int kSegments = 10;

// Adding the track index relies on the mute parameters being consecutive and in track order,
// starting at mute1.
juce::RangedAudioParameter& muteParam (TarvikProcessor& proc, int track)
{
    return *proc.globalParams[trv::GlobalParam::mute1 + track];
}

bool isMuted (const TarvikProcessor& proc, int track)
{
    return proc.globalRaw[trv::GlobalParam::mute1 + track]->load() > 0.5f;
}

// Lit segments for a linear peak level: one per 4.8 dB from -48 dB up to 0 dB.
int litSegments (float level)
{
    // The logarithm of 0 is not finite, so silence takes the -60 dB floor, which lights nothing. A
    // level of 0.5 is about -6 dB: 42 / 48 of 10 segments is 8.75, rounded to 9. Rounding lights
    // the first segment from -45.6 dB and the last from -2.4 dB.
    const float db = level > 0.0f ? juce::jmax (-60.0f, 20.0f * std::log10 (level)) : -60.0f;
    return static_cast<int> (std::lround (kSegments * juce::jlimit (0.0f, 1.0f, (db + 48.0f) / 48.0f)));
}
} // namespace

TrackStrip::TrackStrip (Ctx& c) : ctx (c)
{
    getProperties().set ("help", "Track buttons: click to select a track and hear it. Right-click (or MUTE + click) "
                                 "mutes it. The bars below are each track's level.");
}

void TrackStrip::toggleMute (int track)
{
    // This is the state after the toggle: a value below 0.5 means the track is audible now and is
    // about to be muted.
    const bool nowMuted = ctx.proc->globalRaw[trv::GlobalParam::mute1 + track]->load() < 0.5f;
    trv::gestureWrite (muteParam (*ctx.proc, track), nowMuted ? 1.0f : 0.0f);
    ctx.toast ("Track " + juce::String (track + 1) + (nowMuted ? " muted" : " unmuted"));
}

void TrackStrip::mouseDown (const juce::MouseEvent& e)
{
    // Only x counts, so a press on a meter acts like one on the button above it. With eight tracks
    // in a width of 640, x = 330 gives 2640 / 640 = 4, the fifth track. The inner limit prevents
    // division by zero.
    const int track = juce::jlimit (0, 7, e.x * trv::kNumTracks / juce::jmax (getWidth(), 1));
    if (e.mods.isPopupMenu() || ctx.muteMode)
    {
        toggleMute (track);
    }
    else
    {
        if (track != ctx.selectedTrack())
            ctx.selectTrack (track);
        // Each track has its own bit, and the atomic OR leaves bits already set for other tracks
        // alone. This also runs for the track that is already selected, so repeated clicks keep
        // playing it.
        ctx.engine->playMask.fetch_or (1 << track);
        if (onChange)
            onChange();
    }
    refresh();
}

void TrackStrip::refresh()
{
    bool changed = false;
    for (int b = 0; b < trv::kNumTracks; ++b)
    {
        const int lit = litSegments (ctx.engine->trackLevel[b].load());
        const int hits = ctx.engine->hitCount[b].load();
        float newFlash = 1.0f;
        // The flash fades by 0.7 per refresh and drops to 0 on the tenth one after a hit, when it
        // would be 0.028.
        if (hits != lastHit[b])
            lastHit[b] = hits;
        else
            newFlash = flash[b] * 0.7f < 0.03f ? 0.0f : flash[b] * 0.7f;
        const bool mute = isMuted (*ctx.proc, b);
        // The comparison must come before the three stores below, which overwrite the old values.
        // changed carries over from track to track, so one difference is enough for a repaint.
        changed = changed || lit != segments[b] || mute != muted[b] || std::abs (newFlash - flash[b]) > 0.001f;
        segments[b] = lit;
        flash[b] = newFlash;
        muted[b] = mute;
    }
    const int sel = ctx.selectedTrack();
    if (sel != shownSel || ctx.muteMode != shownMuteMode)
    {
        shownSel = sel;
        shownMuteMode = ctx.muteMode;
        changed = true;
    }
    if (changed)
        repaint();
}

void TrackStrip::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    const float cw = w / trv::kNumTracks;
    const float bw = juce::jmax (cw - 8.0f, 0.0f);
    // The button takes up to 30 pixels, the gap up to 8, and the meter gets the rest: a height of
    // 100 leaves 62, or 6.2 per segment.
    const float bh = juce::jmin (h, 30.0f);
    const float gap = juce::jmin (h - bh, 8.0f);
    const float inset = 0.22f * bw;
    const float mw = juce::jmax (bw - 2.0f * inset, 0.0f);
    const float mh = juce::jmax (h - bh - gap, 0.0f);
    const float my = bh + gap;
    const float sh = mh / kSegments;

    for (int b = 0; b < trv::kNumTracks; ++b)
    {
        const float x0 = 4.0f + static_cast<float> (b) * cw;
        const float mx = x0 + inset;
        const bool sel = b == shownSel;

        g.setColour (juce::Colour (0x50000000u));
        g.fillRoundedRectangle (x0, 2.0f, bw, bh, 4.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff303236u), 0.0f, 0.0f,
                                                 juce::Colour (0xff121314u), 0.0f, bh, false));
        g.fillRoundedRectangle (x0, 0.0f, bw, bh, 4.0f);

        juce::Colour led (0xff0a0a0bu);
        // Mute outranks the hit flash and the flash outranks selection, so a muted track stays red
        // even while it is hit.
        if (muted[b])
            led = Col::red;
        else if (flash[b] > 0.0f)
            led = Col::orange.interpolatedWith (juce::Colours::white, 0.6f * flash[b]);
        else if (sel)
            led = Col::orange;
        g.setColour (led);
        g.fillRoundedRectangle (x0 + bw / 4.0f, 5.0f, bw / 2.0f, 4.0f, 2.0f);

        g.setColour (sel ? Col::text : Col::textDim);
        g.setFont (fnt (11.0f, true));
        g.drawText (juce::String (b + 1), juce::Rectangle<float> (x0, 9.0f, bw, bh - 9.0f),
                    juce::Justification::centred, false);
        if (sel)
        {
            g.setColour (Col::orange);
            g.drawRoundedRectangle (x0 + 0.5f, 0.5f, bw - 1.0f, bh - 1.0f, 4.0f, 1.2f);
        }

        g.setColour (Col::black);
        g.fillRoundedRectangle (mx - 3.0f, my - 3.0f, mw + 6.0f, mh + 6.0f, 3.0f);
        // Segments count from the bottom: 1 to 7 are orange, 8 and 9 amber and 10 red. Each is
        // drawn 2 pixels shorter than its share, which leaves the dark gaps between them.
        for (int k = 1; k <= kSegments; ++k)
        {
            juce::Colour c (0xff25262au);
            if (segments[b] >= k)
                c = k <= 7 ? Col::orange : (k <= 9 ? Col::amber : Col::red);
            g.setColour (c);
            g.fillRoundedRectangle (mx, my + mh - static_cast<float> (k) * sh + 1.0f, mw, sh - 2.0f, 1.0f);
        }
    }
}
} // namespace trvui
