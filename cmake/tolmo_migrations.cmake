# Compiles the SQL texts in migrations/ into the given target through a
# generated source (see tools/embed_migrations.cmake).
function(tolmo_embed_migrations target)
  file(GLOB sql_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/migrations/*.sql)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/schema_migrations_embedded.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DMIGRATIONS_DIR=${PROJECT_SOURCE_DIR}/migrations -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/tools/embed_migrations.cmake
    DEPENDS ${sql_files} ${PROJECT_SOURCE_DIR}/tools/embed_migrations.cmake
    COMMENT "Embedding database migrations"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
