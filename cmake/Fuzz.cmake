# keel_fuzz_target(NAME SOURCE <file> REPLAY_MAIN <file> SEEDS <dir> LIBRARIES <targets>...)
#
# A fuzz body (LLVMFuzzerTestOneInput in SOURCE) built twice: into a plain driver
# `NAME_replay` (REPLAY_MAIN), so an ordinary test run replays the seeds as test `NAME.seeds`,
# and, with KEEL_FUZZ under clang, into the libFuzzer binary `NAME`.
function(keel_fuzz_target name)
    cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "SOURCE;REPLAY_MAIN;SEEDS" "LIBRARIES")
    add_library(${name}_body STATIC ${FUZZ_SOURCE})
    target_link_libraries(${name}_body PUBLIC ${FUZZ_LIBRARIES})
    keel_warnings(${name}_body)

    add_executable(${name}_replay ${FUZZ_REPLAY_MAIN})
    target_link_libraries(${name}_replay PRIVATE ${name}_body)
    keel_warnings(${name}_replay)
    add_test(NAME ${name}.seeds COMMAND ${name}_replay ${FUZZ_SEEDS})

    if(KEEL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_executable(${name} ${FUZZ_SOURCE})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${name} PRIVATE ${FUZZ_LIBRARIES})
        keel_warnings(${name})
    endif()
endfunction()
