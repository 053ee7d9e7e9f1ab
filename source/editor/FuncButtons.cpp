// The eight function and transport buttons: latches, pad modes, CLEAR and REC menus, and the transport.
#include "editor/FuncButtons.h"

#include "editor/MenuCallback.h"
#include "editor/Palette.h"
#include "editor/ProjectCopies.h"
#include "model/ParamDefs.h"
#include "plugin/DrumProcessor.h"

#include <algorithm>

namespace trvui
{
namespace
{
// A button's index is its place in this list, four to a row. kHelp and the table in litMask follow
// the same order, so a change here must be made there as well.
const char* const kCaptions[] = { "ALT", "CLEAR", "SONG", "PATTERN", "KIT", "MUTE", "REC", "PLAY" };

const char* const kHelp[] = {
    "ALT: while lit, clicking a pad picks the step for editing instead of toggling it, and the MODEL knobs "
    "choose mutations.",
    "CLEAR: clear the picked step's locks, the selected track, or the whole pattern.",
    "SONG: the pads pick songs (48). Selecting one turns song mode on; click SONG again to go back to steps. "
    "Shift-click turns song mode off.",
    "PATTERN: the pads pick patterns (64). Changes land on the next pattern start, so you can switch while "
    "playing.",
    "KIT: the pads pick kits (64). Right-click a pad to set the Y kit for the morph fader.",
    "MUTE: while lit, the track buttons mute and unmute. Shift-click unmutes everything.",
    "REC: record pads, MIDI notes and knob moves into the pattern while it plays. Right-click to sample the "
    "audio input or resample the pattern.",
    "PLAY: start and stop (space bar). In a host with HOST SYNC on, the host's transport drives it too.",
};

// Numbering starts at 1 because a popup menu answers 0 when it is dismissed; 0 then matches no
// item and nothing happens.
enum ClearItem { stepLocksItem = 1, trackLocksItem, trackItem, patternItem };
enum SamplingItem { inputItem = 1, resampleItem, stopItem };

// A stop is requested only in these two states. In any other non-zero state the REC button neither
// stops sampling nor toggles recording.
bool samplerBusy (int state) { return state == 1 || state == 2; }
} // namespace

FuncButtons::FuncButtons (Ctx& context) : ctx (context) {}

FuncButtons::~FuncButtons() = default;

//==============================================================================
int FuncButtons::litMask() const
{
    const auto& engine = *ctx.engine;
    const bool sampling = engine.recState.load() != 0;
    // CLEAR has no lasting state and stays dark. SONG is lit by its pad page or by song mode, so
    // it can stay lit after the pads return to steps. Recording lights REC steadily, which hides
    // the blinking of sampling.
    const bool lit[] = { ctx.alt,
                         false,
                         ctx.padMode == PadMode::Songs || engine.songMode.load(),
                         ctx.padMode == PadMode::Patterns,
                         ctx.padMode == PadMode::Kits,
                         ctx.muteMode,
                         engine.recording.load() || (sampling && blinkOn),
                         engine.running.load() };
    // Bit i stands for button i: ALT and PLAY lit together give 1 + 128 = 129.
    int mask = 0;
    for (int i = 0; i < 8; ++i)
        mask |= lit[i] ? 1 << i : 0;
    return mask;
}

void FuncButtons::refresh()
{
    ++ticks;
    // Each phase lasts six calls: ticks 6 to 11 are dark, 12 to 17 lit. Mouse presses and releases
    // call refresh too and so advance the blink slightly.
    blinkOn = (ticks / 6) % 2 == 0;
    // Packs all that decides the look into one number, lamps in the low eight bits and the pressed
    // button above them. With mask 129 and button 2 held this is 129 + 3 * 256 = 897; pressed is
    // -1 when none is held and adds 0. Comparing it with the last number avoids repainting on
    // calls that change nothing.
    const int32_t state = litMask() | (pressed + 1) << 8;
    if (state != drawnState)
    {
        drawnState = state;
        repaint();
    }
}

//==============================================================================
void FuncButtons::paint (juce::Graphics& g)
{
    // The mask is taken once, so the eight buttons are drawn from one reading of the engine.
    const int lit = litMask();
    for (int i = 0; i < 8; ++i)
        drawButton (g, i, (lit >> i & 1) != 0);
}

void FuncButtons::drawButton (juce::Graphics& g, int i, bool lit) const
{
    const float cw = (float) getWidth() / 4.0f, ch = (float) getHeight() / 2.0f;
    // Column and row come from the index: button 6 is column 2, row 1. In a component of 400 by
    // 120 its cell is 100 by 60 and its content starts at x 205, y 63.
    const float x0 = (float) (i % 4) * cw + 5.0f, y0 = (float) (i / 4) * ch + 3.0f;
    // The limits at 0 here and below keep sizes from going negative when the component is smaller
    // than its margins.
    const float a = std::max (ch - 6.0f, 0.0f), lh = std::min (a, 13.0f), w = std::max (cw - 10.0f, 0.0f);
    const bool down = i == pressed;

    g.setColour (Col::engrave);
    g.setFont (fnt (9.6f, true));
    g.drawText (kCaptions[i], juce::Rectangle<float> (x0, y0, w, lh), juce::Justification::centred, false);

    // The caption takes at most 13 of the height and the cap gets the rest: a cell height of 60
    // leaves a = 54 and h2 = 37.
    const float y2 = y0 + lh + 2.0f, h2 = std::max (a - lh - 4.0f, 0.0f);
    g.setColour (juce::Colour (0x55000000));
    // A pressed button keeps its place; the shorter shadow and the darker gradient make it look
    // pushed in.
    g.fillRoundedRectangle (x0, y2 + (down ? 1.0f : 3.0f), w, h2, 6.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (down ? 0xff232427u : 0xff34363au), y2,
                                                       juce::Colour (0xff111213u), y2 + h2));
    g.fillRoundedRectangle (x0, y2, w, h2, 6.0f);
    g.setColour (juce::Colour (0x1cffffff));
    g.drawRoundedRectangle (x0 + 0.5f, y2 + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h2 - 1.0f, 0.0f), 6.0f,
                            1.0f);

    // The lamp is 44 percent of the cap's width, centred: a cap 90 wide has a lamp of 39.6.
    const float lw = w * 0.44f, cx = x0 + w / 2.0f, lx = cx - lw / 2.0f, ly = y2 + 7.5f;
    g.setColour (juce::Colour (0xff0a0a0bu));
    g.fillRoundedRectangle (lx - 1.0f, ly - 1.0f, std::max (lw + 2.0f, 0.0f), 7.0f, 2.5f);
    if (lit)
    {
        const auto led = i == rec ? Col::red : Col::orange;
        // The translucent glow goes first so that the lamp drawn next covers its middle.
        g.setColour (led.withAlpha ((juce::uint8) 0x40));
        g.fillRoundedRectangle (lx - 5.0f, ly - 4.0f, std::max (lw + 10.0f, 0.0f), 13.0f, 5.0f);
        g.setColour (led);
        g.fillRoundedRectangle (lx, ly, lw, 5.0f, 2.0f);
    }

    if (i != rec && i != play)
        return;
    // Lies 6 below the cap's middle, leaving room for the lamp above the symbol.
    const float cy = y2 + h2 / 2.0f + 6.0f;
    g.setColour (! lit ? Col::textDim : i == rec ? Col::red : Col::orangeHi);
    if (i == rec)
    {
        g.fillEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);
        return;
    }
    juce::Path triangle;
    triangle.addTriangle (cx - 6.0f, cy - 8.0f, cx + 8.0f, cy, cx - 6.0f, cy + 8.0f);
    g.fillPath (triangle);
}

//==============================================================================
int FuncButtons::buttonAt (juce::Point<int> pos) const
{
    // A component without size would otherwise cause a division by zero.
    const int w = getWidth() < 2 ? 1 : getWidth(), h = getHeight() < 2 ? 1 : getHeight();
    // Multiplying before the integer division keeps the fraction: x 250 in a width of 400 gives
    // column 2. Positions outside the component go to the nearest column and row.
    const int column = juce::jlimit (0, 3, pos.x * 4 / w);
    const int row = pos.y * 2 / h > 0 ? 1 : 0;
    return column + 4 * row;
}

void FuncButtons::mouseMove (const juce::MouseEvent& e)
{
    getProperties().set ("help", kHelp[buttonAt (e.getPosition())]);
}

void FuncButtons::mouseDown (const juce::MouseEvent& e)
{
    // The action runs on the press, not the release. pressed is set before refresh, which then
    // sees a changed state and repaints.
    pressed = buttonAt (e.getPosition());
    press (pressed, e.mods);
    refresh();
}

void FuncButtons::mouseUp (const juce::MouseEvent&)
{
    pressed = -1;
    refresh();
}

void FuncButtons::press (int index, const juce::ModifierKeys& mods)
{
    auto& engine = *ctx.engine;
    const auto togglePadMode = [this] (int mode)
    {
        // A second click on the same mode returns to the steps, while a click on another mode goes
        // straight to it. onChange runs after the mode is set, so its receiver sees the new one.
        ctx.padMode = ctx.padMode == mode ? (int) PadMode::Steps : mode;
        if (onChange)
            onChange();
    };
    switch (index)
    {
        case alt: ctx.alt = ! ctx.alt; break;
        case clear: showMenu (*this, clearMenu(), clearCallback(), false); break;
        case song:
            if (mods.isShiftDown())
            {
                // The pad page is left as it is; only the engine's flag is cleared.
                engine.songMode.store (false);
                ctx.toast ("Song mode off");
            }
            else
            {
                togglePadMode (PadMode::Songs);
            }
            break;
        case pattern: togglePadMode (PadMode::Patterns); break;
        case kit: togglePadMode (PadMode::Kits); break;
        case mute:
            if (mods.isShiftDown())
            {
                // Writes through each parameter's binding, as a control would. This relies on the
                // mute parameters being numbered in a row from mute1.
                for (int t = 0; t < trv::kNumTracks; ++t)
                    ctx.globalBind (trv::GlobalParam::mute1 + t).set (0.0f);
                ctx.toast ("All tracks unmuted");
            }
            else
            {
                ctx.muteMode = ! ctx.muteMode;
            }
            break;
        case rec:
            if (mods.isRightButtonDown() || mods.isCtrlDown())
            {
                // Tested before the sampling state, so the menu with its stop item can be opened
                // while sampling runs.
                showMenu (*this, samplingMenu(), samplingCallback(), false);
            }
            else if (const int state = engine.recState.load(); state != 0)
            {
                if (samplerBusy (state))
                    engine.recStop.exchange (true);
            }
            else
            {
                // exchange returns the old value: true means recording was on and has just been
                // switched off, hence the order of the two messages.
                const bool was = engine.recording.exchange (! engine.recording.load());
                ctx.toast (was ? "Record off"
                               : "Record on: pads, MIDI notes and knob moves go into the pattern while it plays");
            }
            break;
        case play:
            // The old value decides again: stopVoices is raised only when playing was on, so
            // starting leaves the voices alone.
            if (engine.playing.exchange (! engine.playing.load()))
                engine.stopVoices.exchange (true);
            break;
        default: break;
    }
}

//==============================================================================
juce::PopupMenu FuncButtons::clearMenu() const
{
    const juce::String track (ctx.selectedTrack() + 1);
    juce::PopupMenu menu;
    // The item appears only while the picked step belongs to the track shown. Numbers in the texts
    // count from 1.
    if (ctx.pickApplies (ctx.selectedTrack()))
        menu.addItem (stepLocksItem, "Clear the locks on step " + juce::String (ctx.pickedStep + 1));
    menu.addItem (trackLocksItem, "Clear all locks on track " + track);
    menu.addItem (trackItem, "Clear track " + track);
    menu.addItem (patternItem, "Clear the whole pattern");
    return menu;
}

void FuncButtons::clearChosen (int result)
{
    switch (result)
    {
        case stepLocksItem:
        {
            const int p = ctx.currentPattern(), t = ctx.selectedTrack(), step = ctx.pickedStep;
            // The pick may have changed since the menu was built, so it is tested again, and
            // before step is used as an index.
            if (! ctx.pickApplies (t))
                break;
            {
                const juce::SpinLock::ScopedLockType hold (ctx.engine->lock);
                // Setting the count to 0 is enough, as lock searches stop at it; the old entries
                // stay in the array unread.
                ctx.proc->project->patterns[p].tracks[t].steps[step].lockCount = 0;
            }
            // The same change is made to the editor's copy, which spares a full reload.
            ctx.seq.steps[step].lockCount = 0;
            break;
        }
        case trackLocksItem:
            ctx.editTrack ([] (trv::TrackSeq& seq)
                           {
                               for (auto& s : seq.steps)
                                   s.lockCount = 0;
                           });
            break;
        case trackItem:
            // Each step becomes a default one, locks included; the track's data outside steps is
            // kept.
            ctx.editTrack ([] (trv::TrackSeq& seq)
                           { std::fill (std::begin (seq.steps), std::end (seq.steps), trv::Step {}); });
            break;
        case patternItem:
            clearPattern (ctx, ctx.currentPattern());
            // Unlike editTrack, this path is followed by its own reload so that seq shows the
            // cleared pattern.
            ctx.reloadSeq();
            break;
        default: break;
    }
}

std::function<void (int)> FuncButtons::clearCallback()
{
    return whileAlive (*this, [] (FuncButtons& b, int result) { b.clearChosen (result); });
}

juce::PopupMenu FuncButtons::samplingMenu() const
{
    // Read once, so the start items and the stop item can't be enabled together.
    const bool idle = ctx.engine->recState.load() == 0;
    juce::PopupMenu menu;
    menu.addSectionHeader ("Sampling (lands on track " + juce::String (ctx.selectedTrack() + 1) + ")");
    menu.addItem (inputItem, "Sample the audio input", idle);
    menu.addItem (resampleItem, "Resample one pattern of the master output", idle);
    menu.addItem (stopItem, "Stop sampling", ! idle);
    return menu;
}

void FuncButtons::samplingChosen (int result)
{
    auto& engine = *ctx.engine;
    // Sampling may have started or ended since the menu was built, so the choice is tested against
    // the present state.
    const int state = engine.recState.load();
    if ((result == inputItem || result == resampleItem) && state == 0)
    {
        // recState is set last: a thread that sees state 1 then also sees the source, the length
        // of 0 and the cleared stop flag. Set earlier, a stop request left over from before could
        // end the new run at once.
        engine.recStop.exchange (false);
        engine.recSource.exchange (result == inputItem ? 0 : 1);
        engine.recLength.exchange (0);
        engine.recState.exchange (1);
    }
    else if (result == stopItem && samplerBusy (state))
    {
        engine.recStop.exchange (true);
    }
}

std::function<void (int)> FuncButtons::samplingCallback()
{
    return whileAlive (*this, [] (FuncButtons& b, int result) { b.samplingChosen (result); });
}
} // namespace trvui
