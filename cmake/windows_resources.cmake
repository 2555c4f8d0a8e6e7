# Windows resources (icon, version information, manifest) for a program of the project.
#
#   porteval_windows_resources(TARGET FILE_NAME DESCRIPTION [ICON name])
#
# ICON names one of our icons, resources/icons/<name>.ico.
# Does nothing when not building for Windows. The version is the project's (project() in the
# top folder), so every program and the installer carry the same one.

function(porteval_windows_resources target fileName description)
    if(NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 3 ARG "" "ICON" "")
    set(PORTEVAL_RC_FILE_NAME "${fileName}")
    get_filename_component(PORTEVAL_RC_INTERNAL_NAME "${fileName}" NAME_WE)
    set(PORTEVAL_RC_DESCRIPTION "${description}")
    set(PORTEVAL_RC_MANIFEST "${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest")
    set(PORTEVAL_RC_ICON "")
    if(ARG_ICON)
        set(PORTEVAL_RC_ICON "${PROJECT_SOURCE_DIR}/resources/icons/${ARG_ICON}.ico")
        if(NOT EXISTS "${PORTEVAL_RC_ICON}")
            message(FATAL_ERROR "Icon ${PORTEVAL_RC_ICON} is missing")
        endif()
    endif()
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in" "${rc}" @ONLY)
    target_sources(${target} PRIVATE "${rc}")
    set_property(SOURCE "${rc}" APPEND PROPERTY OBJECT_DEPENDS
                 "${PORTEVAL_RC_MANIFEST}" ${PORTEVAL_RC_ICON})
endfunction()
