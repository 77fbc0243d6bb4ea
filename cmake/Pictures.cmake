# Pictures: resources/pictures.table names, for each picture the program shows that is not an
# image file of its own, a breeze-icon-theme icon or one of our drawings in resources/pictures/.
# Each row becomes an alias in a generated .qrc, so the repository keeps no copy of the theme;
# the picture reader (src/app/pictures.*) draws it at the row's size, colour and state.

set(QUVARIN_ICON_THEME_DIR /usr/share/icons/breeze CACHE PATH "The installed breeze icon theme")
set(_pictures_table ${CMAKE_SOURCE_DIR}/resources/pictures.table)
set(_pictures_own ${CMAKE_SOURCE_DIR}/resources/pictures)

if(NOT EXISTS ${QUVARIN_ICON_THEME_DIR}/index.theme)
  message(FATAL_ERROR "The icon theme is missing (${QUVARIN_ICON_THEME_DIR}): install Debian's package "
                      "breeze-icon-theme (scripts/install-deps.sh does), then configure again.")
endif()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_pictures_table})
file(STRINGS ${_pictures_table} _rows REGEX "^[^#].*[|]")
set(_qrc "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
string(APPEND _qrc "    <file alias=\"pictures/pictures.table\">${_pictures_table}</file>\n")
set(_missing "")
foreach(_row IN LISTS _rows)
  string(REPLACE "|" ";" _cells "${_row}")
  list(GET _cells 0 _path)
  list(GET _cells 1 _source)
  string(STRIP "${_path}" _path)
  string(STRIP "${_source}" _source)
  set(_file "")
  if(_source MATCHES "^breeze:([^/]+)/(.+)$")
    # The theme's scalable icons come in several design sizes; the toolbar size reads best.
    foreach(_size 22 32 24 16 48 64)
      set(_candidate ${QUVARIN_ICON_THEME_DIR}/${CMAKE_MATCH_1}/${_size}/${CMAKE_MATCH_2}.svg)
      if(EXISTS ${_candidate})
        set(_file ${_candidate})
        break()
      endif()
    endforeach()
  elseif(_source MATCHES "^own:(.+)$" AND EXISTS ${_pictures_own}/${CMAKE_MATCH_1})
    set(_file ${_pictures_own}/${CMAKE_MATCH_1})
  endif()
  if(NOT _file)
    string(APPEND _missing "\n  ${_path}: ${_source}")
    continue()
  endif()
  string(REPLACE "&" "&amp;" _alias "${_path}")
  string(APPEND _qrc "    <file alias=\"${_alias}\">${_file}</file>\n")
endforeach()
if(_missing)
  message(FATAL_ERROR "resources/pictures.table names pictures that are not there (is breeze-icon-theme "
                      "the version scripts/install-deps.sh installs?):${_missing}")
endif()
string(APPEND _qrc "</qresource>\n</RCC>\n")
set(QUVARIN_PICTURES_QRC ${CMAKE_BINARY_DIR}/pictures/pictures.qrc)
# Written only when it changes, so a re-configure does not rebuild the resources.
file(CONFIGURE OUTPUT ${QUVARIN_PICTURES_QRC} CONTENT "${_qrc}" @ONLY)

# The picture reader (src/app/pictures.cpp) is a static image plugin drawing with Qt SVG. Its plugin
# macros need QT_STATICPLUGIN before any Qt header, so it skips the precompiled header; it alone
# sees Qt SVG's headers, so every other compile line (and its ccache entry) stays as it was.
find_package(Qt5Svg 5.15 REQUIRED)
set(_pictures_reader ${CMAKE_SOURCE_DIR}/src/app/pictures.cpp)
get_target_property(_svg_includes Qt5::Svg INTERFACE_INCLUDE_DIRECTORIES)
set_source_files_properties(${_pictures_reader} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
                            INCLUDE_DIRECTORIES "${_svg_includes}")
function(quvarin_link_pictures target)
  target_link_libraries(${target} PRIVATE $<LINK_ONLY:Qt5::Svg>)
endfunction()
