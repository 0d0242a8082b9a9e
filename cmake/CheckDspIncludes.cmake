# Fails when a file of the sound (engine/ and effects/ under ROOT) includes the processor, the
# window, the library, the import or a JUCE module other than the DSP ones, so the sound stays
# usable without a window or a host.
#   cmake -DROOT=<folder holding engine/ and effects/> -P CheckDspIncludes.cmake
if(NOT ROOT)
    message(FATAL_ERROR "CheckDspIncludes: pass -DROOT=<folder>")
endif()

set(allowed_juce juce_core juce_audio_basics juce_audio_formats juce_dsp)
file(GLOB_RECURSE files LIST_DIRECTORIES FALSE
    "${ROOT}/engine/*.h" "${ROOT}/engine/*.cpp" "${ROOT}/effects/*.h" "${ROOT}/effects/*.cpp")
list(SORT files)

set(faults "")
foreach(file IN LISTS files)
    file(STRINGS "${file}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"]")
            continue()
        endif()
        set(included "${CMAKE_MATCH_1}")
        set(bad FALSE)
        if(included MATCHES "(^|/)(processor|editor|library|import)/")
            set(bad TRUE)
        elseif(included MATCHES "^(juce_[a-z0-9_]+)/")
            list(FIND allowed_juce "${CMAKE_MATCH_1}" found)
            if(found EQUAL -1)
                set(bad TRUE)
            endif()
        elseif(included MATCHES "^JuceHeader\\.h$")
            set(bad TRUE)
        endif()
        if(bad)
            file(RELATIVE_PATH shown "${ROOT}" "${file}")
            string(APPEND faults "  ${shown}:${number}: #include ${included}\n")
        endif()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "engine/ and effects/ include only each other and JUCE's DSP modules "
                        "(${allowed_juce}):\n${faults}")
endif()
list(LENGTH files count)
message(STATUS "engine/ and effects/: ${count} files, no include of the processor, window or GUI")
