// How a control reads, writes, names and shows one value: the binding record and the value texts.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include "model/ParamDefs.h"

namespace trvui
{
struct Bind
{
    std::function<float()> get;
    std::function<void (float)> set;
    std::function<bool()> isLocked;
    std::function<void()> clearLock;
    std::function<juce::String (float)> text;
    std::function<juce::String()> label;
    std::function<juce::String()> title;
    std::function<bool()> enabled;
    float min = 0.0f;
    float max = 1.0f;
    float def = 0.0f;
    float centre = -1.0f;
    bool integer = false;
    bool bipolar = false;
    juce::String name;
    juce::String help;
    const juce::StringArray* choices = nullptr;
    int linkId = 0;
    int linkId2 = 0;
};

// The value text of a parameter by its definition's kind and unit.
juce::String fmtValue (const trv::PDef& def, float v);

// Normalised travel position 0..1 of value v, with the binding's centre at mid travel, and back.
float toPos (const Bind& b, float v);
float fromPos (const Bind& b, float p);

// Rounds half away from zero, as the controls round whole-step values.
float roundAway (float v);
} // namespace trvui
