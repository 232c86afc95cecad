# The backend's decoders of outside input, built alone beside the engine
# (TOLMO_ENGINE_ONLY with TOLMO_DECODERS): their unit tests, and every fuzz
# target run over its seed files by a plain main instead of libFuzzer, so
# the asan preset puts them under AddressSanitizer and UBSan without
# building the rest of the backend.
include(${CMAKE_CURRENT_LIST_DIR}/tolmo_decoder_sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/tolmo_optimized_sources.cmake)

find_package(PkgConfig REQUIRED)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(TOLMO_DECODER_PKG REQUIRED IMPORTED_TARGET libsodium libzip zlib icu-uc tomlplusplus)

set(decoder_sources ${TOLMO_ERROR_SOURCES} ${TOLMO_AGE_SOURCES} ${TOLMO_SOCKS5_SOURCES} ${TOLMO_SFTP_CODEC_SOURCES}
                    ${TOLMO_SFTP_MODEL_SOURCES} ${TOLMO_ARCHIVE_READER_SOURCES} ${TOLMO_WIRE_DECODER_SOURCES}
                    ${TOLMO_CONFIG_READER_SOURCES})
list(REMOVE_DUPLICATES decoder_sources)
add_library(tolmo_decoders STATIC ${decoder_sources})
set_target_properties(tolmo_decoders PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
tolmo_optimize_sources(${TOLMO_ROOT}/src)
target_include_directories(tolmo_decoders PUBLIC ${TOLMO_ROOT}/src ${TOLMO_ROOT} ${TOLMO_ROOT}/engine-binding)
target_link_libraries(tolmo_decoders PUBLIC PkgConfig::TOLMO_DECODER_PKG nlohmann_json::nlohmann_json)

set(decoder_tests
  ${TOLMO_ROOT}/src/ssh/tests/socks5_handshake_test.cpp
  ${TOLMO_ROOT}/src/wire/tests/wire_decode_test.cpp)
file(GLOB age_tests CONFIGURE_DEPENDS ${TOLMO_ROOT}/src/age/tests/*_test.cpp)
file(GLOB sftp_tests CONFIGURE_DEPENDS ${TOLMO_ROOT}/src/sftp/tests/*_test.cpp)
tolmo_add_gtests(LABEL unit PREFIX decoders_ LIBS tolmo_decoders SOURCES ${decoder_tests} ${age_tests} ${sftp_tests})

# tolmo_add_seed_replay(<fuzz source> <libraries...>): the fuzz target's
# entry point over every file in seeds/<name> beside it, as test
# "seeds_<name>".
function(tolmo_add_seed_replay source)
  get_filename_component(name "${source}" NAME_WE)
  get_filename_component(dir "${source}" DIRECTORY)
  add_executable(${name}_replay ${source} ${TOLMO_ROOT}/fuzz/seed_replay.cpp)
  target_link_libraries(${name}_replay PRIVATE ${ARGN})
  add_test(NAME seeds_${name} COMMAND ${name}_replay ${dir}/seeds/${name})
  set_tests_properties(seeds_${name} PROPERTIES LABELS unit)
endfunction()

foreach(source ${TOLMO_ROOT}/fuzz/age_fuzz.cpp ${TOLMO_ROOT}/src/ssh/tests/fuzz/socks5_handshake_fuzz.cpp
               ${TOLMO_ROOT}/src/sftp/tests/fuzz/sftp_client_fuzz.cpp
               ${TOLMO_ROOT}/src/backup/tests/fuzz/archive_reader_fuzz.cpp
               ${TOLMO_ROOT}/src/config/tests/fuzz/config_reader_fuzz.cpp)
  tolmo_add_seed_replay(${source} tolmo_decoders)
endforeach()
file(GLOB engine_fuzzers CONFIGURE_DEPENDS ${TOLMO_ROOT}/engine/fuzz/*_fuzz.cpp)
foreach(source IN LISTS engine_fuzzers)
  tolmo_add_seed_replay(${source} tvt_static)
endforeach()
