# Run by `cmake --install`, where CMAKE_INSTALL_PREFIX is the prefix really installed into (--prefix),
# not the one configured: the desktop entries name the installed command and program by their full
# paths. Given by the install rule (resources/CMakeLists.txt):
#   QS_DESKTOP_TEMPLATES  the templates, each written under its name without ".in"
#   QS_DESKTOP_BINDIR, QS_DESKTOP_LIBEXECDIR, QS_DESKTOP_DATADIR  as GNUInstallDirs has them

# `path` as one argument of an Exec key: quoted where it holds a character the format reserves, "%"
# doubled so it is no field code, backslashes doubled once more as every string value has them.
function(qs_desktop_exec_argument out path)
  if(path MATCHES "[\n\r\t]")
    message(FATAL_ERROR "A desktop entry cannot name ${path}: the path holds a line break or tab")
  endif()
  string(REPLACE "%" "%%" argument "${path}")
  if(argument MATCHES "[ \"'\\\\><~|&;$*?#`()]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" argument "${argument}")
    set(argument "\"${argument}\"")
  endif()
  string(REPLACE "\\" "\\\\" argument "${argument}")
  set(${out} "${argument}" PARENT_SCOPE)
endfunction()

# A folder of GNUInstallDirs (relative to the prefix unless given whole) as a full path.
function(qs_installed_folder out folder)
  if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
  string(REGEX REPLACE "/+" "/" folder "${folder}")
  cmake_path(NORMAL_PATH folder)
  string(REGEX REPLACE "(.)/$" "\\1" folder "${folder}")
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

qs_installed_folder(bindir "${QS_DESKTOP_BINDIR}")
qs_installed_folder(libexecdir "${QS_DESKTOP_LIBEXECDIR}")
qs_installed_folder(datadir "${QS_DESKTOP_DATADIR}")
qs_desktop_exec_argument(QS_COMMAND_EXECUTABLE "${bindir}/quillstack")
qs_desktop_exec_argument(QS_PROGRAM_EXECUTABLE "${libexecdir}/quillstack")
foreach(template IN LISTS QS_DESKTOP_TEMPLATES)
  cmake_path(GET template FILENAME name)
  string(REGEX REPLACE "\\.in$" "" name "${name}")
  set(entry "${datadir}/applications/${name}")
  message(STATUS "Installing: $ENV{DESTDIR}${entry}")
  configure_file("${template}" "$ENV{DESTDIR}${entry}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
endforeach()

# quillstack: links reach the command through the desktop's cache of which entry handles what; a
# staged install (DESTDIR) leaves that to the package's own triggers.
find_program(QS_UPDATE_DESKTOP_DATABASE update-desktop-database)
if(QS_UPDATE_DESKTOP_DATABASE AND "$ENV{DESTDIR}" STREQUAL "")
  execute_process(COMMAND "${QS_UPDATE_DESKTOP_DATABASE}" -q "${datadir}/applications"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(WARNING "update-desktop-database ${datadir}/applications failed (${status}): "
                    "quillstack: links may not open Quillstack until the desktop refreshes its cache")
  endif()
endif()
