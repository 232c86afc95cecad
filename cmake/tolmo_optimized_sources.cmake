# Sources compiled optimised in every build type, outside the unity batches:
# at -O0 one scrypt derivation at age's work factor 18 takes seconds instead
# of half a second, and the tests open such files.
#   tolmo_optimize_sources(<directory holding src/'s modules>)
function(tolmo_optimize_sources src_dir)
  set_source_files_properties(${src_dir}/age/scrypt.cpp PROPERTIES
    COMPILE_OPTIONS -O2
    SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
