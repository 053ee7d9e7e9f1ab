// A real processor, a binding context on it and a plain faceplate-sized parent; mouse events sent to
// components at design coordinates, repaint counting and gesture logging.
#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "editor/Ctx.h"
#include "plugin/DrumProcessor.h"

// Records the parameter traffic of a processor as "begin i", "set i" and "end i" (i the parameter's index).
class GestureLog : public juce::AudioProcessorListener
{
public:
    explicit GestureLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        events.add ("set " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("begin " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("end " + juce::String (index));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // The events for one parameter as "begin set end ...".
    juce::String of (const juce::RangedAudioParameter& p) const
    {
        juce::StringArray words;
        for (const auto& e : events)
            if (e.fromFirstOccurrenceOf (" ", false, false).getIntValue() == p.getParameterIndex())
                words.add (e.upToFirstOccurrenceOf (" ", false, false));
        return words.joinIntoString (" ");
    }

    juce::StringArray events;

private:
    juce::AudioProcessor& processor;
};

class EditorFixture : public ::testing::Test
{
protected:
    // The context as the root's first poll leaves it: the selected track shown, its sequence loaded.
    EditorFixture()
    {
        parent.setSize (1400, 820);
        parent.setVisible (true);
        ctx.shownTrack = ctx.selectedTrack();
        ctx.reloadSeq();
    }

    // Adds c to the parent, visible, at its faceplate rectangle.
    void place (juce::Component& c, juce::Rectangle<int> bounds)
    {
        parent.addAndMakeVisible (c);
        c.setBounds (bounds);
    }

    // Mouse events at a point in design units (the coordinates of `design`, the parent unless a test
    // points it at another component, such as a root). mods holds keyboard modifiers and, when a test
    // wants another button, the button; the left button is added when it names none.
    void down (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        pressed = &c;
        pressMods = withButton (mods);
        pressAt = local (c, at);
        const auto now = juce::Time::getCurrentTime();
        clicks = (now - pressTime).inMilliseconds() < 400 && lastPressAt == pressAt ? clicks + 1 : 1;
        pressTime = now;
        lastPressAt = pressAt;
        wasDragged = false;
        c.mouseDown (event (c, pressAt, pressMods));
    }
    void drag (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        const auto p = local (c, at);
        wasDragged = wasDragged || p.getDistanceFrom (pressAt) > 2.0f;
        c.mouseDrag (event (c, p, withButton (mods)));
    }
    void up (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        c.mouseUp (event (c, local (c, at), withButton (mods)));
        pressed = nullptr;
    }
    void click (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        down (c, at, mods);
        up (c, at, mods);
    }
    // The framework's popup-menu click: the right button.
    void rightClick (juce::Component& c, juce::Point<float> at)
    {
        click (c, at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    }
    // Two clicks and the double-click event, as the framework sends them.
    void doubleClick (juce::Component& c, juce::Point<float> at)
    {
        click (c, at);
        down (c, at);
        c.mouseDoubleClick (event (c, local (c, at), pressMods));
        up (c, at);
    }
    void wheel (juce::Component& c, juce::Point<float> at, float deltaY, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails w {};
        w.deltaY = deltaY;
        c.mouseWheelMove (event (c, local (c, at), mods), w);
    }
    // The deepest visible component of `design` at a point.
    juce::Component* componentAt (juce::Point<float> at) { return design->getComponentAt (at.roundToInt()); }

    // Counts c's repaint calls from now on (they no longer paint it): until stopCounting.
    int& countRepaints (juce::Component& c)
    {
        counts.push_back (std::make_unique<int> (0));
        c.setCachedComponentImage (new RepaintCounter (*counts.back()));
        return *counts.back();
    }
    static void stopCounting (juce::Component& c) { c.setCachedComponentImage (nullptr); }

    // c as drawn at design scale.
    static juce::Image render (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    TarvikProcessor proc;
    trvui::Ctx ctx { proc };
    juce::Component parent;
    juce::Component* design = &parent;

private:
    class RepaintCounter : public juce::CachedComponentImage
    {
    public:
        explicit RepaintCounter (int& n) : count (n) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return ++count, false; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++count, false; }
        void releaseResources() override {}

    private:
        int& count;
    };

    juce::Point<float> local (juce::Component& c, juce::Point<float> at) const
    {
        return c.getLocalPoint (design, at);
    }
    static juce::ModifierKeys withButton (juce::ModifierKeys mods)
    {
        return mods.isAnyMouseButtonDown() ? mods : mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    }
    juce::MouseEvent event (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &c, &c, now, pressed == &c ? pressAt : p, pressTime, clicks, wasDragged);
    }

    juce::Component* pressed = nullptr;
    juce::ModifierKeys pressMods;
    juce::Point<float> pressAt, lastPressAt { -1.0e6f, -1.0e6f };
    juce::Time pressTime;
    int clicks = 0;
    bool wasDragged = false;
    std::vector<std::unique_ptr<int>> counts;
};
