#pragma once

#include "common/FuzzSeeds.h"
#include "common/MessagePump.h"
#include "library/FileTimes.h"
#include "library/LibraryScan.h"
#include "library/PresetLibrary.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace tw::test
{
// Letters are classified by the C library under the process locale: pin it for every library test.
class PinnedLocale : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_NE (std::setlocale (LC_ALL, "C.UTF-8"), nullptr); }
};

using ParamList = std::initializer_list<std::pair<const char*, const char*>>;

// A preset document as the plug-in writes it; the text also seeds the preset text fuzzer.
inline juce::String presetText (const juce::String& name, ParamList params)
{
    juce::XmlElement root ("PARAMETERS");
    if (name.isNotEmpty())
        root.setAttribute ("presetName", name);
    for (const auto& [id, value] : params)
    {
        auto* p = root.createNewChildElement ("PARAM");
        p->setAttribute ("id", id);
        p->setAttribute ("value", value);
    }
    const auto text = root.toString();
    saveSeed ("PresetTextFuzzer", text);
    return text;
}

struct Scanned
{
    bool ok = false;
    juce::String name;
    std::array<uint8_t, 12> fingerprint {};
    uint8_t flags = 0;
};

inline Scanned scanText (const juce::String& text)
{
    Scanned s;
    s.ok = PresetLibrary::parsePresetText (text.toRawUTF8(), text.getNumBytesAsUTF8(), s.name, s.fingerprint, s.flags);
    return s;
}

inline void setEnv (const char* name, const juce::File& f) { setenv (name, f.getFullPathName().toRawUTF8(), 1); }

// A fresh presets root and data folder for one test; the library built inside the scope sees them.
class LibraryFolders
{
public:
    LibraryFolders()
    {
        base = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("tw-library", "", false);
        presets = base.getChildFile ("presets");
        data = base.getChildFile ("data");
        presets.createDirectory();
        savedPresets = std::getenv ("CW_PRESET_DIR");
        savedData = std::getenv ("CW_DATA_DIR");
        setEnv ("CW_PRESET_DIR", presets);
        setEnv ("CW_DATA_DIR", data);
    }

    ~LibraryFolders()
    {
        restore ("CW_PRESET_DIR", savedPresets);
        restore ("CW_DATA_DIR", savedData);
        base.deleteRecursively();
    }

    // Writes a preset below the presets root; returns the file.
    juce::File write (const juce::String& relPath, const juce::String& text) const
    {
        auto f = presets.getChildFile (relPath);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        return f;
    }

    juce::File base, presets, data;

private:
    static void restore (const char* name, const juce::String& value)
    {
        if (value.isEmpty())
            unsetenv (name);
        else
            setenv (name, value.toRawUTF8(), 1);
    }

    juce::String savedPresets, savedData;
};

// Starts a scan (or rescan) and runs the message loop until its final result is installed.
inline bool scanAndWait (PresetLibrary& library, int timeoutMs = 20000)
{
    library.rescan();
    return testkit::pumpMessagesUntil ([&] { return ! library.scanning; }, timeoutMs);
}

// What tells a file's versions apart: its inode and its modification time to the nanosecond
// (juce::File sets times in whole seconds only).
struct FileStamp
{
    ino_t inode = 0;
    timespec mtime {};
    bool operator== (const FileStamp& o) const
    {
        return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

inline FileStamp fileStamp (const juce::File& f)
{
    struct stat s {};
    EXPECT_EQ (stat (f.getFullPathName().toRawUTF8(), &s), 0) << f.getFullPathName();
    return { s.st_ino, modificationTimeOf (s) };
}

inline void setModificationTime (const juce::File& f, timespec mtime)
{
    const timespec times[2] { { 0, UTIME_OMIT }, mtime };
    EXPECT_EQ (utimensat (AT_FDCWD, f.getFullPathName().toRawUTF8(), times, 0), 0) << f.getFullPathName();
}

inline PresetLibrary::Entry fileEntry (const juce::String& id, const juce::String& name)
{
    PresetLibrary::Entry e;
    e.id = id;
    e.name = name;
    e.kind = PresetLibrary::userKind;
    PresetLibrary::finaliseEntry (e);
    return e;
}
}
