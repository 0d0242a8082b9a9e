# Removes the empty manufacturer e-mail line ("foaf:mbox <> ;") from a generated LV2 dsp.ttl.
file(READ "${TTL}" ttl)
string(REGEX REPLACE "[ \t]*foaf:mbox <> ;\n" "" cleaned "${ttl}")
if(NOT cleaned STREQUAL ttl)
    file(WRITE "${TTL}" "${cleaned}")
endif()
