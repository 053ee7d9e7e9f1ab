// The editor's colours by name, its one font function and the look of its popup menus and text fields.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace trvui
{
namespace Col
{
inline const juce::Colour silverHi { 0xffe6e8eau };
inline const juce::Colour silver { 0xffd0d3d6u };
inline const juce::Colour silverLo { 0xffa9adb2u };
inline const juce::Colour engrave { 0xff34373cu };
inline const juce::Colour engraveDim { 0xff6b7076u };
inline const juce::Colour orange { 0xffff6a13u };
inline const juce::Colour orangeHi { 0xffffa04du };
inline const juce::Colour orangeLo { 0xffb8460au };
inline const juce::Colour amber { 0xffffd24au };
inline const juce::Colour black { 0xff0b0c0du };
inline const juce::Colour pad { 0xff1a1b1du };
inline const juce::Colour screen { 0xff141518u };
inline const juce::Colour panel { 0xff1f2125u };
inline const juce::Colour panelHi { 0xff2b2e33u };
inline const juce::Colour text { 0xffeceef0u };
inline const juce::Colour textDim { 0xff8f959du };
inline const juce::Colour red { 0xffe5332au };
} // namespace Col

// The typeface every text of the editor is set in: a packaged face (fonts-dejavu-core), so that the
// faceplate renders the same on every machine rather than in whatever the platform's default is.
inline constexpr const char* kTypeface = "DejaVu Sans";

// The editor's only source of fonts: height in design units, bold or plain.
juce::Font fnt (float height, bool bold);

// Installed on the faceplate root; menus and text fields below it take its colours and font.
class PopupLook : public juce::LookAndFeel_V4
{
public:
    PopupLook();
    juce::Font getPopupMenuFont() override;
};
} // namespace trvui
