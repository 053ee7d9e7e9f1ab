// A real editor on the fixture's processor; mouse positions are faceplate (root) coordinates.
#pragma once

#include "EditorFixture.h"

#include <memory>

#include "editor/TarvikEditor.h"

class FaceplateFixture : public EditorFixture
{
protected:
    FaceplateFixture() { design = &root(); }

    trvui::Root& root() { return editor->faceplate(); }
    // A new editor in place of the old one, closed first as a host does.
    void freshEditor()
    {
        editor.reset();
        editor = std::make_unique<TarvikEditor> (proc);
        design = &root();
    }
    trvui::Ctx& rctx() { return root().ctx; }
    trvui::Knob& encoder (int index) { return *root().encoders[index]; }

    // The dial centre of an encoder, in faceplate coordinates.
    juce::Point<float> dial (int index)
    {
        const auto b = encoder (index).getBounds().toFloat();
        return { b.getCentreX(), b.getY() + 35.0f };
    }
    // A drag of an encoder from its dial centre by (dx, dy) and release.
    void turn (int index, float dx, float dy = 0.0f)
    {
        auto& knob = encoder (index);
        const auto at = dial (index);
        down (knob, at);
        drag (knob, at + juce::Point<float> (dx, dy));
        up (knob, at + juce::Point<float> (dx, dy));
    }

    std::unique_ptr<TarvikEditor> editor = std::make_unique<TarvikEditor> (proc);
};

// The encoders in the row's order.
namespace Enc
{
enum : int
{
    kitX, kitY, fill, fx1, fx2, equalizer, compressor, settings, volume, chance, repeat, micromove, swing, tempo, page
};
}
