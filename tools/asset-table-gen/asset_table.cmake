# Build folders share web/dist: the web build and the reading of its output hold a lock on
# package.json, so that two builds never see each other's half-written files.
find_program(VELKA_FLOCK flock)
set(VELKA_WEB_LOCK)
if(VELKA_FLOCK)
  set(VELKA_WEB_LOCK ${VELKA_FLOCK} ${PROJECT_SOURCE_DIR}/package.json)
endif()

# velka_asset_table(OUTPUT file.cpp ROOT dir FUNCTION namespace::name [INCLUDE header]
#                   [DEPENDS files...] [WEB_LOCK])
# Generates a source file defining `const framework::EmbeddedAssetTable& namespace::name()` that
# holds every file under ROOT. WEB_LOCK: ROOT is the web build's output; without its index.html
# the build fails and says to run `npm run build`, unless VELKA_ALLOW_BUILTIN_PAGE is on, which
# embeds a built-in index.html instead.
function(velka_asset_table)
  cmake_parse_arguments(ARG "WEB_LOCK" "OUTPUT;ROOT;FUNCTION;INCLUDE" "DEPENDS" ${ARGN})
  set(include_args)
  if(ARG_INCLUDE)
    set(include_args --include ${ARG_INCLUDE})
  endif()
  set(lock)
  set(built_in_page)
  if(ARG_WEB_LOCK)
    set(lock ${VELKA_WEB_LOCK})
    if(VELKA_ALLOW_BUILTIN_PAGE)
      set(built_in_page --built-in-page)
    endif()
  endif()
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${lock} $<TARGET_FILE:asset-table-gen> --root ${ARG_ROOT} --output ${ARG_OUTPUT}
            --function ${ARG_FUNCTION} ${include_args} ${built_in_page}
    DEPENDS asset-table-gen ${ARG_DEPENDS}
    COMMENT "Embedding ${ARG_ROOT}"
    VERBATIM)
endfunction()

# velka_web_build(STAMP_VAR): when the web project exists (web/index.html and a "build" script in
# package.json), runs `npm run build` whenever a web source changes, and sets STAMP_VAR to the
# file that marks a finished build; otherwise sets it empty.
function(velka_web_build stamp_var)
  set(web ${PROJECT_SOURCE_DIR}/web)
  set(package ${PROJECT_SOURCE_DIR}/package.json)
  set(${stamp_var} "" PARENT_SCOPE)
  if(NOT EXISTS ${package})
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${package})
  file(READ ${package} package_text)
  string(JSON build_script ERROR_VARIABLE no_build_script GET "${package_text}" scripts build)
  # Watching web/ itself notices the project appearing.
  file(GLOB web_entries CONFIGURE_DEPENDS LIST_DIRECTORIES true ${web}/*)
  if(no_build_script OR NOT EXISTS ${web}/index.html)
    return()
  endif()

  set(sources ${package})
  if(EXISTS ${PROJECT_SOURCE_DIR}/package-lock.json)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/package-lock.json)
  endif()
  foreach(entry ${web_entries})
    get_filename_component(name ${entry} NAME)
    if(name STREQUAL "dist" OR name STREQUAL "node_modules")
      continue()
    endif()
    if(IS_DIRECTORY ${entry})
      file(GLOB_RECURSE files CONFIGURE_DEPENDS ${entry}/*)
      list(APPEND sources ${files})
    else()
      list(APPEND sources ${entry})
    endif()
  endforeach()

  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/web-build.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${VELKA_WEB_LOCK} npm run build
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DEPENDS ${sources}
    COMMENT "Building the web interface"
    VERBATIM)
  set(${stamp_var} ${stamp} PARENT_SCOPE)
endfunction()
