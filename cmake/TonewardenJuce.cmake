# JUCE's modules are INTERFACE libraries that carry their .cpp files. Compile them exactly once
# into tw_juce and re-export the modules' definitions and include folders, so the plug-in, the
# tools, the tests and the benchmarks all share the same objects.

set(TW_JUCE_CONFIG
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

function(tw_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name} PRIVATE ${ARG_MODULES}
        juce::juce_recommended_config_flags PkgConfig::TW_CODECS)
    target_compile_definitions(${name} PRIVATE ${TW_JUCE_CONFIG} ${ARG_DEFINITIONS})
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_link_libraries(${name} INTERFACE PkgConfig::TW_CODECS juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# The sound (engine and effects) sees only these modules: no window, no host, no devices.
set(TW_JUCE_DSP_MODULES juce_core juce_audio_basics juce_audio_formats juce_dsp)
tw_add_juce_library(tw_juce_dsp MODULES juce::juce_dsp)

# Everything else goes into tw_juce, which leaves the DSP modules' sources to tw_juce_dsp. Source
# properties belong to a folder, hence a folder of its own.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/juce-app ${CMAKE_BINARY_DIR}/juce-app)
