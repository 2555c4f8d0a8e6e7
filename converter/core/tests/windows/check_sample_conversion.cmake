# Checks the sample conversions made by the Windows programs (cmake -P, run on the build machine).
#
#   -DSAMPLE=folder      holds project/ (the sample project) and none/, super2xsai/ (the outputs)
#   -DNATIVE_BIN=folder  optional: a native build's bin folder; its make-sample-project and
#                        porteval-cli make the same project and conversions, which must be the
#                        same bytes as the Windows ones
#
# Every source picture must have its outputs under the names the converter gives them ("°" is
# U+00B0, stored as UTF-8 by the build machine's file system), each a PNG file, and nothing else.
cmake_minimum_required(VERSION 3.21)

set(failures 0)
macro(fail message)
    message(SEND_ERROR "${message}")
    math(EXPR failures "${failures} + 1")
endmacro()

# The files under `folder`, relative to it, sorted.
function(files_under folder out)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
    list(SORT files)
    set(${out} "${files}" PARENT_SCOPE)
endfunction()

files_under(${SAMPLE}/project sources)
list(FILTER sources INCLUDE REGEX "\\.([bB][mM][pP]|[pP][nN][gG])$")
list(LENGTH sources sourceCount)
if(sourceCount EQUAL 0)
    message(FATAL_ERROR "No pictures in ${SAMPLE}/project")
endif()

# The outputs that the sources call for; character files are counted apart, as their number
# depends on the sheet's size.
set(expected "")
set(characterFolders "")
foreach(source IN LISTS sources)
    get_filename_component(category ${source} DIRECTORY)
    get_filename_component(stem ${source} NAME_WLE)
    if(category STREQUAL "CharSet")
        list(APPEND characterFolders "CharSet/${stem}")
    elseif(category STREQUAL "ChipSet")
        list(APPEND expected "ChipSet/${stem}/${stem}.png")
        foreach(n RANGE 1 16)
            list(APPEND expected "ChipSet/${stem}/AutoTile n°${n}.png")
        endforeach()
    else()
        list(APPEND expected "${category}/${stem}.png")
    endif()
endforeach()

foreach(filter none super2xsai)
    set(target ${SAMPLE}/${filter})
    files_under(${target} outputs)
    set(others "${outputs}")
    foreach(folder IN LISTS characterFolders)
        string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" pattern "${folder}")
        list(FILTER others EXCLUDE REGEX "^${pattern}/Character n°[1-9][0-9]*\\.png$")
        if(NOT EXISTS "${target}/${folder}/Character n°1.png")
            fail("${filter}: no \"${folder}/Character n°1.png\"")
        endif()
    endforeach()
    set(wanted "${expected}")
    list(SORT wanted)
    list(SORT others)
    if(NOT others STREQUAL wanted)
        set(missing "${wanted}")
        list(REMOVE_ITEM missing ${others})
        set(extra "${others}")
        list(REMOVE_ITEM extra ${wanted})
        fail("${filter}: missing outputs [${missing}], unexpected files [${extra}]")
    endif()
    foreach(output IN LISTS outputs)
        file(READ "${target}/${output}" signature LIMIT 8 HEX)
        if(NOT signature STREQUAL "89504e470d0a1a0a")
            fail("${filter}: ${output} is not a PNG file")
        endif()
    endforeach()
    list(LENGTH outputs count)
    message(STATUS "${filter}: ${count} outputs from ${sourceCount} pictures")
endforeach()

# Both folders must hold the same files with the same bytes.
function(compare_folders expected actual what)
    files_under(${expected} expectedFiles)
    files_under(${actual} actualFiles)
    if(NOT expectedFiles STREQUAL actualFiles)
        message(SEND_ERROR "${what}: the file names differ")
        return()
    endif()
    set(different "")
    foreach(file IN LISTS expectedFiles)
        file(SHA256 "${expected}/${file}" a)
        file(SHA256 "${actual}/${file}" b)
        if(NOT a STREQUAL b)
            list(APPEND different "${file}")
        endif()
    endforeach()
    if(different)
        message(SEND_ERROR "${what}: different bytes in [${different}]")
    else()
        list(LENGTH expectedFiles count)
        message(STATUS "${what}: the same ${count} files, byte for byte")
    endif()
endfunction()

if(NATIVE_BIN AND EXISTS "${NATIVE_BIN}/porteval-cli" AND EXISTS "${NATIVE_BIN}/make-sample-project")
    file(REMOVE_RECURSE ${SAMPLE}/native-project)
    execute_process(COMMAND "${NATIVE_BIN}/make-sample-project" ${SAMPLE}/native-project
                    OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        fail("the native make-sample-project failed: ${status}")
    endif()
    compare_folders(${SAMPLE}/native-project ${SAMPLE}/project "sample project, native and Windows")
    foreach(filter none super2xsai)
        file(REMOVE_RECURSE ${SAMPLE}/native-${filter} ${SAMPLE}/native-work-${filter})
        file(MAKE_DIRECTORY ${SAMPLE}/native-work-${filter})
        execute_process(
            COMMAND "${NATIVE_BIN}/porteval-cli" --project ${SAMPLE}/project
                    --target ${SAMPLE}/native-${filter} --filter ${filter} --categories all
            WORKING_DIRECTORY ${SAMPLE}/native-work-${filter}
            OUTPUT_QUIET RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            fail("the native porteval-cli failed with the filter ${filter}: ${status}")
        endif()
        compare_folders(${SAMPLE}/native-${filter} ${SAMPLE}/${filter}
                        "filter ${filter}, native and Windows")
    endforeach()
elseif(NATIVE_BIN)
    message(STATUS "No native programs in ${NATIVE_BIN}: the comparison with them is left out")
endif()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} problems with the sample conversions")
endif()
