// Data: what the Track page's waveform view says about each synthesis kind while it shows no sample.
#pragma once

namespace trvui
{
// By trv::Engine: a heading, a line break, a sentence or two.
inline constexpr const char* kKindDescriptions[8] = {
    /* Analog */ "ANALOG\nTwo VCOs, analog noise and an extra digital oscillator, into the multimode filter and "
                 "the VCA. The classic drum-machine circuits live here.",
    /* Analog FM */ "ANALOG FM\nThe analog voice with the digital oscillator cross-modulating the VCOs, for "
                    "metallic and aggressive hits.",
    /* Virtual Analog */ "VIRTUAL ANALOG\nUnison oscillators, chords and filtered noise bursts.",
    /* Wavetable */ "WAVETABLE\nA morphing wavetable oscillator with a position envelope, wavefolding and "
                    "sample-rate crush.",
    /* FM */ "FM\nFour operators, six algorithms, with feedback and a noise layer.",
    /* Physical */ "PHYSICAL MODELLING\nStruck membranes, bars, plates and bells, plucked strings, tubes and "
                   "shakers.",
    /* Sample */ "SAMPLE\nThis slot is empty. Press LOAD... or drop an audio file on the window.",
    /* Input */ "AUDIO INPUT\nLive audio through this track's filter, insert effect and sends. Mutations 2-12 "
                "gate it rhythmically from the track's steps.",
};
} // namespace trvui
