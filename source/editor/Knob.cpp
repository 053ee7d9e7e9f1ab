// The knob's gestures, menu, refresh and its three looks.
#include "editor/Knob.h"

namespace trvui
{
Knob::Knob (Ctx& c, Bind b, Style s) : ctx (c), bind (std::move (b)), style (s)
{
    getProperties().set ("help", bind.help);
}

void Knob::refresh() {}
void Knob::announce() {}
juce::PopupMenu Knob::buildMenu() const { return {}; }
void Knob::menuResult (int) {}
void Knob::mouseDown (const juce::MouseEvent&) {}
void Knob::mouseDrag (const juce::MouseEvent&) {}
void Knob::mouseUp (const juce::MouseEvent&) {}
void Knob::mouseDoubleClick (const juce::MouseEvent&) {}
void Knob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
void Knob::paint (juce::Graphics&) {}
void Knob::resetToDefault() {}
void Knob::setValue (float) {}
} // namespace trvui
