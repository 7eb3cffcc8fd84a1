# moxiwell_library(<name>
#   [SOURCES <C++ files>...]     the folder's C++ files, headers included
#   [QML <QML files>...]         the folder's QML files
#   [QML_MODULE]                 a QML module even without QML files (C++ types for QML)
#   [PUBLIC <targets>...]        what the folder's headers use
#   [PRIVATE <targets>...])      what only its .cpp and QML files use
#
# One static library per source folder, called from the folder's own CMakeLists.txt and
# named after it: src/panel/row is moxiwell_panel_row.
#
# Includes are written from src/ ("panel/row/row_rules.h"), yet src/ is on nobody's include
# path: each library has an include root of its own (build/include/<name>) holding one link
# per header of its folder, under the folder's path, and nothing else. A library sees
# the headers of the libraries it links and no others, so an include that runs up the
# layers (or into a folder the library does not name) fails to build.
#
# With QML files, or with QML_MODULE, the folder is also the QML module named after its
# path (src/panel/row: "Moxiwell.Panel.Row", files under qrc:/qt/qml/Moxiwell/Panel/Row/).
# Linking the library links the module's plugin too, so every program or test that links a
# view has its QML types registered; QML files import the modules of the types they use.
function(moxiwell_library name)
  cmake_parse_arguments(PARSE_ARGV 1 L "QML_MODULE" "" "SOURCES;QML;PUBLIC;PRIVATE")
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "moxiwell_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()

  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" expected "moxiwell_${folder}")
  if(NOT name STREQUAL expected)
    message(FATAL_ERROR "The library of src/${folder} is named ${expected}, not ${name}")
  endif()

  # The include root: src/<folder>/<header> as build/include/<name>/<folder>/<header>, for
  # the headers of this folder alone (not of its subfolders).
  set(root "${PROJECT_BINARY_DIR}/include/${name}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/${folder}")
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
    "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  foreach(header IN LISTS headers)
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${root}/${folder}/${header}"
      SYMBOLIC)
  endforeach()

  add_library(${name} STATIC ${L_SOURCES})
  # The QML type registration includes each header by its bare name.
  target_include_directories(${name} PUBLIC "${root}" PRIVATE "${root}/${folder}")
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE} moxiwell_warnings)

  if(NOT L_QML AND NOT L_QML_MODULE)
    return()
  endif()
  string(REPLACE "/" ";" parts "${folder}")
  set(uri Moxiwell)
  foreach(part IN LISTS parts)
    string(SUBSTRING "${part}" 0 1 first)
    string(SUBSTRING "${part}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND uri ".${first}${rest}")
  endforeach()
  # The modules this one uses, for the QML tools.
  set(dependencies "")
  foreach(target IN LISTS L_PUBLIC L_PRIVATE)
    if(TARGET ${target})
      get_target_property(used ${target} MOXIWELL_QML_URI)
      if(used)
        list(APPEND dependencies ${used})
      endif()
    endif()
  endforeach()
  set(dependency_args "")
  if(dependencies)
    set(dependency_args DEPENDENCIES ${dependencies})
  endif()
  qt_add_qml_module(${name}
    URI ${uri}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    QML_FILES ${L_QML}
    ${dependency_args}
  )
  set_target_properties(${name} PROPERTIES MOXIWELL_QML_URI ${uri})
  target_link_libraries(${name} INTERFACE ${name}plugin)
endfunction()

# Fails the configure step when a target of the source tree puts the whole of src/ on an
# include path: every library of src/ is declared with moxiwell_library().
function(moxiwell_check_include_roots)
  set(dirs "${PROJECT_SOURCE_DIR}")
  set(targets "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(children DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    get_property(own DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND dirs ${children})
    list(APPEND targets ${own})
  endwhile()
  foreach(target IN LISTS targets)
    foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(paths ${target} ${property})
      if(paths)
        foreach(path IN LISTS paths)
          if(path STREQUAL "${PROJECT_SOURCE_DIR}/src" OR path STREQUAL "${PROJECT_SOURCE_DIR}/src/")
            message(FATAL_ERROR "${target} puts src/ on its include path; declare the "
              "libraries of src/ with moxiwell_library() (cmake/MoxiwellLibrary.cmake)")
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
endfunction()
