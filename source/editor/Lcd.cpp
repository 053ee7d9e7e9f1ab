// The display strip: pattern, kit and tempo on the left, the message of the moment on the right.
#include "editor/Lcd.h"

#include <cmath>
#include <cstring>

#include "editor/Ctx.h"
#include "editor/Palette.h"
#include "model/Instruments.h"
#include "plugin/DrumProcessor.h"

namespace trvui
{
namespace
{
// Both limits are inclusive ages in milliseconds, compared in buildMessage().
constexpr juce::uint32 kValueMs = 2199;
constexpr juce::uint32 kToastMs = 4499;

juce::String twoDigits (int n)
{
    return juce::String (n).paddedLeft ('0', 2);
}

int nearest (float v)
{
    return static_cast<int> (std::nearbyint (v));
}
} // namespace

Lcd::Lcd (Ctx& c, Clock clk) : ctx (c), clock (std::move (clk))
{
    getProperties().set ("help", "Display: pattern, kit, tempo and the value of whatever you're turning.");
}

// Pattern, kit and song numbers are stored from 0 and shown from 1, so pattern 0 with pattern 4
// queued reads "PTN 01 > 05".
juce::String Lcd::buildStatus() const
{
    const auto& engine = *ctx.engine;
    const auto& proc = *ctx.proc;
    const int pattern = ctx.currentPattern();
    const int queued = engine.queuedPattern.load();
    // The clamp protects only the table lookup; the number printed below comes from curKit itself.
    const int kit = juce::jlimit (0, 63, proc.curKit);
    const char* name = proc.project->kits[kit].name;

    juce::String s = "PTN " + twoDigits (pattern + 1);
    if (queued >= 0 && queued != pattern)
        s << " > " << twoDigits (queued + 1);
    // The name's length is capped at the field's size, so a name that fills it without a closing
    // zero isn't read past its end.
    s << "   KIT " << twoDigits (proc.curKit + 1) << " "
      << juce::String::fromUTF8 (name, static_cast<int> (strnlen (name, trv::kKitNameBytes))).toUpperCase();
    s << "   " << juce::String (engine.bpm.load(), 1) << " BPM";
    if (engine.songMode.load())
        s << "   SONG " << (engine.curSong.load() + 1) << "/" << (engine.songPos.load() + 1);
    return s;
}

// The first source with something to say wins: a recent value, a toast, controller learning,
// recording, the picked step, and last the track's instrument. isValue is true for the first
// alone, which refresh() uses to choose the colour.
juce::String Lcd::buildMessage (juce::uint32 now, bool& isValue) const
{
    const auto& engine = *ctx.engine;
    const auto& proc = *ctx.proc;
    isValue = false;
    // Unsigned subtraction stays right when the 32-bit counter wraps: a stamp of 4294967291 read
    // at 5 gives an age of 10.
    if (now - ctx.valueTime <= kValueMs && ctx.valueLabel.isNotEmpty())
    {
        isValue = true;
        return ctx.valueLabel.toUpperCase() + "  " + ctx.valueText;
    }
    if (now - ctx.toastTime <= kToastMs && ctx.toastText.isNotEmpty())
        return ctx.toastText;
    if (! proc.learnQueue.empty() && proc.learnQueue.front() != 0)
    {
        const int code = proc.learnQueue.front();
        return juce::String ("CONTROLLER: touch the ") + (code >= 1000 && code < 4000 ? "knob" : "pad or button")
               + " for " + TarvikProcessor::controlName (code) + "  (Esc cancels)";
    }
    switch (engine.recState.load())
    {
        case 1:
            return engine.recSource.load() == 1 ? "RESAMPLE ARMED - starts on the next pattern start"
                                                : "SAMPLING ARMED - waiting for audio input";
        case 2:
            // The lower limit of 1.0 avoids dividing by zero while no sample rate is set; 24000
            // samples at 48000 show as 0.5 s.
            return "SAMPLING  " + juce::String (engine.recLength.load() / juce::jmax (engine.sampleRate, 1.0), 1) + " s";
        default:
            break;
    }
    const int track = ctx.selectedTrack();
    if (ctx.pickApplies (track))
        return "T" + juce::String (track + 1) + " STEP " + juce::String (ctx.pickedStep + 1)
               + " - knobs now write locks on this step";
    // The raw parameter values are floats, so they are rounded and then held to the table's range
    // before they serve as an index.
    const auto& inst = trv::instrument (juce::jlimit (0, 49, nearest (proc.trackRaw[track][0]->load())));
    const int mutation = juce::jlimit (0, 11, nearest (proc.trackRaw[track][1]->load()));
    return "T" + juce::String (track + 1) + " " + juce::String (inst.name).toUpperCase() + " / "
           + juce::String (trv::mutationName (inst.engine, mutation)).toUpperCase();
}

void Lcd::refresh()
{
    bool isValue = false;
    auto newMessage = buildMessage (clock(), isValue);
    auto newStatus = buildStatus();
    // Amber marks the picked step, but a value message keeps its usual colour even while a step is
    // picked.
    const bool tint = ctx.pickApplies (ctx.selectedTrack()) && ! isValue;
    if (newStatus == status && newMessage == message && tint == stepTint)
        return;
    status = std::move (newStatus);
    message = std::move (newMessage);
    stepTint = tint;
    repaint();
}

void Lcd::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    g.setColour (Col::black);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
    g.setColour (juce::Colour (0x30ffffffu));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 5.0f, 1.0f);

    g.setFont (fnt (13.0f, true));
    g.setColour (Col::orange);
    g.drawText (status, juce::Rectangle<float> (12.0f, 0.0f, w - 24.0f, h), juce::Justification::centredLeft, false);
    g.setColour (stepTint ? Col::amber : Col::orangeHi);
    // The message is cut with an ellipsis if it is too long for the space from x = 442, whereas
    // the status on the left is not shortened.
    g.drawText (message, juce::Rectangle<float> (442.0f, 0.0f, w - 454.0f, h), juce::Justification::centredRight, true);
}
} // namespace trvui
