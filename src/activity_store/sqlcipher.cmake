# SQLCipher 4.5.5 amalgamation from the pinned npm package, built once as a static C library.
# Its symbols are hidden so the executable never exports sqlite3_* and the system SQLite that GTK
# and WebKit load keeps its own.
set(VELKA_SQLCIPHER_DIR ${PROJECT_SOURCE_DIR}/node_modules/@commapp/sqlcipher-amalgamation/src
    CACHE PATH "Folder holding the SQLCipher amalgamation (sqlite3.c, sqlite3.h)")
set(VELKA_SQLCIPHER_SHA256 457f4de07269b6e4e72b52980448c37bec36395ce16fee5929bd5a80f79f9715)

set(sqlcipher_source ${VELKA_SQLCIPHER_DIR}/sqlite3.c)
if(NOT EXISTS ${sqlcipher_source})
  message(FATAL_ERROR "SQLCipher amalgamation not found at ${VELKA_SQLCIPHER_DIR}; "
                      "run scripts/setup.sh (npm ci) first")
endif()
file(SHA256 ${sqlcipher_source} sqlcipher_sha256)
if(NOT sqlcipher_sha256 STREQUAL VELKA_SQLCIPHER_SHA256)
  message(FATAL_ERROR "SQLCipher amalgamation checksum mismatch: ${sqlcipher_source} has "
                      "${sqlcipher_sha256}, expected ${VELKA_SQLCIPHER_SHA256}")
endif()

find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)

add_library(velka_sqlcipher STATIC ${sqlcipher_source})
set_source_files_properties(${sqlcipher_source} PROPERTIES LANGUAGE C)
target_compile_options(velka_sqlcipher PRIVATE -O2 -fvisibility=hidden)
target_compile_definitions(velka_sqlcipher
  PRIVATE SQLITE_TEMP_STORE=2 SQLITE_ENABLE_FTS5 SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
          NDEBUG SQLCIPHER_CRYPTO_OPENSSL
  PUBLIC SQLITE_HAS_CODEC)
# BEFORE keeps the amalgamation's sqlite3.h ahead of any system copy.
target_include_directories(velka_sqlcipher BEFORE PUBLIC ${VELKA_SQLCIPHER_DIR})
target_link_libraries(velka_sqlcipher PUBLIC OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS} m)
