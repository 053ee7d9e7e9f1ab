// Controller links: entry access, default links, the "Controller.txt" text and source names.
#include "plugin/MidiMap.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace trv
{
namespace
{
// One number token read the way atoi reads it, fed a byte at a time: white space, an optional sign, then
// digits; whatever follows the digits is ignored. Beyond the int range it saturates instead of overflowing.
class AtoiToken
{
public:
    void add (char c)
    {
        if (phase == Phase::start)
        {
            if (c == '\t' || c == '\v' || c == '\f')
                return;
            phase = Phase::digits;
            if (c == '+' || c == '-')
            {
                negative = c == '-';
                return;
            }
        }
        if (phase != Phase::digits)
            return;
        if (c < '0' || c > '9')
        {
            phase = Phase::done;
            return;
        }
        magnitude = std::min (magnitude * 10 + (c - '0'), kLimit);
    }

    int value() const
    {
        if (negative)
            return (int) std::max (-magnitude, (int64_t) INT_MIN);
        return (int) std::min (magnitude, (int64_t) INT_MAX);
    }

private:
    static constexpr int64_t kLimit = (int64_t) INT_MAX + 1;
    enum class Phase { start, digits, done };
    Phase phase = Phase::start;
    bool negative = false;
    int64_t magnitude = 0;
};

// Splits the text into lines (at LF, CR LF or a lone CR) and each line at every single blank; a line of
// exactly the three tokens keyword, number and target links one source.
class ControlsReader
{
public:
    explicit ControlsReader (MidiMap& m) : map (m) {}

    void add (char c)
    {
        const bool secondHalfOfCrLf = c == '\n' && afterCr;
        afterCr = c == '\r';
        if (secondHalfOfCrLf)
            return;
        if (c == '\n' || c == '\r')
            endLine();
        else if (c == ' ')
            line.blanks = std::min (line.blanks + 1, 3);
        else if (line.blanks == 0)
            line.addToKeyword (c);
        else if (line.blanks == 1)
            line.number.add (c);
        else if (line.blanks == 2)
            line.target.add (c);
    }

    void endLine()
    {
        const int n = line.number.value();
        const int code = line.target.value();
        if (line.blanks == 2 && n >= 0 && n < 128 && code >= 0 && code < MidiMap::kTargetLimit)
        {
            if (line.isKeyword ("cc"))
                map.cc[n].store (code);
            else if (line.isKeyword ("note"))
                map.note[n].store (code);
        }
        line = {};
    }

private:
    struct Line
    {
        // The longest keyword is 4 bytes; a longer first token only needs to be known as longer.
        void addToKeyword (char c)
        {
            if (keywordLength < (int) sizeof (keyword))
                keyword[keywordLength] = c;
            keywordLength = std::min (keywordLength + 1, (int) sizeof (keyword) + 1);
        }

        bool isKeyword (const char* word) const
        {
            return keywordLength == (int) std::strlen (word)
                   && std::memcmp (keyword, word, (size_t) keywordLength) == 0;
        }

        int blanks = 0;
        char keyword[4] {};
        int keywordLength = 0;
        AtoiToken number, target;
    };

    MidiMap& map;
    bool afterCr = false;
    Line line;
};
} // namespace

std::atomic<int>& MidiMap::entry (int source)
{
    source = juce::jlimit (0, kNumSources - 1, source);
    return source < kNoteSource ? cc[source] : note[source - kNoteSource];
}

int MidiMap::firstSource (int target) const
{
    for (int n = 0; n < 128; ++n)
        if (cc[n].load() == target)
            return kCcSource + n;
    for (int n = 0; n < 128; ++n)
        if (note[n].load() == target)
            return kNoteSource + n;
    return -1;
}

void MidiMap::clear()
{
    for (int s = 0; s < kNumSources; ++s)
        entry (s).store (0);
}

void MidiMap::installDefaults()
{
    clear();
    for (int t = 0; t < 8; ++t)
        note[36 + t].store (kPlayTrack + t);
}

juce::String MidiMap::toText() const
{
    juce::String text;
    text.preallocateBytes (4096);
    for (int n = 0; n < 128; ++n)
        if (const int target = cc[n].load(); target != 0)
            text << "cc " << n << " " << target << "\n";
    for (int n = 0; n < 128; ++n)
        text << "note " << n << " " << note[n].load() << "\n";
    return text;
}

void MidiMap::read (juce::InputStream& in)
{
    clear();
    ControlsReader reader (*this);
    char buffer[4096];
    for (int got; (got = in.read (buffer, (int) sizeof (buffer))) > 0;)
        for (int i = 0; i < got; ++i)
            reader.add (buffer[i]);
    reader.endLine();
}

juce::String MidiMap::sourceName (int source)
{
    if (source >= kCcSource && source < kNoteSource)
        return "CC " + juce::String (source);
    if (source >= kNoteSource && source < kNumSources)
    {
        static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        const int n = source - kNoteSource;
        return juce::String ("note ") + names[n % 12] + juce::String (n / 12 - 2);
    }
    return {};
}
} // namespace trv
