// The faceplate root: construction order, the poll, the callbacks, the metal paint and the teardown.
#include "editor/Root.h"

#include <algorithm>

#include "editor/JuceCompat.h"
#include "plugin/DrumProcessor.h"

namespace trvui
{
namespace
{
// The processor's status callback into one editor's display; a copy kept past that editor reaches no one.
struct StatusToDisplay
{
    // Turns null by itself when the Root is deleted, so a late call on a stored copy does nothing.
    juce::Component::SafePointer<Root> root;

    void operator() (const juce::String& text) const
    {
        if (root != nullptr)
            root->ctx.toast (text);
    }
};
} // namespace

const char* const Root::kDefaultHelp =
    "Hover over anything for help.   Space = play / stop   -   right-click a pad to lock knobs to that step   -   "
    "click a track's display to edit its sound";

// The context is declared before the widgets that keep a reference to it, so it is built first and
// destroyed last. Keep that member order. The look is also declared ahead of the widgets and
// outlives them.
Root::Root (TarvikProcessor& processor)
    : ctx (processor), lcd (ctx), xfader (ctx), pads (ctx), strip (ctx), buttons (ctx),
      overlay (ctx, [this] (int page) { showPage (page); })
{
    setLookAndFeel (&look);
    setSize (kWidth, kHeight);
    // The step encoders read their values from ctx.seq, so the snapshot is loaded before the
    // columns and encoders are built.
    ctx.reloadSeq();

    addAndMakeVisible (lcd);
    lcd.setBounds (300, 10, 1072, 32);

    for (int t = 0; t < trv::kNumTracks; ++t)
    {
        // The array owns the column and deletes it with the root. With eight tracks, the columns
        // start at 28 for track 0 and 1204 for track 7, which ends at 1372 and leaves the same 28
        // margin on the right.
        auto* column = columns.add (new TrackColumn (ctx, t, [this] (int track) { pickTrack (track); }));
        addAndMakeVisible (column);
        column->setBounds (28 + 168 * t, 52, 168, 388);
    }

    // Also places the crossfader, which sits inside the encoder row and gets no bounds here.
    buildEncoders();
    addAndMakeVisible (xfader);

    addAndMakeVisible (pads);
    pads.setBounds (28, 540, 992, 244);
    addAndMakeVisible (strip);
    strip.setBounds (1040, 536, 332, 108);
    addAndMakeVisible (buttons);
    buttons.setBounds (1040, 652, 332, 132);
    // Added without being made visible, and after the columns so that it lies in front of them:
    // its area, y 46 to 440, covers theirs.
    addChildComponent (overlay);
    overlay.setBounds (20, 46, 1360, 394);

    // The track is already the selected one, so this closes the TRACK page if it is open and
    // otherwise switches to it.
    overlay.onHeader = [this] { pickTrack (ctx.selectedTrack()); };
    pads.onChange = [this] { refreshAll(); };
    strip.onChange = [this] { refreshAll(); };
    buttons.onChange = [this] { refreshAll(); };
    // Takes the callback over from an editor opened earlier on the same processor; the newest one
    // gets the messages.
    processor.onStatus = StatusToDisplay { this };

    // Touches every widget and encoder, so it has to come after all of them exist. The timer
    // starts last for the same reason.
    refreshAll();
    startTimer (kTickMs);
}

// A menu still open holds the popup look, so it goes first; the status callback must not outlive us.
Root::~Root()
{
    juce::PopupMenu::dismissAllActiveMenus();
    stopTimer();
    // Another editor of the same processor, opened since, keeps its own callback.
    if (const auto* mine = ctx.proc->onStatus.target<StatusToDisplay>(); mine != nullptr && mine->root == this)
        ctx.proc->onStatus = nullptr;
    // The look is a member and dies right after this body, so the component must let go of it
    // first.
    setLookAndFeel (nullptr);
}

void Root::timerCallback()
{
    refreshAll();
}

// Runs on each timer tick and straight after a widget's change. The order matters: track change
// first, then the snapshot, then the widgets that draw from it, then the help line.
void Root::refreshAll()
{
    // A second editor of the processor that closed took the callback with it: this one takes it back.
    if (ctx.proc->onStatus == nullptr)
        ctx.proc->onStatus = StatusToDisplay { this };
    const int shown = ctx.selectedTrack();
    if (shown != ctx.shownTrack)
    {
        // A negative shownTrack means no track has been shown yet, so the first pass just records
        // it. After that, a change drops the picked step, which belonged to the old track, and
        // advances selSerial.
        if (ctx.shownTrack >= 0)
        {
            ctx.pickedStep = -1;
            ++ctx.selSerial;
        }
        ctx.shownTrack = shown;
    }
    ctx.reloadSeq();

    lcd.refresh();
    for (auto* column : columns)
        column->refresh();
    for (auto* encoder : encoders)
        encoder->refresh();
    xfader.refresh();
    pads.refresh();
    strip.refresh();
    buttons.refresh();
    overlay.refresh();

    // A changed counter drops the pick, which may point into the previous state, and repaints the
    // whole plate instead of leaving it to each widget.
    const int generation = ctx.proc->stateGeneration.load();
    if (generation != lastGeneration)
    {
        lastGeneration = generation;
        ctx.pickedStep = -1;
        repaint();
    }

    // Polled rather than driven by mouse events, so the widgets need no code for it beyond their
    // "help" property.
    const auto help = helpFor (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse());
    if (help != helpText)
    {
        helpText = help;
        // Repaints just the strip around the help text, y 790 to 814, since redrawing the plate
        // with its streaks on every hover would be wasteful.
        repaint (0, 790, kWidth, 24);
    }
}

juce::String Root::helpFor (juce::Component* under) const
{
    if (under == nullptr || ! isParentOf (under))
        return kDefaultHelp;
    // Walks from the component up to, but not including, this root. The nearest property wins, and
    // an empty one ends the walk with the default text instead of searching further up.
    for (auto* c = under; c != nullptr && c != this; c = c->getParentComponent())
        if (const auto* help = c->getProperties().getVarPointer ("help"))
        {
            const auto text = help->toString();
            return text.isEmpty() ? juce::String (kDefaultHelp) : text;
        }
    return kDefaultHelp;
}

void Root::showPage (int page)
{
    // Negative values pass through and count as closed; with seven pages, 7 becomes -1. lastPage
    // changes only when a page opens, so the PAGE encoder can reopen it after a close.
    ctx.page = page < kNumPages ? page : -1;
    if (ctx.page >= 0)
        lastPage = ctx.page;
    refreshAll();
}

void Root::pickTrack (int track)
{
    // Must be read before selectTrack, after which the two would match. Clicking the selected
    // track with page 0 open closes it. Clicking another track keeps page 0 open and shows that
    // track, and from any other page either click leads to page 0.
    const bool same = track == ctx.selectedTrack();
    if (! same)
        ctx.selectTrack (track);
    if (same && ctx.page == 0)
    {
        ctx.page = -1;
    }
    else
    {
        ctx.page = 0;
        lastPage = 0;
    }
    refreshAll();
}

// FX1 and FX2 both pass 2, so either one closes the page the other opened.
void Root::togglePage (int page)
{
    if (ctx.page == page)
    {
        ctx.page = -1;
    }
    else
    {
        ctx.page = page;
        lastPage = page;
    }
    refreshAll();
}

void Root::paint (juce::Graphics& g)
{
    // The plate fills the whole area, so it is painted first and everything else goes on top.
    paintMetal (g);
    paintLogo (g);
    paintDividers (g);

    // The dark well the pads sit in.
    const juce::Colour wellTop (0xff101112), wellBottom (0xff232528);
    g.setGradientFill (juce::ColourGradient::vertical (wellTop, 532.0f, wellBottom, 792.0f));
    // Leaves 8 units around the pad grid on each side: the grid spans x 28 to 1020 and y 540 to
    // 784, the well 20 to 1028 and 532 to 792.
    g.fillRoundedRectangle (20.0f, 532.0f, 1008.0f, 260.0f, 9.0f);
    g.setColour (juce::Colour (0x70ffffff));
    g.drawRoundedRectangle (19.4f, 531.4f, 1009.2f, 261.2f, 9.5f, 1.0f);

    g.setColour (Col::engrave);
    g.setFont (fnt (11.5f, false));
    g.drawText (helpText, juce::Rectangle<float> (34.0f, 793.0f, 1332.0f, 18.0f), juce::Justification::centredLeft,
                true);
}

// The metal plate: gradient, brushed streaks from a fixed seed (so every repaint draws the same plate),
// bevelled edges and four screws.
void Root::paintMetal (juce::Graphics& g) const
{
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient::vertical (Col::silverHi, 0.0f, Col::silverLo, float (kHeight)));
    g.fillRoundedRectangle (bounds, 14.0f);

    juce::Random random (4242);
    // Each draw advances the generator, so adding, removing or reordering one changes all the
    // streaks after it.
    for (int i = 0; i < 150; ++i)
    {
        const float y = random.nextFloat() * 820.0f;
        const float x = random.nextFloat() * 1400.0f;
        // Lengths run from 120 to 620, so a streak starting far right runs past the edge and is
        // clipped.
        const float length = random.nextFloat() * 500.0f + 120.0f;
        const auto colour = random.nextBool() ? juce::Colours::white : juce::Colours::black;
        const float alpha = random.nextFloat() * 0.03f + 0.025f;
        g.setColour (colour.withAlpha (alpha));
        // y is cut to a whole number so that a line fills one row instead of blurring over two.
        g.fillRect (juce::Rectangle<float> (x, float (int (y)), length, 1.0f));
    }

    g.setColour (juce::Colour (0x66ffffff));
    g.drawRoundedRectangle (1.5f, 1.5f, bounds.getWidth() - 3.0f, bounds.getHeight() - 3.0f, 13.0f, 1.5f);
    g.setColour (juce::Colour (0x55000000));
    g.drawRoundedRectangle (0.5f, 0.5f, bounds.getWidth() - 1.0f, bounds.getHeight() - 1.0f, 14.0f, 1.0f);

    // Top left corners of screws 11 across. All sit 8.5 from the edges: 1380.5 + 11 = 1391.5 of
    // 1400, and 800.5 + 11 = 811.5 of 820.
    for (const auto corner : { juce::Point<float> (8.5f, 8.5f), juce::Point<float> (1380.5f, 8.5f),
                               juce::Point<float> (8.5f, 800.5f), juce::Point<float> (1380.5f, 800.5f) })
    {
        const float x = corner.x, y = corner.y;
        const juce::Colour lit (0xfff2f3f4), shade (0xff7d8186);
        g.setGradientFill (juce::ColourGradient (lit, x, y, shade, x + 11.0f, y + 11.0f, false));
        g.fillEllipse (x, y, 11.0f, 11.0f);
        g.setColour (juce::Colour (0x80000000));
        g.drawEllipse (x, y, 11.0f, 11.0f, 0.8f);
        g.drawLine (x + 2.5f, y + 2.5f, x + 8.5f, y + 8.5f, 1.2f);
    }
}

void Root::paintLogo (juce::Graphics& g) const
{
    g.setColour (Col::orange);
    g.fillRoundedRectangle (30.0f, 14.0f, 7.0f, 24.0f, 2.0f);

    const auto font = fnt (23.0f, true);
    g.setFont (font);
    const juce::String first ("KOR"), second ("VANE");
    const float firstWidth = compat::stringWidth (font, first);
    g.setColour (Col::engrave);
    // The second word starts after the measured width of the first plus about 6 units (0.26 * 23),
    // so the gap follows the font. The 4 spare units in each box keep rounding from cutting the
    // last letter.
    const float secondX = 46.0f + firstWidth + 0.26f * font.getHeight();
    g.drawText (first, juce::Rectangle<float> (46.0f, 9.0f, firstWidth + 4.0f, 24.0f),
                juce::Justification::centredLeft, false);
    g.setColour (Col::orangeLo);
    g.drawText (second, juce::Rectangle<float> (secondX, 9.0f, compat::stringWidth (font, second) + 4.0f, 24.0f),
                juce::Justification::centredLeft, false);

    g.setColour (Col::engraveDim);
    g.setFont (fnt (8.6f, true));
    g.drawText ("8-TRACK HYBRID DRUM MACHINE  /  OMBRELYN", juce::Rectangle<float> (46.0f, 31.0f, 250.0f, 11.0f),
                juce::Justification::centredLeft, false);
}

// Engraved lines: dark with a light line right of or under it.
void Root::paintDividers (juce::Graphics& g) const
{
    const auto vertical = [&g] (float x, float y, float height)
    {
        g.setColour (juce::Colour (0x30000000));
        g.fillRect (x, y, 1.0f, height);
        g.setColour (juce::Colour (0x50ffffff));
        g.fillRect (x + 1.0f, y, 1.0f, height);
    };
    // Starts at 1 because the lines go between columns: the first is at x 196, and none is drawn
    // left of track 0.
    for (int t = 1; t < trv::kNumTracks; ++t)
        vertical (float (28 + 168 * t), 58.0f, 372.0f);
    g.setColour (juce::Colour (0x30000000));
    g.fillRect (28.0f, 440.0f, 1344.0f, 1.0f);
    g.setColour (juce::Colour (0x50ffffff));
    g.fillRect (28.0f, 441.0f, 1344.0f, 1.0f);
    // buildEncoders sets sepX, so the line moves with the encoder row.
    vertical (float (sepX), 452.0f, 72.0f);
}
} // namespace trvui
