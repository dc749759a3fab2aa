# keel_embed(<target> SYMBOL ns::name FILE path [TEXT] [BROTLI])
# Adds a generated source to <target> that defines the file's bytes as one constant.
function(keel_embed target)
    cmake_parse_arguments(E "TEXT;BROTLI" "SYMBOL;FILE" "" ${ARGN})
    get_filename_component(_abs "${E_FILE}" ABSOLUTE)
    string(REPLACE "::" "_" _stem "${E_SYMBOL}")
    set(_out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${_stem}.cpp")
    set(_flags "")
    if(E_TEXT)
        list(APPEND _flags --text)
    endif()
    if(E_BROTLI)
        list(APPEND _flags --brotli)
    endif()
    add_custom_command(OUTPUT "${_out}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/embedded"
        COMMAND embed --symbol ${E_SYMBOL} --out "${_out}" ${_flags} "${_abs}"
        DEPENDS embed "${_abs}"
        COMMENT "Embedding ${E_FILE}" VERBATIM)
    target_sources(${target} PRIVATE "${_out}")
endfunction()
