# Runs lv2info on the built bundle and checks that it describes the instrument under its URI.
get_filename_component(parent "${LV2_DIR}" DIRECTORY)
set(ENV{LV2_PATH} "${parent}")
execute_process(COMMAND lv2info "${URI}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lv2info failed (${rc}): ${err}")
endif()
foreach(expected "${URI}" "Name:[ \t]+Tonewarden Pro" "Has latency:[ \t]+yes" "Presets:[ \t]*\n[ \t]+Init\n")
    if(NOT out MATCHES "${expected}")
        message(FATAL_ERROR "lv2info output lacks '${expected}':\n${out}")
    endif()
endforeach()
# No e-mail that resolves to the bundle's own file.
if(out MATCHES "Author Email:[ \t]+file:")
    message(FATAL_ERROR "lv2info shows a file as the author's e-mail:\n${out}")
endif()
message(STATUS "lv2info: ok")

# lilv shows the class only with the LV2 core ontology installed; the bundle itself must declare it.
file(READ "${LV2_DIR}/dsp.ttl" dsp)
string(FIND "${dsp}" "a lv2:InstrumentPlugin" at)
if(at EQUAL -1)
    message(FATAL_ERROR "dsp.ttl does not declare an instrument")
endif()
