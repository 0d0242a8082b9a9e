/*
 * Stages the bytes in the target's own folder, then replaces the target; only placed counts as
 * success.
 */
#include "library/FileReplace.h"

#include "library/StagedFile.h"

bool replaceFileAtomically (const juce::File& target, const void* data, size_t size)
{
    if (target.getFullPathName().isEmpty())
        return false;
    StagedFile staged (target.getParentDirectory(), data, size);
    return staged.replace (target) == StagedFile::Outcome::placed;
}
