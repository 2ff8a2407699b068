# Quillstack's GNOME Shell extension in the two forms GNOME loads: as written (GNOME 43 and 44, the
# `imports` of GJS) and as an ES module (GNOME 45 and later), which is made from the same file:
#
#   cmake -DSOURCE_DIR=<folder of extension.js and metadata.json> -DOUTPUT_DIR=<folder> -DFORM=module
#         -P cmake/GnomeShellExtension.cmake
#
# In the module form, the lines between "// imports-begin" and "// imports-end" (one
# `const {A, B} = imports.gi;`) become one `import A from 'gi://A';` per name, the lines between
# "// entry-begin" and "// entry-end" become `export default <the extension's class>;`, and
# metadata.json names the Shell versions of that form.
cmake_minimum_required(VERSION 3.25)

# The Shell versions the module form serves.
set(QS_GNOME_SHELL_VERSIONS_MODULE "\"45\", \"46\", \"47\", \"48\"")

function(qs_gnome_extension_fail message)
  message(FATAL_ERROR "GnomeShellExtension.cmake: ${message}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${SOURCE_DIR}/extension.js" script)
  file(READ "${SOURCE_DIR}/metadata.json" metadata)
  file(MAKE_DIRECTORY "${OUTPUT_DIR}")
  if(FORM STREQUAL "imports")
    file(WRITE "${OUTPUT_DIR}/extension.js" "${script}")
    file(WRITE "${OUTPUT_DIR}/metadata.json" "${metadata}")
    return()
  endif()
  if(NOT FORM STREQUAL "module")
    qs_gnome_extension_fail("FORM is imports or module, not '${FORM}'")
  endif()

  if(NOT script MATCHES "// imports-begin\n(.*)// imports-end\n")
    qs_gnome_extension_fail("extension.js has no imports block")
  endif()
  set(imports_block "${CMAKE_MATCH_0}")
  if(NOT CMAKE_MATCH_1 MATCHES "^const {([A-Za-z, ]+)} = imports\\.gi;\n$")
    qs_gnome_extension_fail("the imports block is not one `const {...} = imports.gi;`")
  endif()
  string(REPLACE "," ";" names "${CMAKE_MATCH_1}")
  set(module_imports "")
  foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    string(APPEND module_imports "import ${name} from 'gi://${name}';\n")
  endforeach()
  string(REPLACE "${imports_block}" "${module_imports}" script "${script}")

  if(NOT script MATCHES "// entry-begin\n.*function init\\(\\) {\n +return new ([A-Za-z]+)\\(\\);\n}\n// entry-end\n")
    qs_gnome_extension_fail("extension.js has no entry block whose init() returns a new extension")
  endif()
  string(REPLACE "${CMAKE_MATCH_0}" "export default ${CMAKE_MATCH_1};\n" script "${script}")
  file(WRITE "${OUTPUT_DIR}/extension.js" "${script}")

  if(NOT metadata MATCHES "\"shell-version\": \\[[^]]*\\]")
    qs_gnome_extension_fail("metadata.json names no shell-version")
  endif()
  string(REPLACE "${CMAKE_MATCH_0}" "\"shell-version\": [${QS_GNOME_SHELL_VERSIONS_MODULE}]" metadata
                 "${metadata}")
  file(WRITE "${OUTPUT_DIR}/metadata.json" "${metadata}")
  return()
endif()

# qs_add_gnome_shell_extension(TARGET SOURCE_DIR dir UUID uuid)
# Makes both forms among the program's resources, as gnome-shell-extension/<form>/<uuid> (the program
# installs the one its Shell loads for the user, where GNOME would find none), and installs them so;
# the form the Shell on this machine loads (QS_GNOME_SHELL_EXTENSION_FORM: imports or module; by
# default the form of the gnome-shell found at configure time, else imports) is installed once more
# into share/gnome-shell/extensions/<uuid>, where GNOME finds it.
function(qs_add_gnome_shell_extension target)
  cmake_parse_arguments(E "" "SOURCE_DIR;UUID" "" ${ARGN})
  set(outputs)
  set(copies "${QS_RESOURCE_BUILD_DIR}/gnome-shell-extension")
  foreach(form imports module)
    set(dir "${copies}/${form}/${E_UUID}")
    add_custom_command(
      OUTPUT "${dir}/extension.js" "${dir}/metadata.json"
      COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${E_SOURCE_DIR} -DOUTPUT_DIR=${dir} -DFORM=${form}
              -P ${CMAKE_SOURCE_DIR}/cmake/GnomeShellExtension.cmake
      DEPENDS "${E_SOURCE_DIR}/extension.js" "${E_SOURCE_DIR}/metadata.json"
              ${CMAKE_SOURCE_DIR}/cmake/GnomeShellExtension.cmake
      COMMENT "GNOME Shell extension, ${form} form"
      VERBATIM)
    list(APPEND outputs "${dir}/extension.js" "${dir}/metadata.json")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  install(DIRECTORY "${copies}" DESTINATION "${QS_RESOURCE_INSTALL_DIR}")

  if(NOT QS_GNOME_SHELL_EXTENSION_FORM)
    set(form imports)
    find_program(QS_GNOME_SHELL gnome-shell)
    if(QS_GNOME_SHELL)
      execute_process(COMMAND ${QS_GNOME_SHELL} --version OUTPUT_VARIABLE version ERROR_QUIET)
      if(version MATCHES "GNOME Shell ([0-9]+)" AND CMAKE_MATCH_1 GREATER_EQUAL 45)
        set(form module)
      endif()
    endif()
    set(QS_GNOME_SHELL_EXTENSION_FORM ${form} CACHE STRING
        "The form of the GNOME Shell extension installed: imports (GNOME 43, 44) or module (45 and later)")
  endif()
  install(DIRECTORY "${copies}/${QS_GNOME_SHELL_EXTENSION_FORM}/${E_UUID}"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions")
endfunction()
