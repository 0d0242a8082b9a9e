// The preset browser over 5,000 presets: one typed character refilters the list and repaints the
// browser (list rows, sidebar counts, chips, details panel) into an image at the design size.
#include "editor/StudioLookAndFeel.h"
#include "library/BrowserSearchEditor.h"
#include "library/LibraryBrowser.h"

#include <benchmark/benchmark.h>

namespace
{
struct BrowserOver5000
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    StudioLookAndFeel lookAndFeel;
    PresetLibrary library;
    std::unique_ptr<LibraryBrowser> browser;
    juce::Image image { juce::Image::ARGB, 1372, 668, true };

    BrowserOver5000()
    {
        static const char* const words[] = { "Warm", "Glass", "Night", "Rubber", "Saw", "Soft", "Deep", "Bright" };
        static const char* const kinds[] = { "Pad", "Bass", "Lead", "Pluck", "Keys", "Strings", "Arp", "Stab" };
        auto list = PresetLibrary::makeFactoryEntries();
        for (int i = 0; i < 5000; ++i)
        {
            PresetLibrary::Entry e;
            e.name = juce::String (words[i % 8]) + " " + kinds[(i / 8) % 8] + " " + juce::String (i);
            e.id = "Imported/Diva/Bank " + juce::String (i % 40) + "/" + e.name + ".preset";
            e.kind = PresetLibrary::importedKind;
            for (size_t k = 0; k < e.fingerprint.size(); ++k)
                e.fingerprint[k] = (uint8_t) ((i * 37 + (int) k * 11) % 256);
            PresetLibrary::finaliseEntry (e);
            list.push_back (std::move (e));
        }
        library.sortRanks.clear();
        library.applyEntries (std::move (list));
        library.resultApplied = true;

        browser = std::make_unique<LibraryBrowser> (library, LibraryBrowser::Callbacks {});
        browser->setLookAndFeel (&lookAndFeel);
        browser->fontScale = 1.0f;
        browser->setBounds (0, 0, 1372, 668);
        browser->setVisible (true);
        paint();
    }

    ~BrowserOver5000()
    {
        browser->setLookAndFeel (nullptr);
        browser.reset();
    }

    // What a key press in the search box leads to: the new text, its refresh, the repaint.
    void type (const juce::String& text)
    {
        browser->searchBox->setText (text, false);
        browser->searchBox->onTextChange();
        paint();
    }

    void paint()
    {
        juce::Graphics g (image);
        browser->paintEntireComponent (g, true);
    }
};

void BM_BrowserTypeCharacterOver5000Presets (benchmark::State& state)
{
    BrowserOver5000 b;
    bool longer = false;
    for (auto _ : state)
    {
        longer = ! longer;
        b.type (longer ? "warm p" : "warm ");
    }
    state.counters["rows"] = (double) b.browser->getNumRows();
}
BENCHMARK (BM_BrowserTypeCharacterOver5000Presets)->Unit (benchmark::kMillisecond);

// The refresh alone (search, sidebar counts, chips, bank box), without painting.
void BM_BrowserRefreshOver5000Presets (benchmark::State& state)
{
    BrowserOver5000 b;
    for (auto _ : state)
        b.browser->refresh (false);
}
BENCHMARK (BM_BrowserRefreshOver5000Presets)->Unit (benchmark::kMillisecond);
} // namespace
