// The binding context: editor state, the shown track's sequence, messages and project edits.
#include "editor/Ctx.h"

namespace trvui
{
Ctx::Ctx (TarvikProcessor& processor) : proc (&processor), engine (&processor.engine) {}

Ctx::~Ctx() = default;

void Ctx::toast (const juce::String& text)
{
    toastText = text;
    toastTime = juce::Time::getMillisecondCounter();
}

void Ctx::showValue (const juce::String& label, const juce::String& text)
{
    valueLabel = label;
    valueText = text;
    valueTime = juce::Time::getMillisecondCounter();
}

int Ctx::selectedTrack() const { return 0; }
int Ctx::currentPattern() const { return 0; }
bool Ctx::pickApplies (int) const { return false; }
const trv::ParamLock* Ctx::lockOf (int, int) const { return nullptr; }
float Ctx::shownValue (int, int) const { return 0.0f; }
void Ctx::reloadSeq() {}
void Ctx::selectTrack (int) {}
void Ctx::editTrack (const std::function<void (trv::TrackSeq&)>&) {}
void Ctx::clearLock (int, int) {}
Bind Ctx::trackBind (std::function<int()>, int) { return {}; }
Bind Ctx::fixedBind (int, int) { return {}; }
Bind Ctx::selBind (int) { return {}; }
Bind Ctx::globalBind (int) { return {}; }
Bind Ctx::custom (const juce::String&, const juce::String&, float, float, float, bool, std::function<float()>,
                  std::function<void (float)>, std::function<juce::String (float)>, const juce::String&)
{
    return {};
}
juce::String Ctx::trackText (int, int, float) const { return {}; }
} // namespace trvui
