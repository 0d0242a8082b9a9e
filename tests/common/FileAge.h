#pragma once

// Sets a file's (or a link's own) modification time to secondsAgo before now: a file left there
// long ago, as a stopped writer's temporary or a user's old backup is.
#include <juce_core/juce_core.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace testkit
{
inline bool ageBy (const juce::File& file, int secondsAgo)
{
    const auto when = time (nullptr) - secondsAgo;
    const timespec times[2] = { { when, 0 }, { when, 0 } };
    return utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
} // namespace testkit
