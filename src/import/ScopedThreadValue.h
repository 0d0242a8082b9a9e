#pragma once

namespace PresetImport
{
// A value installed for the calling thread while a scope lives, for steps deep inside a run that no
// argument reaches: the innermost installation is current, and the one before it returns when the
// scope ends. Each Slot type is a place of its own.
template <typename T, typename Slot>
class ScopedThreadValue
{
public:
    explicit ScopedThreadValue (const T& value) : previous (installed) { installed = &value; }
    ~ScopedThreadValue() { installed = previous; }

    ScopedThreadValue (const ScopedThreadValue&) = delete;
    ScopedThreadValue& operator= (const ScopedThreadValue&) = delete;

    // What this thread's innermost living scope installed; null outside every scope.
    static const T* current() noexcept { return installed; }

private:
    static inline thread_local const T* installed = nullptr;
    const T* previous;
};
} // namespace PresetImport
