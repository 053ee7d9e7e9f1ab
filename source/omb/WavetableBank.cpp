// The process-wide wavetable bank: created by the first handle, filled by its thread, freed by the last.
#include "omb/WavetableBank.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <mutex>

namespace omb
{
namespace
{
constexpr int kNumTables = Wavetable::kNumTables;

class Bank : public juce::Thread
{
public:
    Bank() : juce::Thread ("OMB Wavetables")
    {
        for (int i = 0; i < kNumTables; ++i)
        {
            tables[i] = nullptr;
            wanted[i] = false;
        }
    }

    // Waits for the table being built (the thread looks at the exit request between tables); the
    // tables go with the members.
    ~Bank() override { stopThread (2000); }

    static std::unique_ptr<Wavetable> buildOne (int i)
    {
        return Wavetable::build ([i] (int frame, float* out) { generate (i / 8, i % 8, frame, out); });
    }

    void publish (int i, std::unique_ptr<Wavetable> table)
    {
        const std::scoped_lock lock (mutex);
        owned[(size_t) i] = std::move (table);
        tables[i].exchange (owned[(size_t) i].get());
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            bool built = false;
            for (int i = 0; i < kNumTables && ! threadShouldExit(); ++i)
                if (wanted[i].load() && tables[i].load() == nullptr)
                {
                    publish (i, buildOne (i));
                    built = true;
                }
            if (! built)
                wait (30);
        }
    }

    std::atomic<const Wavetable*> tables[kNumTables];
    std::atomic<bool> wanted[kNumTables];
    std::array<std::unique_ptr<Wavetable>, kNumTables> owned;
    std::mutex mutex;
    std::atomic<int> wakeUps { 0 };
};

std::mutex bankLock;
int bankRefs = 0;
std::atomic<Bank*> bankPtr { nullptr };
} // namespace

WavetableBank::Handle::Handle()
{
    const std::scoped_lock lock (bankLock);
    if (bankRefs == 0)
    {
        auto bank = std::make_unique<Bank>();
        bank->publish (0, Bank::buildOne (0));
        bank->startThread (juce::Thread::Priority::low);
        bankPtr.store (bank.release());
    }
    ++bankRefs;
}

WavetableBank::Handle::~Handle()
{
    const std::scoped_lock lock (bankLock);
    if (--bankRefs == 0)
        delete bankPtr.exchange (nullptr);
}

void WavetableBank::request (int i) noexcept
{
    Bank* const bank = bankPtr.load();
    if (bank == nullptr || i < 0 || i >= kNumTables || bank->tables[i].load() != nullptr)
        return;
    // Only the request that sets the flag wakes the thread: a voice waiting for its table asks again on
    // every render call.
    if (! bank->wanted[i].exchange (true))
    {
        bank->wakeUps.fetch_add (1, std::memory_order_relaxed);
        bank->notify();
    }
}

const Wavetable* WavetableBank::get (int i) noexcept
{
    Bank* const bank = bankPtr.load();
    if (bank == nullptr || i < 0 || i >= kNumTables)
        return nullptr;
    if (const Wavetable* table = bank->tables[i].load())
        return table;
    request (i);
    return bank->tables[0].load();
}

int WavetableBank::wakeUps() noexcept
{
    const Bank* const bank = bankPtr.load();
    return bank != nullptr ? bank->wakeUps.load (std::memory_order_relaxed) : 0;
}
} // namespace omb
