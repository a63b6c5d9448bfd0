# Merges strings files into one, language by language, for programs that
# share a program directory (and so its data/strings): the flight and the
# studio. Each program keeps its own ids (the flight's below 100, the
# studio's from 100), so merging never makes two entries of one id.
#
# cmake -DOUTPUT=out -DINPUTS="a;b" -P MergeStrings.cmake
#
# The output starts with the first file's opening comment; then, for each
# language in the order of first appearance, one header followed by that
# language's entries from every file in turn. One header per language
# matters: the language dialog lists every header it finds.
#
# A header is a line that starts with -1 and a quoted name; everything up
# to the next header line belongs to its section. Texts are copied as bytes
# (file(READ) and string(FIND/SUBSTRING) never split on ';' or brackets).

cmake_minimum_required(VERSION 3.25)

set(languages "")
set(preamble "")
set(first TRUE)
foreach(input IN LISTS INPUTS)
    file(READ "${input}" text)
    # Make every header findable as "\n-1 \"".
    set(text "\n${text}")
    string(FIND "${text}" "\n-1 \"" position)
    if(first)
        if(position EQUAL -1)
            set(preamble "${text}")
        else()
            string(SUBSTRING "${text}" 1 ${position} preamble)
        endif()
        set(first FALSE)
    endif()
    while(NOT position EQUAL -1)
        math(EXPR nameStart "${position} + 5")
        string(SUBSTRING "${text}" ${nameStart} -1 rest)
        string(FIND "${rest}" "\"" nameLength)
        if(nameLength EQUAL -1)
            message(FATAL_ERROR "${input}: a language header without its closing quote")
        endif()
        string(SUBSTRING "${rest}" 0 ${nameLength} name)
        string(FIND "${rest}" "\n" lineEnd)
        if(lineEnd EQUAL -1)
            set(body "")
            set(next -1)
        else()
            math(EXPR bodyStart "${lineEnd} + 1")
            string(SUBSTRING "${rest}" ${bodyStart} -1 rest)
            string(FIND "${rest}" "\n-1 \"" next)
            if(next EQUAL -1)
                set(body "${rest}")
            else()
                math(EXPR bodyLength "${next} + 1")
                string(SUBSTRING "${rest}" 0 ${bodyLength} body)
            endif()
        endif()
        string(MD5 key "${name}")
        if(NOT DEFINED section_${key})
            list(APPEND languages ${key})
            set(name_${key} "${name}")
            set(section_${key} "")
        endif()
        string(APPEND section_${key} "${body}")
        if(next EQUAL -1)
            break()
        endif()
        set(text "${rest}")
        set(position ${next})
    endwhile()
endforeach()

set(merged "${preamble}")
foreach(key IN LISTS languages)
    string(REGEX REPLACE "\n+$" "\n" body "${section_${key}}")
    string(APPEND merged "-1 \"${name_${key}}\"\n${body}\n")
endforeach()
string(REGEX REPLACE "\n+$" "\n" merged "${merged}")
file(WRITE "${OUTPUT}.tmp" "${merged}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
