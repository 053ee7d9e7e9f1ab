// The base of the editing pages: the controls a page owns, its boxed sections and notes, live texts.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

#include "editor/Refreshable.h"

namespace trvui
{
class Ctx;

class Page : public juce::Component, public Refreshable
{
public:
    using LiveText = std::function<juce::String()>;

    struct Sec
    {
        juce::Rectangle<int> box;
        juce::String title;
        LiveText dynTitle;
    };

    struct Note
    {
        juce::Rectangle<int> box;
        juce::String text;
        float size;
        bool bright;
        LiveText dynText;
    };

    explicit Page (Ctx& ctx);
    ~Page() override;

    void paint (juce::Graphics&) override;
    // Refreshes every control, takes the live titles and texts, repaints once when one changed, then update().
    void refresh() override;
    // Runs last in every refresh.
    virtual void update() {}

    // Building, in the page's constructor. The width comes before y.
    void section (juce::String title, int x, int width, int y, int height, LiveText dynTitle = {});
    void note (juce::String text, juce::Rectangle<int> box, float size, bool bright, LiveText dynText = {});

    // Creates a control from its constructor's arguments (Btn: label, help; Knob: ctx, bind, style;
    // ChoiceBox: ctx, bind; CurveView: curve, signature, caption), owns it, shows it at box and
    // refreshes it with the page.
    template <typename Control, typename... Args>
    Control* add (juce::Rectangle<int> box, Args&&... args)
    {
        auto* control = new Control (std::forward<Args> (args)...);
        adopt (control, *control, box);
        return control;
    }

    const std::vector<Sec>& getSections() const { return sections; }
    const std::vector<Note>& getNotes() const { return notes; }

protected:
    Ctx& ctx;

private:
    // Deleted last created first.
    juce::OwnedArray<juce::Component> kids;
    std::vector<Refreshable*> refreshables;
    std::vector<Sec> sections;
    std::vector<Note> notes;

    void adopt (juce::Component* control, Refreshable& refreshable, juce::Rectangle<int> box);
};
} // namespace trvui
