# Sources compiled optimised in every build type, outside the unity batches:
# at -O0 one scrypt derivation at age's work factor 18 takes seconds instead
# of half a second, and the tests open such files. The same holds for the
# Blowfish rounds of bcrypt_pbkdf, which every encrypted OpenSSH key costs.
# The JSON writer, its UTF-8 check and the SQL result writer are timed too: a
# page's statement must have its result written within its time limit.
#   tolmo_optimize_sources(<directory holding src/'s modules>)
function(tolmo_optimize_sources src_dir)
  set_source_files_properties(${src_dir}/age/scrypt.cpp ${src_dir}/ssh/keys/eks_blowfish.cpp
    ${src_dir}/ssh/keys/bcrypt_pbkdf.cpp ${src_dir}/lib/json_writer.cpp ${src_dir}/lib/unicode_text.cpp
    ${src_dir}/db/result_text.cpp PROPERTIES
    COMPILE_OPTIONS -O2
    SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
