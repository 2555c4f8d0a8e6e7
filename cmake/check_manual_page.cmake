# A program's manual page against the program itself, run by CTest:
#
#   cmake -DPROGRAM=path -DPAGE=page.1 -DVERSION=x.y.z -P check_manual_page.cmake
#
# The options that head the entries of the page's OPTIONS section must be the options that
# `PROGRAM --help` names, no more and no fewer; and `PROGRAM --version` must end with VERSION.

foreach(variable PROGRAM PAGE VERSION)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "check_manual_page.cmake needs -D${variable}=...")
    endif()
endforeach()

# The options in a text: words that start with one or two dashes after a blank, a bracket, a
# comma or a bar, such as "-h", "--help" or "[--24bit]".
function(options_in text result)
    # Brackets first become blanks: in a CMake list they would hold its items together.
    string(REGEX REPLACE "[][|,]" " " text "${text}")
    string(REGEX MATCHALL "(^|[ \t\n])--?[A-Za-z0-9][A-Za-z0-9-]*" found "${text}")
    set(options)
    foreach(option IN LISTS found)
        string(REGEX REPLACE "^[^-]" "" option "${option}")
        list(APPEND options "${option}")
    endforeach()
    list(REMOVE_DUPLICATES options)
    list(SORT options)
    set(${result} "${options}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help ended with ${status}")
endif()
options_in("${help}" help_options)

# The heading lines of the OPTIONS section: each line that follows a ".TP".
file(STRINGS ${PAGE} lines)
set(in_options FALSE)
set(after_tp FALSE)
set(headings "")
foreach(line IN LISTS lines)
    if(line MATCHES "^\\.SH ")
        set(in_options FALSE)
        if(line STREQUAL ".SH OPTIONS")
            set(in_options TRUE)
        endif()
    elseif(in_options AND line STREQUAL ".TP")
        set(after_tp TRUE)
    elseif(after_tp)
        # roff writes a dash as "\-"; the font requests (.B, .BR...) are no options.
        string(REPLACE "\\-" "-" line "${line}")
        string(REGEX REPLACE "^\\.[A-Z]+ " " " line "${line}")
        string(APPEND headings "${line}\n")
        set(after_tp FALSE)
    endif()
endforeach()
options_in("${headings}" page_options)

if(NOT help_options STREQUAL page_options)
    message(FATAL_ERROR "The options of ${PAGE} differ from those of ${PROGRAM} --help:\n"
                        "  --help: ${help_options}\n  page:   ${page_options}")
endif()

execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE answer RESULT_VARIABLE status)
string(STRIP "${answer}" answer)
if(NOT status EQUAL 0 OR NOT answer MATCHES " ${VERSION}$")
    message(FATAL_ERROR "${PROGRAM} --version answered \"${answer}\" (status ${status}), "
                        "not version ${VERSION}")
endif()
message(STATUS "${PROGRAM}: options ${help_options}; ${answer}")
