// The knob's gestures, menu, refresh and its three looks.
#include "editor/Knob.h"

#include "editor/ControllerLearning.h"
#include "editor/Palette.h"

#include <cmath>

namespace trvui
{
namespace
{
// In radians, measured clockwise from straight up, which is how onCircle and JUCE's path arcs both
// count angles.
constexpr float kTravel = 2.3561945f; // the dial turns from -135 to +135 degrees
constexpr float kDisabledAlpha = 89.0f / 255.0f;

float sign (float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// Angle 0 is the top of the circle and positive angles run clockwise, hence sine for x and a
// subtracted cosine for y, which grows downwards on screen. A quarter turn (pi/2) gives { cx +
// radius, cy }, the rightmost point.
juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

// The two ends may come in either order: a bipolar knob left of centre passes 0 and then a
// negative angle. They are sorted so that the arc runs clockwise from the smaller angle and never
// the long way round.
void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, std::min (from, to), std::max (from, to), true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void fillCircle (juce::Graphics& g, float cx, float cy, float radius)
{
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
}

// The bar is built upright around the origin, with a negative top lying above the centre. It has
// to be rotated before it is moved to (cx, cy); the other order would swing it around the
// component's corner instead of the dial's centre.
void fillPointer (juce::Graphics& g, float cx, float cy, float halfWidth, float top, float length, float angle)
{
    juce::Path p;
    p.addRoundedRectangle (-halfWidth, top, 2.0f * halfWidth, length, halfWidth);
    g.fillPath (p, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

void drawCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box)
{
    g.drawText (text, box, juce::Justification::centred, false);
}

// What a link to the binding's linkId reaches, as the menu names it.
juce::String linkScope (const Bind& b)
{
    // With a second id present, that one is offered as the link that follows the selected track,
    // so linkId is named as the link to this one track.
    if (b.linkId2 != 0)
        return "this track only";
    return b.linkId < trv::MidiMap::kTrackParam ? "this knob (it follows the selected track)" : "this knob";
}
} // namespace

// The help text is read from the member, because the parameter b has already been moved from by
// the time the body runs.
Knob::Knob (Ctx& c, Bind b, Style s) : ctx (c), bind (std::move (b)), style (s)
{
    getProperties().set ("help", bind.help);
}

float Knob::clampRound (float v) const
{
    v = juce::jlimit (bind.min, bind.max, v);
    // The second clamp matters when a bound is not whole: with max 3.6 the value 3.6 rounds to 4
    // and is brought back to 3.6, so the range wins over whole steps.
    return bind.integer ? juce::jlimit (bind.min, bind.max, roundAway (v)) : v;
}

// Drag, wheel and reset all write through here, so the binding's setter gets only values within
// min and max. It neither posts a message nor repaints; callers follow it with announce() and
// refresh(). A binding without a setter ignores the write.
void Knob::setValue (float v)
{
    if (bind.set)
        bind.set (clampRound (v));
}

void Knob::resetToDefault()
{
    setValue (bind.def);
    announce();
    refresh();
}

// Reads the value back through the getter, so after a write the message shows what the binding now
// reports and not what was asked for. A title, computed at call time, takes the place of the fixed
// name; without a text formatter the number is shown with two decimals.
void Knob::announce()
{
    if (! bind.get)
        return;
    auto label = bind.title ? bind.title() : bind.name;
    if (bind.isLocked && bind.isLocked())
        label += "  (LOCK)";
    const float v = bind.get();
    ctx.showValue (label, bind.text ? bind.text (v) : juce::String (v, 2));
}

// Polls the binding and keeps a copy of what is drawn from it in the shown fields. paint() uses
// those copies and calls no getter, so a change made elsewhere appears only after the next
// refresh().
void Knob::refresh()
{
    const float pos = bind.get ? toPos (bind, bind.get()) : 0.0f;
    const bool locked = bind.isLocked && bind.isLocked();
    const bool enabled = ! bind.enabled || bind.enabled();
    const auto caption = bind.label ? bind.label() : juce::String();
    const auto centre = centreText ? centreText() : juce::String();
    // Gathered for the OnPage look alone, as the other two looks don't draw the value; a changing
    // text there would cause needless repaints.
    const auto value = style == OnPage && showValueText && bind.text && bind.get ? bind.text (bind.get())
                                                                               : juce::String();
    // The tolerance keeps rounding noise in the position from causing repaints. shownPos starts at
    // -1, so the first refresh gets through for a position between 0 and 1.
    if (std::abs (pos - shownPos) <= 1.0e-5f && locked == shownLocked && enabled == shownEnabled
        && caption == shownCaption && centre == shownCentre && value == shownValue)
        return;
    shownPos = pos;
    shownLocked = locked;
    shownEnabled = enabled;
    shownCaption = caption;
    shownCentre = centre;
    shownValue = value;
    repaint();
}

// The item ids are shared with menuResult() and have to change in both places: 1 resets, 2 removes
// the lock, 3 and 4 link and unlink linkId, 5 and 6 do the same for linkId2.
juce::PopupMenu Knob::buildMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (1, "Reset to default");
    if (bind.isLocked && bind.isLocked())
        menu.addItem (2, "Remove this lock from the step");
    if (bind.linkId != 0)
        menu.addSeparator();
    const auto addLinkItems = [this, &menu] (int code, int linkItem, int unlinkItem, const juce::String& target)
    {
        menu.addItem (linkItem, "MIDI controller: link a knob to " + target);
        // The unlink item appears only if some controller source already carries this code. It
        // names the first such source, although choosing it frees them all.
        if (const int source = ctx.proc->midiMap.firstSource (code); source >= 0)
            menu.addItem (unlinkItem, "MIDI controller: unlink " + trv::MidiMap::sourceName (source) + " from "
                                          + target);
    };
    if (bind.linkId2 != 0)
        addLinkItems (bind.linkId2, 5, 6, "this knob on whichever track is selected");
    if (bind.linkId != 0)
        addLinkItems (bind.linkId, 3, 4, linkScope (bind));
    return menu;
}

// Ids without a branch fall through, including the 0 that JUCE reports when a menu is dismissed.
void Knob::menuResult (int id)
{
    if (id == 1)
        resetToDefault();
    else if (id == 2)
    {
        if (bind.clearLock)
            bind.clearLock();
        refresh();
    }
    else if (id == 3 || id == 5)
    {
        const int code = id == 3 ? bind.linkId : bind.linkId2;
        startLearning (*ctx.proc, { code });
        ctx.toast ("Now move a knob or fader on your controller to link it to " + TarvikProcessor::controlName (code)
                   + ".  (Esc cancels)");
    }
    else if (id == 4 || id == 6)
    {
        const int code = id == 4 ? bind.linkId : bind.linkId2;
        // Several sources may be linked to the same code, so the whole table is walked and not
        // just the first match. Storing 0 marks a source as unlinked, and the table is saved once,
        // after the loop.
        for (int source = 0; source < trv::MidiMap::kNumSources; ++source)
            if (ctx.proc->midiMap.entry (source).load() == code)
                ctx.proc->midiMap.entry (source).store (0);
        ctx.proc->saveControls();
        ctx.toast ("Unlinked from the controller");
    }
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    // The menu press returns before the drag state below is touched; mouseDrag() and mouseUp()
    // make the same test, so a menu press neither turns the knob nor counts as a click.
    if (e.mods.isPopupMenu())
    {
        auto menu = buildMenu();
        menu.setLookAndFeel (&getLookAndFeel());
        // The menu returns at once and reports later, when the knob may have been deleted. The
        // SafePointer is null by then and the result is dropped.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                            [self = juce::Component::SafePointer<Knob> (this)] (int result)
                            {
                                if (self != nullptr)
                                    self->menuResult (result);
                            });
        return;
    }
    // A drag is worked out from the value and position at the press, not from the last event, so
    // rounding to whole steps doesn't pile up and moving back to the start restores the value.
    dragging = false;
    startValue = bind.get ? bind.get() : 0.0f;
    startPos = bind.get ? toPos (bind, startValue) : 0.0f;
    announce();
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;
    // Right and up both raise the value. Moving 10 pixels right and 5 up gives 10 - (-5) = 15;
    // moving 10 right and 10 down cancels out.
    const int g = juce::roundToInt (e.position.x - e.mouseDownPosition.x)
                  - juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    // Movement under three pixels still counts as a click. Once past that, dragging stays true, so
    // the pointer can come back to 0 and set the starting value again.
    if (! dragging && std::abs (g) < 3)
        return;
    dragging = true;
    // Shift scales the whole distance since the press, not just the part moved while it is held. A
    // continuous value crosses its full range in 220 pixels, or 880 with shift: from position
    // 0.25, 55 pixels lead to 0.5, or to 0.3125 with shift.
    const float m = e.mods.isShiftDown() ? 0.25f : 1.0f;
    if (bind.integer)
    {
        const float steps = roundAway (bind.max - bind.min);
        // About 240 pixels cover the range, within limits of 4 and 22 pixels per step. A range of
        // 0 to 49 gives 240 / 49 = 4.9; a two-way switch would need 240 and is held to 22; 127
        // steps would give 1.9 and get 4. Fewer than two steps count as one, which also avoids
        // dividing by zero when min equals max.
        const float pixelsPerStep = juce::jlimit (4.0f, 22.0f, 240.0f / (steps < 2.0f ? 1.0f : steps));
        setValue (startValue + roundAway (m * (float) g / pixelsPerStep));
    }
    else
        setValue (fromPos (bind, juce::jlimit (0.0f, 1.0f, m * (float) g / 220.0f + startPos)));
    announce();
    refresh();
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging && ! e.mods.isPopupMenu() && onClick)
        onClick();
}

void Knob::mouseDoubleClick (const juce::MouseEvent&)
{
    // With onClick set, the two clicks of a double click have their own meaning, so the reset is
    // left to the menu.
    if (onClick)
        return;
    resetToDefault();
}

void Knob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Only the direction of the wheel counts, not its speed: an event moves one whole step, or
    // 0.02 of the travel, so 50 events cross a continuous range. Purely horizontal scrolling gives
    // 0 and is ignored.
    const float d = sign (wheel.deltaY);
    if (d == 0.0f)
        return;
    const float now = bind.get ? bind.get() : bind.min;
    if (bind.integer)
        setValue (now + d);
    else
        setValue (fromPos (bind, juce::jlimit (0.0f, 1.0f, toPos (bind, now) + 0.02f * d)));
    announce();
    refresh();
}

void Knob::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float alpha = shownEnabled ? 1.0f : kDisabledAlpha;
    const auto accent = shownLocked ? Col::amber : Col::orange;
    // Position 0 points to -135 degrees, 0.5 straight up and 1 to +135. The clamp also covers the
    // -1 that shownPos holds before the first refresh.
    const float angle = -kTravel + 2.0f * kTravel * juce::jlimit (0.0f, 1.0f, shownPos);
    // A bipolar value grows its arc from the top to either side; others fill it from the left
    // stop.
    const float arcStart = bind.bipolar ? 0.0f : -kTravel;

    if (style == OnPage)
    {
        const float captionH = std::min (h, 13.0f);
        // The caption takes its height first and the value text gets what is left, so on a very
        // low knob this reaches 0 and not a negative height.
        const float valueH = showValueText ? std::min (h - captionH, 13.0f) : 0.0f;
        const auto dial = juce::Rectangle<float> (0.0f, captionH, w, h - captionH - valueH);
        // The dial fits the smaller of the two dimensions. At 60 by 70 with value text, 44 pixels
        // remain in height, so the radius is (44 - 6) / 2 = 19.
        const float r = (std::min (dial.getHeight(), w) - 6.0f) / 2.0f;
        const float cx = dial.getCentreX(), cy = dial.getCentreY();
        g.setColour (Col::panelHi);
        strokeArc (g, cx, cy, r, -kTravel, kTravel, 3.0f);
        g.setColour (accent.withAlpha (alpha));
        strokeArc (g, cx, cy, r, arcStart, angle, 3.0f);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff4a4e55u), cy - r,
                                                           juce::Colour (0xff25272bu), cy + r));
        fillCircle (g, cx, cy, r - 5.0f);
        g.setColour ((shownLocked ? Col::amber : Col::text).withAlpha (alpha));
        // The pointer's tip is at radius r - 6, one pixel inside the cap of radius r - 5 drawn
        // just before.
        fillPointer (g, cx, cy, 1.3f, 6.0f - r, 0.45f * r, angle);
        g.setColour (Col::textDim.withAlpha (alpha));
        g.setFont (fnt (9.6f, true));
        drawCentred (g, shownCaption, { -8.0f, 0.0f, w + 16.0f, captionH });
        if (showValueText)
        {
            g.setColour ((shownLocked ? Col::amber : Col::orangeHi).withAlpha (alpha));
            g.setFont (fnt (10.0f, false));
            drawCentred (g, shownValue, { -10.0f, h - valueH, w + 20.0f, valueH });
        }
        return;
    }

    const float captionH = std::min (h, 14.0f);
    const float r = (std::min (h - captionH, w) - 8.0f) / 2.0f;
    const float cx = w / 2.0f, cy = (h - captionH) / 2.0f;
    // A radial fade centred three pixels below the knob. Its second point sets the radius, r +
    // reach - 3, which is r + 4 for a track knob; the filled circle is a little larger, so the
    // fade runs out before the circle's edge could show. It has to be drawn before the cap that
    // covers its middle.
    const auto shadow = [&] (juce::uint32 dark, float reach, float radius, float centreDrop)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (dark), cx, cy + 3.0f, juce::Colours::transparentBlack,
                                                 cx, cy + r + reach, true));
        fillCircle (g, cx, cy + centreDrop, radius);
    };

    if (style == Track)
    {
        g.setColour (juce::Colour (0x26000000u));
        strokeArc (g, cx, cy, r + 2.5f, -kTravel, kTravel, 2.0f);
        // Hiding the value removes only the coloured arc here; the grey ring and the pointer stay.
        if (! hideValue)
        {
            g.setColour (accent.withAlpha (alpha));
            strokeArc (g, cx, cy, r + 2.5f, arcStart, angle, 2.4f);
        }
        shadow (0x70000000u, 7.0f, r + 5.0f, 3.5f);
        g.setColour (juce::Colour (0xff8d9196u));
        fillCircle (g, cx, cy, r - 1.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white, cx - 0.35f * r, cy - 0.45f * r,
                                                 juce::Colour (0xffc4c8ccu), cx + 0.5f * r, cy + 0.9f * r, true));
        fillCircle (g, cx, cy, r - 2.4f);
        g.setColour (juce::Colour (0x18000000u));
        g.drawEllipse (cx - 0.7f * r, cy - 0.7f * r, 1.4f * r, 1.4f * r, 1.0f);
        g.setColour (shownLocked ? Col::amber.darker (0.15f) : Col::orange);
        fillPointer (g, cx, cy, 1.6f, 4.0f - r, 0.52f * r, angle);
        // The lock ring has a radius of r + 5.5, outside the value arc at r + 2.5, so the two
        // don't overlap.
        if (shownLocked)
        {
            g.setColour (Col::amber);
            g.drawEllipse (cx - r - 5.5f, cy - r - 5.5f, 2.0f * r + 11.0f, 2.0f * r + 11.0f, 1.6f);
        }
        g.setColour (Col::engrave.withAlpha (alpha));
        g.setFont (fnt (9.6f, true));
        drawCentred (g, shownCaption, { -10.0f, h - captionH, w + 20.0f, captionH });
        return;
    }

    // Only the encoder look gets this far, the other two having returned. With hideValue set it
    // loses the grey ring as well as the arc.
    if (! hideValue)
    {
        g.setColour (juce::Colour (0x30000000u));
        strokeArc (g, cx, cy, r + 2.5f, -kTravel, kTravel, 2.0f);
        g.setColour (accent.withAlpha (alpha));
        strokeArc (g, cx, cy, r + 2.5f, arcStart, angle, 2.4f);
    }
    shadow (0x80000000u, 8.0f, r + 6.0f, 4.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff4a4d52u), cy - r,
                                                       juce::Colour (0xff111213u), cy + r));
    fillCircle (g, cx, cy, r);
    g.setColour (juce::Colour (0x30ffffffu));
    // The 28 short ridges lie between r - 3.5 and r - 0.8. The inner cap, with radius r - 4.5, is
    // painted afterwards and leaves them visible.
    for (int i = 0; i < 28; ++i)
    {
        const float a = (float) i * juce::MathConstants<float>::twoPi / 28.0f;
        g.drawLine ({ onCircle (cx, cy, r - 3.5f, a), onCircle (cx, cy, r - 0.8f, a) }, 1.0f);
    }
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2c2e32u), cy - r + 4.0f,
                                                       juce::Colour (0xff1a1b1du), cy + r - 4.0f));
    fillCircle (g, cx, cy, r - 4.5f);
    // Centre text replaces the position dot even when the value isn't hidden. Four or more
    // characters get the smaller font to fit inside the cap.
    if (shownCentre.isNotEmpty())
    {
        g.setColour (Col::orangeHi);
        g.setFont (shownCentre.length() < 4 ? fnt (12.5f, true) : fnt (10.0f, true));
        drawCentred (g, shownCentre, { cx - r, cy - r, 2.0f * r, 2.0f * r });
    }
    else if (! hideValue)
    {
        g.setColour (accent);
        const auto dot = onCircle (cx, cy, r - 9.5f, angle);
        fillCircle (g, dot.x, dot.y, 2.5f);
    }
    g.setColour (Col::engrave);
    g.setFont (fnt (9.6f, true));
    drawCentred (g, shownCaption, { -14.0f, h - captionH, w + 28.0f, captionH });
}
} // namespace trvui
