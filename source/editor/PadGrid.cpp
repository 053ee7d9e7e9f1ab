// The 64 step pads: layout, look, drawing, clicks, drag painting and the pattern and kit menus.
#include "editor/PadGrid.h"

#include "editor/MenuCallback.h"
#include "editor/Palette.h"
#include "editor/ProjectCopies.h"
#include "plugin/DrumProcessor.h"

#include <algorithm>
#include <memory>

namespace trvui
{
namespace
{
// Indexed by the pad mode, so the order has to match the modes 0 to 3. Adjacent strings join into
// one entry.
const char* const kHelp[] = {
    "STEPS: click to switch a step on or off (drag to paint). Right-click a step to pick it: every knob you "
    "then turn is locked to that step. Right-click it again to let go.",
    "PATTERNS: click to switch pattern (it changes at the end of the current one while playing). Right-click "
    "for copy, paste, clear and chain.",
    "KITS: click to load a kit; it switches without stopping. Right-click to make a kit the Y side of the "
    "morph fader, or to copy and paste.",
    "SONGS: click to pick a song and turn song mode on. Build songs on the SONG page.",
};

// Ids start at 1 because JUCE reports 0 when a menu is dismissed without a choice.
enum MenuItem { copyItem = 1, pasteItem, clearItem, chainAddItem, chainClearItem };
enum KitItem { useAsYItem = 1, kitCopyItem, kitPasteItem };

int padMode (const Ctx& ctx) { return juce::jlimit (0, 3, ctx.padMode); }
int bit (bool b, int shift) { return b ? 1 << shift : 0; }

// A step that is on or carries locks, in any track, whatever the track's length.
bool holdsSteps (const trv::Pattern& pattern)
{
    for (const auto& track : pattern.tracks)
        for (const auto& step : track.steps)
            if (step.on != 0 || step.lockCount != 0)
                return true;
    return false;
}

// level sets how strongly the LED strip shows, while lit brightens the pad's face and label; a pad
// can have a glowing strip without being lit.
void setLed (PadLook& look, juce::Colour colour, float level, bool lit = false)
{
    look.led = colour;
    look.level = level;
    look.lit = lit;
}
} // namespace

PadGrid::PadGrid (Ctx& context) : ctx (context)
{
    // No pad state packs to -1, so the first refresh() repaints all 64 pads.
    std::fill (std::begin (shown), std::end (shown), -1);
    getProperties().set ("help", kHelp[0]);
}

PadGrid::~PadGrid() = default;

//==============================================================================
void PadGrid::refresh()
{
    // The tick counts calls of refresh(), not time. Its fifths drive the blink: on for ticks 1 to
    // 4, off for 5 to 9, on again for 10 to 14.
    ++tick;
    blink = (tick / 5) % 2 == 0;
    const auto& engine = *ctx.engine;
    // While stopped this is -1, which matches no pad, so the play marker disappears.
    playStep = engine.running.load() ? engine.curStep[ctx.selectedTrack()].load() : -1;

    const int mode = padMode (ctx);
    // Only these two modes show stored content. Reading it walks the project under the audio lock,
    // so it happens on every sixth call, and at once when the mode changes so that the new mode
    // doesn't start with the old one's flags. lastMode must therefore be updated after this test.
    if ((mode == PadMode::Patterns || mode == PadMode::Songs) && (tick % 6 == 0 || mode != lastMode))
        scanProject();
    lastMode = mode;

    for (int i = 0; i < 64; ++i)
    {
        const auto word = stateOf (i);
        if (word != shown[i])
        {
            shown[i] = word;
            // The margin takes in the gap around the pad, where its shadow falls two pixels lower
            // than the face.
            repaint (padBounds (i).expanded (3.0f).getSmallestIntegerContainer());
        }
    }
}

// The lock is taken once for the songs and once per pattern, so that no hold is longer than one
// pattern's read: the audio thread spins on it.
void PadGrid::scanProject()
{
    // hasContent means "song has entries" or "pattern holds steps" depending on the mode, and
    // inChain is used for patterns alone, so both are filled for the current mode only.
    const auto& project = *ctx.proc->project;
    auto& lock = ctx.engine->lock;
    std::fill (std::begin (inChain), std::end (inChain), false);
    if (padMode (ctx) == PadMode::Songs)
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        for (int i = 0; i < 64; ++i)
            hasContent[i] = i < trv::kNumSongs && project.songs[i].count > 0;
        return;
    }
    for (int i = 0; i < 64; ++i)
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        hasContent[i] = holdsSteps (project.patterns[i]);
    }
    // The chain is copied under the lock and read after it is released, which keeps the hold
    // short.
    trv::Chain chain;
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        chain = project.chain;
    }
    // The count is bounded by the array's size and the mask keeps the index within the 64 pads,
    // whatever the stored bytes hold.
    for (int k = 0; k < chain.count && k < trv::kChainSlots; ++k)
        inChain[chain.patterns[k] & 63] = true;
}

// Everything pad i shows, packed without loss, so that a change of any of it repaints the pad.
int32_t PadGrid::stateOf (int i) const
{
    // Whatever lookOf() starts to read has to get a bit here too; otherwise refresh() sees no
    // change and the pad keeps its old picture. The mode fills the lowest two bits, so changing
    // mode alters the word even if nothing else does.
    const auto& engine = *ctx.engine;
    const int mode = padMode (ctx);
    int32_t word = mode;
    if (mode == PadMode::Steps)
    {
        const auto& s = ctx.seq.steps[i];
        // Velocity starts at bit 8 and repeats at bit 16. A plain step that is on, within the
        // length, with velocity 100, one repeat and chance 100 adds 4 + 8 + 25600 + 65536 to the
        // mode.
        return word | bit (s.on != 0, 2) | bit (i < ctx.seq.length, 3) | bit (s.lockCount > 0, 4)
               | bit (s.cond != 0 || s.chance < 100, 5) | bit (i == ctx.pickedStep, 6) | bit (i == playStep, 7)
               | (s.vel << 8) | (s.repeats << 16) | bit (s.micro > 0, 24) | bit (s.micro < 0, 25);
    }
    if (mode == PadMode::Patterns)
    {
        const bool queued = engine.queuedPattern.load() == i;
        // The blink phase enters the word only for the queued pad, so the blinking repaints that
        // pad and no others.
        return word | bit (ctx.currentPattern() == i, 2) | bit (queued, 3) | bit (queued && blink, 4)
               | bit (hasContent[i], 5) | bit (inChain[i], 6);
    }
    if (mode == PadMode::Kits)
        return word | bit (ctx.proc->curKit == i, 2) | bit (engine.kitY.load() == i, 3);
    return word | bit (i < trv::kNumSongs, 2) | bit (engine.curSong.load() == i, 3) | bit (hasContent[i], 4)
           | bit (engine.songMode.load(), 5);
}

PadLook PadGrid::lookOf (int i) const
{
    const auto& engine = *ctx.engine;
    PadLook look;
    switch (padMode (ctx))
    {
        case PadMode::Steps:
        {
            const auto& s = ctx.seq.steps[i];
            const bool inside = i < ctx.seq.length;
            // Numbers mark the start of each group of four within the track's length: 1, 5, 9 and
            // so on.
            if (i % 4 == 0 && inside)
                look.corner = juce::String (i + 1);
            if (s.on != 0)
            {
                if (s.repeats >= 2)
                    look.label = "x" + juce::String (s.repeats);
                // Velocity maps to 0.45 up to 1.0, so a soft step still shows: 127 gives 1.0 and 0
                // gives 0.45. Past the track's length it is cut to 0.3 of that, below the 0.5
                // above which drawPad() adds a halo.
                const float level = ((float) s.vel * 0.55f / 127.0f + 0.45f) * (inside ? 1.0f : 0.3f);
                setLed (look, s.cond != 0 || s.chance < 100 ? Col::amber : Col::orange, level, inside);
                if (s.micro != 0)
                    look.micro = s.micro > 0 ? ">" : "<";
            }
            else if (s.lockCount > 0)
            {
                // A step that is off but carries locks gets a half-transparent amber strip. Its
                // level is exactly 0.5, and drawPad() adds a halo only above that.
                setLed (look, Col::amber.withAlpha ((juce::uint8) 115), 0.5f);
            }
            look.dim = ! inside;
            look.playing = i == playStep;
            look.picked = i == ctx.pickedStep;
            look.dot = s.lockCount > 0;
            break;
        }
        case PadMode::Patterns:
            look.label = juce::String (i + 1);
            // The order sets the priority: the current pattern, then the queued one, then one with
            // content. A current pattern that is also queued therefore doesn't blink.
            if (ctx.currentPattern() == i)
                setLed (look, Col::orange, 1.0f, true);
            else if (engine.queuedPattern.load() == i)
                setLed (look, Col::amber, blink ? 1.0f : 0.25f, blink);
            else if (hasContent[i])
                setLed (look, Col::orange, 0.35f);
            look.corner = inChain[i] ? "CHAIN" : hasContent[i] ? "" : "EMPTY";
            look.dot = inChain[i];
            break;
        case PadMode::Kits:
            look.label = juce::String (i + 1);
            // A kit that is both the current one and the morph target shows as X, since this test
            // comes first.
            if (ctx.proc->curKit == i)
            {
                look.corner = "X";
                setLed (look, Col::orange, 1.0f, true);
            }
            else if (engine.kitY.load() == i)
            {
                look.corner = "Y";
                setLed (look, Col::amber, 1.0f, true);
            }
            else
                setLed (look, Col::orange, 0.18f);
            break;
        default:
            // Pads beyond the last song are drawn dim and without a number; pressSong() ignores
            // them too.
            if (i >= trv::kNumSongs)
            {
                look.dim = true;
                break;
            }
            look.label = juce::String (i + 1);
            if (engine.curSong.load() == i)
            {
                const bool songMode = engine.songMode.load();
                look.corner = hasContent[i] ? "" : "EMPTY";
                // The chosen song stays marked when song mode is off, only weaker and unlit.
                setLed (look, Col::orange, songMode ? 1.0f : 0.6f, songMode);
            }
            else if (hasContent[i])
                setLed (look, Col::orange, 0.35f);
            else
                look.corner = "EMPTY";
            break;
    }
    return look;
}

//==============================================================================
juce::Rectangle<float> PadGrid::padBounds (int i) const
{
    // The area is split into 16 by 4 cells, each inset by three pixels on every side. At 800 by
    // 200 the cells are 50 square, so pad 17 (column 1, row 1) starts at (53, 53) and is 44
    // square. The sizes stop at 0 when the component is tiny.
    const float cw = (float) getWidth() / 16.0f, ch = (float) getHeight() / 4.0f;
    return { (float) (i % 16) * cw + 3.0f, (float) (i / 16) * ch + 3.0f, std::max (0.0f, cw - 6.0f),
             std::max (0.0f, ch - 6.0f) };
}

void PadGrid::paint (juce::Graphics& g)
{
    // refresh() usually invalidates a few pads, so those outside the clip region are skipped
    // before their look is worked out.
    for (int i = 0; i < 64; ++i)
        if (g.clipRegionIntersects (padBounds (i).expanded (3.0f).getSmallestIntegerContainer()))
            drawPad (g, i, lookOf (i));
}

void PadGrid::drawPad (juce::Graphics& g, int i, const PadLook& look) const
{
    const auto r = padBounds (i);
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setColour (juce::Colour (0x50000000));
    g.fillRoundedRectangle (x, y + 2.0f, w, h, 5.0f);

    // Dim wins over playing and playing over lit, so a step beyond the length keeps its dark face
    // even if it is lit or playing.
    const auto [top, bottom] = look.dim       ? std::pair (0xff1f2022u, 0xff131415u)
                               : look.playing ? std::pair (0xff9a9da2u, 0xff5a5d62u)
                               : look.lit     ? std::pair (0xff3d4045u, 0xff17181au)
                                              : std::pair (0xff303236u, 0xff17181au);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (top), y, juce::Colour (bottom), y + h));
    g.fillRoundedRectangle (x, y, w, h, 5.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (look.dim ? 0x0a : 0x1e)));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 5.0f, 1.0f);

    const float lw = 0.56f * w, lx = x + w / 2.0f - lw / 2.0f, ly = y + 6.5f;
    g.setColour (juce::Colour (look.dim ? 0xff0c0c0du : 0xff0a0a0bu));
    g.fillRoundedRectangle (lx - 1.0f, ly - 1.0f, std::max (0.0f, lw + 2.0f), 7.0f, 2.5f);

    if (look.level > 0.0f)
    {
        // The halo has at most 22 percent opacity and lies under the strip, so it has to be filled
        // first. At level 1 its alpha is 56.
        if (look.level > 0.5f)
        {
            g.setColour (look.led.withAlpha ((juce::uint8) juce::roundToInt (
                255.0f * juce::jlimit (0.0f, 1.0f, look.level * 0.22f))));
            g.fillRoundedRectangle (lx - 5.0f, ly - 4.0f, std::max (0.0f, lw + 10.0f), 13.0f, 5.0f);
        }
        // The strip multiplies the LED colour's own alpha by the level, with a floor of 0.15 so
        // that a weak level stays visible. The amber of a lock-only step has alpha 115, which at
        // level 0.5 comes to about 58.
        const float alpha = (float) look.led.getAlpha() * juce::jlimit (0.15f, 1.0f, look.level);
        g.setColour (look.led.withAlpha ((juce::uint8) std::min (255, juce::roundToInt (alpha))));
        g.fillRoundedRectangle (lx, ly, lw, 5.0f, 2.0f);
    }

    const bool steps = padMode (ctx) == PadMode::Steps;
    const juce::Rectangle<float> inner (x + 5.0f, y + 3.0f, std::max (0.0f, w - 10.0f), std::max (0.0f, h - 6.0f));
    if (look.label.isNotEmpty())
    {
        g.setColour (look.lit || look.playing ? Col::text : Col::textDim);
        g.setFont (fnt (steps ? 10.5f : 15.0f, true));
        g.drawText (look.label, juce::Rectangle<float> (x, y + 10.0f, w, std::max (0.0f, h - 10.0f)),
                    juce::Justification::centred, false);
    }
    if (look.corner.isNotEmpty())
    {
        g.setColour (juce::Colour (look.playing ? 0xb2000000u : 0xff6f747bu));
        g.setFont (fnt (8.5f, true));
        g.drawText (look.corner, inner, juce::Justification::bottomLeft, false);
    }
    if (look.dot)
    {
        g.setColour (Col::amber);
        g.fillEllipse (x + w - 10.5f, y + h - 10.5f, 5.0f, 5.0f);
    }
    if (steps && look.micro.isNotEmpty())
    {
        g.setColour (Col::textDim);
        g.setFont (fnt (8.5f, true));
        // The box ends nine pixels early to leave room for the lock dot: the arrow stops 14 pixels
        // from the pad's right edge and the dot begins at 10.5.
        g.drawText (look.micro, inner.withWidth (std::max (0.0f, inner.getWidth() - 9.0f)),
                    juce::Justification::bottomRight, false);
    }
    if (look.picked)
    {
        g.setColour (Col::amber);
        g.drawRoundedRectangle (x + 1.0f, y + 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f), 5.0f,
                                2.0f);
    }
}

//==============================================================================
int PadGrid::padAt (juce::Point<int> pos) const
{
    // Positions are tested against whole cells, so a click in the gap between two pads still hits
    // one. Outside the component the result is -1, which a drag leaving the grid relies on.
    if (! getLocalBounds().contains (pos))
        return -1;
    const int column = std::min (15, pos.x * 16 / std::max (1, getWidth()));
    const int row = juce::jlimit (0, 3, pos.y * 4 / std::max (1, getHeight()));
    return column + 16 * row;
}

void PadGrid::mouseMove (const juce::MouseEvent&) { getProperties().set ("help", kHelp[padMode (ctx)]); }

void PadGrid::mouseDown (const juce::MouseEvent& e)
{
    // Only pressStep() sets this again, so a drag that began with a pick, a menu or a press
    // outside the pads paints nothing.
    painting = false;
    lastPaintAt = e.getPosition();
    const int pad = padAt (lastPaintAt);
    if (pad < 0)
        return;
    const auto& mods = e.mods;
    // Right-click and ctrl-click open the menu of a pattern or kit pad. On a step they pick it, as
    // do alt, shift and the ALT button, which have no effect in the other modes.
    const bool menu = mods.isRightButtonDown() || mods.isCtrlDown();
    const bool pick = menu || mods.isAltDown() || mods.isShiftDown() || ctx.alt;
    switch (padMode (ctx))
    {
        case PadMode::Steps:
            pressStep (pad, pick);
            break;
        case PadMode::Patterns:
            if (menu)
                showMenu (*this, patternMenu (pad), patternCallback (pad), true);
            else
                pressPattern (pad);
            break;
        case PadMode::Kits:
            if (menu)
                showMenu (*this, kitMenu (pad), kitCallback (pad), true);
            else
                pressKit (pad);
            break;
        default:
            pressSong (pad);
            break;
    }
}

void PadGrid::mouseDrag (const juce::MouseEvent& e)
{
    // The mode is tested again because it can change while the mouse button is held down.
    if (! painting || padMode (ctx) != PadMode::Steps)
        return;
    // A fast drag passes several pads between two events: every pad on the way is painted.
    const auto from = lastPaintAt, to = e.getPosition();
    lastPaintAt = to;
    // The path is sampled at most four pixels apart: a jump of 40 pixels gives 10 stops. The
    // minimum of one keeps the division below valid when the pointer hasn't moved.
    const int stops = std::max (1, (int) std::ceil (from.getDistanceFrom (to) / 4.0f));
    for (int i = 1; i <= stops; ++i)
    {
        // The offset is multiplied by i before the integer division; dividing first would round
        // short moves down to nothing. Stop 0 is left out, as the previous event has already
        // covered it.
        const int pad = padAt (from + (to - from) * i / stops);
        // Pads that already have the painted state are skipped, so staying on one pad neither
        // takes the lock again nor repeats the toast.
        if (pad >= 0 && (ctx.seq.steps[pad].on != 0) != paintValue)
            setStep (pad, paintValue);
    }
}

void PadGrid::pressStep (int pad, bool pick)
{
    if (pick)
    {
        // Picking the picked step again lets go of it; -1 stands for none.
        ctx.pickedStep = ctx.pickedStep == pad ? -1 : pad;
        if (onChange)
            onChange();
        return;
    }
    // The first pad decides for the whole drag: if it was off, the steps passed over are switched
    // on, otherwise off. Toggling each pad would undo a step when the pointer comes back over it.
    paintValue = ctx.seq.steps[pad].on == 0;
    painting = true;
    setStep (pad, paintValue);
}

void PadGrid::pressPattern (int pad)
{
    auto& engine = *ctx.engine;
    // While the engine runs, the pattern is only queued and the engine makes the change. Stopped,
    // it is switched here, and the queue is emptied so that an earlier request can't take effect
    // later.
    if (engine.running.load())
    {
        engine.queuedPattern.store (pad);
    }
    else
    {
        engine.curPattern.store (pad);
        engine.queuedPattern.store (-1);
    }
    // The picked step belonged to the pattern being left, so the pick is dropped.
    ctx.pickedStep = -1;
    ctx.toast ("Pattern " + juce::String (pad + 1));
}

void PadGrid::pressKit (int pad)
{
    ctx.proc->selectKit (pad);
    ctx.toast ("Kit " + juce::String (pad + 1) + "  " + trv::kitName (ctx.proc->project->kits[pad]));
    if (onChange)
        onChange();
}

void PadGrid::pressSong (int pad)
{
    if (pad >= trv::kNumSongs)
        return;
    ctx.engine->curSong.store (pad);
    ctx.engine->songMode.store (true);
    // The emptiness comes from the last scan, not from a fresh read of the project.
    ctx.toast ("Song " + juce::String (pad + 1) + (hasContent[pad] ? "" : " is empty - add patterns on the SONG page"));
    if (onChange)
        onChange();
}

void PadGrid::setStep (int step, bool on)
{
    const int p = ctx.currentPattern(), t = ctx.selectedTrack();
    // The same edit goes to the project and to ctx.seq, the copy the pads are drawn from, so the
    // pad changes without waiting for a reload. The lock is needed for the project alone.
    const auto edit = [on] (trv::Step& s)
    {
        s.on = on ? 1 : 0;
        // A step with velocity 0 gets 100 when switched on. Switching off leaves the velocity
        // alone, so a step comes back as loud as it was.
        if (on && s.vel == 0)
            s.vel = 100;
    };
    {
        const juce::SpinLock::ScopedLockType hold (ctx.engine->lock);
        edit (ctx.proc->project->patterns[p].tracks[t].steps[step]);
    }
    edit (ctx.seq.steps[step]);
    const int length = ctx.seq.length;
    // The step is still stored, since steps past the length are kept, and the toast explains why
    // it stays unheard.
    if (on && step >= length)
        ctx.toast ("Step " + juce::String (step + 1) + " is past this track's length (" + juce::String (length)
                   + "). Raise LENGTH on the SEQUENCER page to hear it.");
}

//==============================================================================
juce::PopupMenu PadGrid::patternMenu (int p) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Pattern " + juce::String (p + 1));
    menu.addItem (copyItem, "Copy");
    menu.addItem (pasteItem, "Paste", ctx.proc->patternClipboard != nullptr);
    menu.addItem (clearItem, "Clear");
    menu.addSeparator();
    menu.addItem (chainAddItem, "Add to the chain");
    menu.addItem (chainClearItem, "Clear the chain");
    return menu;
}

void PadGrid::patternChosen (int p, int result)
{
    switch (result)
    {
        case copyItem: copyOut (ctx.engine->lock, ctx.proc->project->patterns[p], ctx.proc->patternClipboard); break;
        case pasteItem:
            // Tested again because choosing a result doesn't depend on the item having been
            // enabled.
            if (const auto* clip = ctx.proc->patternClipboard.get())
                copyIn (ctx.engine->lock, *clip, ctx.proc->project->patterns[p]);
            break;
        case clearItem: clearPattern (ctx, p); break;
        case chainAddItem: addToChain (p); break;
        case chainClearItem:
        {
            const juce::SpinLock::ScopedLockType hold (ctx.engine->lock);
            // Resetting the count is enough: the chain's readers here stop at it, so old entries
            // in the slots don't matter.
            ctx.proc->project->chain.count = 0;
            break;
        }
        default: break;
    }
    // The result may have changed the pattern on display, so the copy in ctx.seq is read again.
    // This also happens after a dismissed menu.
    ctx.reloadSeq();
}

std::function<void (int)> PadGrid::patternCallback (int p)
{
    // The pattern number is fixed when the menu opens, so the result goes to the pad that was
    // clicked wherever the pointer is by then.
    return whileAlive (*this, [p] (PadGrid& pads, int result) { pads.patternChosen (p, result); });
}

void PadGrid::addToChain (int p)
{
    // The new list is built on a copy, so the lock is held only for the first read and the final
    // write.
    trv::Chain chain;
    {
        const juce::SpinLock::ScopedLockType hold (ctx.engine->lock);
        chain = ctx.proc->project->chain;
    }
    int list[trv::kChainSlots];
    int size = std::min<int> (chain.count, trv::kChainSlots);
    std::copy (chain.patterns, chain.patterns + size, list);
    // An empty chain first takes the current pattern, so adding pattern 5 while pattern 3 is
    // current gives 3, 5.
    if (size == 0)
        list[size++] = ctx.currentPattern();
    // A full chain stays as it is; the toast then reports the unchanged size.
    if (size < trv::kChainSlots)
        list[size++] = p;
    {
        const juce::SpinLock::ScopedLockType hold (ctx.engine->lock);
        auto& live = ctx.proc->project->chain;
        live.count = (juce::uint8) size;
        for (int k = 0; k < size; ++k)
            live.patterns[k] = (juce::uint8) juce::jlimit (0, 63, list[k]);
    }
    ctx.toast ("Chain: " + juce::String (size) + " patterns");
}

juce::PopupMenu PadGrid::kitMenu (int k) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Kit " + juce::String (k + 1) + "  " + trv::kitName (ctx.proc->project->kits[k]));
    menu.addItem (useAsYItem, "Use as Y (morph target)");
    menu.addSeparator();
    menu.addItem (kitCopyItem, "Copy");
    menu.addItem (kitPasteItem, "Paste", ctx.proc->kitClipboard != nullptr);
    return menu;
}

void PadGrid::kitChosen (int k, int result)
{
    auto& proc = *ctx.proc;
    if (result == useAsYItem)
    {
        ctx.engine->kitY.store (k);
    }
    else if (result == kitCopyItem)
    {
        // The current kit is stored before its slot is read, so the clipboard takes what that call
        // writes and not the older contents.
        if (k == proc.curKit)
            proc.storeCurrentKit();
        copyOut (ctx.engine->lock, proc.project->kits[k], proc.kitClipboard);
    }
    else if (result == kitPasteItem && proc.kitClipboard != nullptr)
    {
        copyIn (ctx.engine->lock, *proc.kitClipboard, proc.project->kits[k]);
        // Writing the slot alone would leave the parameters on the old sound, so pasting over the
        // current kit loads them from the clipboard as well.
        if (k == proc.curKit)
            proc.loadKitToParams (*proc.kitClipboard);
    }
}

std::function<void (int)> PadGrid::kitCallback (int k)
{
    return whileAlive (*this, [k] (PadGrid& pads, int result) { pads.kitChosen (k, result); });
}
} // namespace trvui
