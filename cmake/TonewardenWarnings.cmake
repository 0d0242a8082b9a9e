# Warnings for the product's own targets only; JUCE's headers come in as SYSTEM includes.
function(tw_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
        $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
endfunction()
