# The backend's decoders of what peers and files send, each with just the
# sources it needs, for the trees that build them without the rest of the
# backend: the sanitizer tree (tolmo_decoder_tree.cmake) and the libFuzzer
# projects. A dependency missing here fails their links, not the main tree.
get_filename_component(TOLMO_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(TOLMO_ERROR_SOURCES
  ${TOLMO_ROOT}/src/lib/app_error.cpp
  ${TOLMO_ROOT}/src/lib/debug_quote.cpp
  ${TOLMO_ROOT}/engine-binding/vt_error.cpp)

# The age reader and writer (passphrase files of backups and sync).
file(GLOB TOLMO_AGE_SOURCES CONFIGURE_DEPENDS ${TOLMO_ROOT}/src/age/*.cpp)

# The SOCKS5 request parser of dynamic forwards.
set(TOLMO_SOCKS5_SOURCES
  ${TOLMO_ROOT}/src/ssh/forward/socks5_handshake.cpp
  ${TOLMO_ROOT}/src/lib/unicode_text.cpp)

# The SFTP client's packet codec and request bookkeeping.
set(TOLMO_SFTP_CODEC_SOURCES
  ${TOLMO_ROOT}/src/sftp/client.cpp
  ${TOLMO_ROOT}/src/sftp/dir_reader.cpp
  ${TOLMO_ROOT}/src/sftp/entry_name.cpp
  ${TOLMO_ROOT}/src/sftp/file_attrs.cpp
  ${TOLMO_ROOT}/src/sftp/packet_reader.cpp
  ${TOLMO_ROOT}/src/sftp/packet_writer.cpp
  ${TOLMO_ROOT}/src/sftp/protocol.cpp
  ${TOLMO_ROOT}/src/sftp/remote_path.cpp
  ${TOLMO_ROOT}/src/sftp/server_packet.cpp
  ${TOLMO_ROOT}/src/sftp/sftp_error.cpp
  ${TOLMO_ROOT}/src/lib/unicode_text.cpp)

# What the SFTP panel makes of decoded replies: entries, paths, progress.
set(TOLMO_SFTP_MODEL_SOURCES
  ${TOLMO_ROOT}/src/sftp/remote_entry.cpp
  ${TOLMO_ROOT}/src/sftp/progress_meter.cpp
  ${TOLMO_ROOT}/src/text/unicode_case.cpp
  ${TOLMO_ROOT}/src/wire/replies/sftp_entry.cpp
  ${TOLMO_ROOT}/src/lib/json_writer.cpp)

# The backup archive reader: the zip opened from memory, its allowed
# entries extracted into a staging folder, the manifest parsed.
set(TOLMO_ARCHIVE_READER_SOURCES
  ${TOLMO_ROOT}/src/backup/zip_archive.cpp
  ${TOLMO_ROOT}/src/backup/extract_entries.cpp
  ${TOLMO_ROOT}/src/backup/manifest.cpp
  ${TOLMO_ROOT}/src/backup/backup_files.cpp
  ${TOLMO_ROOT}/src/backup/durable_dir.cpp
  ${TOLMO_ROOT}/src/lib/temp_file.cpp)

# The decoder of the page's command arguments and records.
file(GLOB TOLMO_WIRE_DECODER_SOURCES CONFIGURE_DEPENDS ${TOLMO_ROOT}/src/wire/decode/*.cpp)
list(APPEND TOLMO_WIRE_DECODER_SOURCES
  ${TOLMO_ROOT}/src/config/theme.cpp
  ${TOLMO_ROOT}/src/config/ui_prefs.cpp
  ${TOLMO_ROOT}/src/lib/diagnostic_log.cpp)

# The config.toml reader and writer with the value types they fill.
set(TOLMO_CONFIG_READER_SOURCES
  ${TOLMO_ROOT}/src/config/config_toml_reader.cpp
  ${TOLMO_ROOT}/src/config/config_toml_writer.cpp
  ${TOLMO_ROOT}/src/config/number_ranges.cpp
  ${TOLMO_ROOT}/src/config/theme.cpp
  ${TOLMO_ROOT}/src/config/ui_prefs.cpp
  ${TOLMO_ROOT}/src/lib/unicode_text.cpp
  ${TOLMO_ROOT}/src/lib/diagnostic_log.cpp)
